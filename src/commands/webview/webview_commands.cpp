#include "commands/webview/webview_commands.hpp"

#include <cmath>

#include "commands/common/command_table.hpp"
#include "commands/common/decoded_args.hpp"
#include "commands/common/window_access.hpp"
#include "commands/window/window_commands.hpp"
#include "context/window_record.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;
using platform::WebviewChange;
namespace vc = platform::webview_change;

// A web view's frame in its window's content area, top-down points, with the
// window's scale factor.
struct Frame {
  platform::Rect rect;
  // Stays 1, just as content_height stays 0, when the view's window can no longer be found.
  double scale = 1;
  platform::YAxis axis = platform::YAxis::Down;
  double content_height = 0;
};
Frame frame_of(shell::App& app, const shell::Webview& v) {
  auto& p = app.platform();
  Frame f;
  f.axis = p.desktop().value_or(platform::Desktop{}).axis;
  if (auto w = app.window(v.window_label())) {
    f.scale = p.scale_factor(w->native);
    f.content_height = p.window_frame(w->native).content.height;
  }
  f.rect = geometry::flip_within(p.webview_bounds(v.native), f.content_height, f.axis);
  return f;
}

// Moves or resizes a web view: `place` turns its top-down frame (and the
// window's scale) into the new one.
InvokeResponse place(const Invocation& c, const std::string& label,
                     std::function<platform::Rect(const platform::Rect&, double)> reshape) {
  return act_on_webview(c, label, vc::SetBounds{}, [reshape](shell::App& app, const shell::WebviewPtr& v) {
    const Frame f = frame_of(app, *v);
    const platform::Rect next = reshape(f.rect, f.scale);
    app.platform().change_webview(v->native, vc::SetAutoResize{false});
    app.platform().change_webview(v->native,
                                  vc::SetBounds{geometry::flip_within(next, f.content_height, f.axis)});
  });
}

InvokeResponse webview_action(const Invocation& c, WebviewChange change) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  return act_on_webview(c, *label, change, [change](shell::App& app, const shell::WebviewPtr& v) {
    app.platform().change_webview(v->native, change);
  });
}

template <class T, class Make>
InvokeResponse value_action(const Invocation& c, Make make, bool optional = false) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  std::optional<T> value;
  if (optional) {
    MORVEL_TRY_OR(v, c.args().optional<T>("value"), bridge::error_reply);
    value = std::move(v).value();
  } else {
    MORVEL_TRY_OR(v, c.args().required<T>("value"), bridge::error_reply);
    value = std::move(v).value();
  }
  MORVEL_TRY_OR(made, under_key(c, "value", make(std::move(value))), bridge::error_reply);
  const WebviewChange change = std::move(made).value();
  return act_on_webview(c, *label, change, [change](shell::App& app, const shell::WebviewPtr& v) {
    app.platform().change_webview(v->native, change);
  });
}

// ---------------------------------------------------------------- queries

InvokeResponse get_all_webviews(const Invocation& c) {
  json::array all;
  for (const auto& v : c.app.webviews())
    all.push_back(json::object{{"window_label", v->window_label()}, {"label", v->label}});
  return bridge::json_reply(all);
}

InvokeResponse webview_position(const Invocation& c) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  return query_webview(c, *label, [](shell::App& app, const shell::Webview& v) -> Result<json::value> {
    const Frame fr = frame_of(app, v);
    return to_json(geometry::to_physical(platform::LogicalPosition{fr.rect.x, fr.rect.y}, fr.scale));
  });
}

InvokeResponse webview_size(const Invocation& c) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  return query_webview(c, *label, [](shell::App& app, const shell::Webview& v) -> Result<json::value> {
    const Frame fr = frame_of(app, v);
    return to_json(geometry::to_physical(platform::LogicalSize{fr.rect.width, fr.rect.height}, fr.scale));
  });
}

// ---------------------------------------------------------------- actions

