#include "commands/webview/webview_commands.hpp"

#include <cmath>

#include "commands/common/window_access.hpp"
#include "commands/window/window_commands.hpp"
#include "context/window_record.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;
using platform::WebviewChange;
namespace vc = platform::webview_change;

InvokeResponse fail(const Error& e) { return bridge::error_reply(e.text); }

// A web view's frame in its window's content area, top-down points, with the
// window's scale factor.
struct Frame {
  platform::Rect rect;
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

bridge::Command webview_action(WebviewChange change) {
  return [change = std::move(change)](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    return act_on_webview(c, *label, change, [change](shell::App& app, const shell::WebviewPtr& v) {
      app.platform().change_webview(v->native, change);
    });
  };
}

template <class T, class Make>
bridge::Command value_action(Make make, bool optional = false) {
  return [make, optional](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    std::optional<T> value;
    if (optional) {
      auto v = c.args().optional<T>("value");
      if (!v) return fail(v.error());
      value = std::move(v).value();
    } else {
      auto v = c.args().required<T>("value");
      if (!v) return fail(v.error());
      value = std::move(v).value();
    }
    auto made = make(std::move(value));
    if (!made) return fail(c.args().wrap("value", made.error().text));
    const WebviewChange change = std::move(made).value();
    return act_on_webview(c, *label, change, [change](shell::App& app, const shell::WebviewPtr& v) {
      app.platform().change_webview(v->native, change);
    });
  };
}

}  // namespace

void register_webview(bridge::Family& f) {
  // ---------------------------------------------------------------- queries
  f.command("get_all_webviews", [](const Invocation& c) -> InvokeResponse {
    json::array all;
    for (const auto& v : c.app.webviews())
      all.push_back(json::object{{"window_label", v->window_label()}, {"label", v->label}});
    return bridge::json_reply(all);
  });
  f.command("webview_position", [](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    return query_webview(c, *label, [](shell::App& app, const shell::Webview& v) -> Result<json::value> {
      const Frame fr = frame_of(app, v);
      return to_json(geometry::to_physical(platform::LogicalPosition{fr.rect.x, fr.rect.y}, fr.scale));
    });
  });
  f.command("webview_size", [](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    return query_webview(c, *label, [](shell::App& app, const shell::Webview& v) -> Result<json::value> {
      const Frame fr = frame_of(app, v);
      return to_json(geometry::to_physical(platform::LogicalSize{fr.rect.width, fr.rect.height}, fr.scale));
    });
  });

  // ---------------------------------------------------------------- actions
  f.command("create_webview_window", open_window);
  f.command("create_webview", [](const Invocation& c) -> InvokeResponse {
    auto window_label = c.args().required<std::string>("windowLabel");
    if (!window_label) return fail(window_label.error());
    auto options = c.args().required<json::value>("options");
    if (!options) return fail(options.error());
    auto record = context::read_window_record(*options);
    if (!record) return fail(c.args().wrap("options", record.error().text));
    if (auto w = find_window(c.app, *window_label); !w) return fail(w.error());
    auto& app = c.app;
    auto opened = app.main_thread().run([&]() -> Status {
      MORVEL_TRY(host, find_window(app, *window_label));
      MORVEL_TRY(v, app.open_webview(*host, *record));
      return ok_status();
    });
    if (!opened) return fail(opened.error());
    if (!*opened) return fail(opened->error());
    return bridge::json_reply(nullptr);
  });
  f.command("webview_close", [](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    return act_on_webview(c, *label, vc::Close{},
                          [](shell::App& app, const shell::WebviewPtr& v) { app.close_webview(v); });
  });
  f.command("webview_hide", webview_action(vc::SetVisible{false}));
  f.command("webview_show", webview_action(vc::SetVisible{true}));
  f.command("set_webview_focus", webview_action(vc::Focus{}));
  f.command("clear_all_browsing_data", webview_action(vc::ClearBrowsingData{}));
  f.command("print", webview_action(vc::Print{}));
  f.command("set_webview_size", [](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    auto size = c.args().required<SizeArg>("value");
    if (!size) return fail(size.error());
    return place(c, *label, [size = *size](const platform::Rect& r, double scale) {
      const auto s = size.points(scale);
      return platform::Rect{r.x, r.y, s.width, s.height};
    });
  });
  f.command("set_webview_position", [](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    auto position = c.args().required<PositionArg>("value");
    if (!position) return fail(position.error());
    return place(c, *label, [position = *position](const platform::Rect& r, double scale) {
      const auto p = position.points(scale);
      return platform::Rect{p.x, p.y, r.width, r.height};
    });
  });
  f.command("set_webview_zoom",
            value_action<double>([](std::optional<double> factor) -> Result<WebviewChange> {
              if (!std::isfinite(*factor) || *factor <= 0)
                return err("invalid value: a zoom factor must be a finite number above 0");
              return WebviewChange{vc::SetZoom{*factor}};
            }));
  f.command("set_webview_background_color",
            value_action<platform::Rgba>(
                [](std::optional<platform::Rgba> color) -> Result<WebviewChange> {
                  return WebviewChange{vc::SetBackgroundColor{color}};
                },
                true));
  f.command("set_webview_auto_resize",
            value_action<bool>([](std::optional<bool> on) -> Result<WebviewChange> {
              return WebviewChange{vc::SetAutoResize{*on}};
            }));
  f.command("reparent", [](const Invocation& c) -> InvokeResponse {
    auto label = webview_label_arg(c);
    if (!label) return fail(label.error());
    auto window = c.args().required<std::string>("window");
    if (!window) return fail(window.error());
    if (auto w = find_window(c.app, *window); !w) return fail(w.error());
    return act_on_webview(c, *label, vc::MoveTo{},
                          [window = *window](shell::App& app, const shell::WebviewPtr& v) {
                            if (auto w = app.window(window)) app.move_webview(v, w);
                          });
  });
}

}  // namespace morvel::commands