InvokeResponse create_webview(const Invocation& c) {
  MORVEL_TRY_OR(window_label, c.args().required<std::string>("windowLabel"), bridge::error_reply);
  MORVEL_TRY_OR(record, decoded_arg<context::WindowRecord>(c, "options", context::read_window_record),
                bridge::error_reply);
  MORVEL_TRY_OR(open, window_open(c.app, *window_label), bridge::error_reply);
  auto& app = c.app;
  return answer(app.main_thread().run([&]() -> Result<json::value> {
    MORVEL_TRY(host, find_window(app, *window_label));
    MORVEL_TRY(v, app.open_webview(*host, *record));
    return json::value(nullptr);
  }));
}

InvokeResponse webview_close(const Invocation& c) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  return act_on_webview(c, *label, vc::Close{},
                        [](shell::App& app, const shell::WebviewPtr& v) { app.close_webview(v); });
}

InvokeResponse webview_hide(const Invocation& c) { return webview_action(c, vc::SetVisible{false}); }
InvokeResponse webview_show(const Invocation& c) { return webview_action(c, vc::SetVisible{true}); }
InvokeResponse set_webview_focus(const Invocation& c) { return webview_action(c, vc::Focus{}); }
InvokeResponse clear_all_browsing_data(const Invocation& c) {
  return webview_action(c, vc::ClearBrowsingData{});
}
InvokeResponse print(const Invocation& c) { return webview_action(c, vc::Print{}); }

InvokeResponse set_webview_size(const Invocation& c) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(size, c.args().required<SizeArg>("value"), bridge::error_reply);
  return place(c, *label, [size = *size](const platform::Rect& r, double scale) {
    const auto s = size.points(scale);
    return platform::Rect{r.x, r.y, s.width, s.height};
  });
}

InvokeResponse set_webview_position(const Invocation& c) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(position, c.args().required<PositionArg>("value"), bridge::error_reply);
  return place(c, *label, [position = *position](const platform::Rect& r, double scale) {
    const auto p = position.points(scale);
    return platform::Rect{p.x, p.y, r.width, r.height};
  });
}

InvokeResponse set_webview_zoom(const Invocation& c) {
  return value_action<double>(c, [](std::optional<double> factor) -> Result<WebviewChange> {
    if (!std::isfinite(*factor) || *factor <= 0)
      return err("invalid value: a zoom factor must be a finite number above 0");
    return WebviewChange{vc::SetZoom{*factor}};
  });
}

InvokeResponse set_webview_background_color(const Invocation& c) {
  return value_action<platform::Rgba>(
      c,
      [](std::optional<platform::Rgba> color) -> Result<WebviewChange> {
        return WebviewChange{vc::SetBackgroundColor{color}};
      },
      true);
}

InvokeResponse set_webview_auto_resize(const Invocation& c) {
  return value_action<bool>(c, [](std::optional<bool> on) -> Result<WebviewChange> {
    return WebviewChange{vc::SetAutoResize{*on}};
  });
}

InvokeResponse reparent(const Invocation& c) {
  MORVEL_TRY_OR(label, webview_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(window, c.args().required<std::string>("window"), bridge::error_reply);
  MORVEL_TRY_OR(open, window_open(c.app, *window), bridge::error_reply);
  return act_on_webview(c, *label, vc::MoveTo{},
                        [window = *window](shell::App& app, const shell::WebviewPtr& v) {
                          if (auto w = app.window(window)) app.move_webview(v, w);
                        });
}

constexpr CommandRow kWebviewCommands[] = {
    // queries
    {"get_all_webviews", get_all_webviews},
    {"webview_position", webview_position},
    {"webview_size", webview_size},
    // actions
    {"create_webview_window", open_window},
    {"create_webview", create_webview},
    {"webview_close", webview_close},
    {"webview_hide", webview_hide},
    {"webview_show", webview_show},
    {"set_webview_focus", set_webview_focus},
    {"clear_all_browsing_data", clear_all_browsing_data},
    {"print", print},
    {"set_webview_size", set_webview_size},
    {"set_webview_position", set_webview_position},
    {"set_webview_zoom", set_webview_zoom},
    {"set_webview_background_color", set_webview_background_color},
    {"set_webview_auto_resize", set_webview_auto_resize},
    {"reparent", reparent},
};

}  // namespace

void register_webview(bridge::Family& family) { add_commands(family, kWebviewCommands); }

}  // namespace morvel::commands
