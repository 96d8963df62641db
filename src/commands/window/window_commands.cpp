#include "commands/window/window_commands.hpp"

#include "commands/common/window_access.hpp"
#include "commands/window/window_values.hpp"
#include "context/window_record.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;
using platform::WindowChange;
namespace wc = platform::window_change;

InvokeResponse fail(const Error& e) { return bridge::error_reply(e.text); }

// A query of one window: the label, then `read` on the main thread.
bridge::Command window_query(WindowRead read) {
  return [read = std::move(read)](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    return query_window(c, *label, read);
  };
}

// A flag of the window's state.
bridge::Command state_query(bool platform::WindowState::*flag) {
  return window_query([flag](shell::App& app, const shell::Window& w) -> Result<json::value> {
    return json::value(app.platform().window_state(w.native).*flag);
  });
}

// The window's outer or content rectangle, top-down, with its scale.
struct Placed {
  platform::Rect rect;
  double scale = 1;
};
Placed placed(shell::App& app, const shell::Window& w, bool outer) {
  const auto frame = app.platform().window_frame(w.native);
  return {desktop_map(app.platform()).top_down(outer ? frame.outer : frame.content),
          app.platform().scale_factor(w.native)};
}

WindowRead position_read(bool outer);

// Positions need a desktop that tells them (not Wayland).
bool positions_unknown(const Invocation& c) { return !c.app.platform().knows_positions(); }

bridge::Command position_query(bool outer) {
  return [read = position_read(outer)](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    if (positions_unknown(c)) return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
    return query_window(c, *label, read);
  };
}

WindowRead position_read(bool outer) {
  return [outer](shell::App& app, const shell::Window& w) -> Result<json::value> {
    const Placed p = placed(app, w, outer);
    return to_json(geometry::to_physical(platform::LogicalPosition{p.rect.x, p.rect.y}, p.scale));
  };
}

bridge::Command size_query(bool outer) {
  return window_query([outer](shell::App& app, const shell::Window& w) -> Result<json::value> {
    const double scale = app.platform().scale_factor(w.native);
    // The content size needs no position: the backend answers it without
    // asking the window system.
    platform::LogicalSize size = app.platform().inner_size(w.native);
    if (outer) {
      const auto frame = app.platform().window_frame(w.native).outer;
      size = {frame.width, frame.height};
    }
    return to_json(geometry::to_physical(size, scale));
  });
}

Result<geometry::DesktopMap> monitors_of(platform::Platform& platform) {
  auto d = platform.desktop();
  if (!d) return err(std::string(kFailedToGetMonitor));
  return geometry::DesktopMap(std::move(*d));
}

// An action taking only the label and one change.
bridge::Command window_action(WindowChange change) {
  return [change = std::move(change)](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    return change_window(c, *label, change);
  };
}

// An action taking the label and a "value" made into a change.
template <class T, class Make>
bridge::Command value_action(Make make) {
  return [make](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto value = c.args().required<T>("value");
    if (!value) return fail(value.error());
    return change_window(c, *label, make(std::move(value).value()));
  };
}

// The same with an optional "value" (absent or null: nothing).
template <class T, class Make>
bridge::Command optional_value_action(Make make) {
  return [make](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto value = c.args().optional<T>("value");
    if (!value) return fail(value.error());
    return change_window(c, *label, make(std::move(value).value()));
  };
}

bridge::Command flag_action(platform::WindowFlag flag) {
  return value_action<bool>([flag](bool on) -> WindowChange { return wc::SetFlag{flag, on}; });
}

}  // namespace

InvokeResponse open_window(const Invocation& c) {
  auto options = c.args().required<json::value>("options");
  if (!options) return fail(options.error());
  auto record = context::read_window_record(*options);
  if (!record) return fail(c.args().wrap("options", record.error().text));
  auto& app = c.app;
  auto opened = app.main_thread().run([&]() -> Status {
    MORVEL_TRY(w, app.open_window(*record));
    return ok_status();
  });
  if (!opened) return fail(opened.error());
  if (!*opened) return fail(opened->error());
  return bridge::json_reply(nullptr);
}

void register_window(bridge::Family& f) {
  using platform::WindowFlag;
  using platform::WindowState;

  // ---------------------------------------------------------------- queries
  f.command("get_all_windows", [](const Invocation& c) -> InvokeResponse {
    json::array labels;
    for (const auto& w : c.app.windows()) labels.emplace_back(w->label);
    return bridge::json_reply(labels);
  });
  f.command("scale_factor", window_query([](shell::App& app, const shell::Window& w) -> Result<json::value> {
              return json::value(app.platform().scale_factor(w.native));
            }));
  f.command("inner_position", position_query(false));
  f.command("outer_position", position_query(true));
  f.command("inner_size", size_query(false));
  f.command("outer_size", size_query(true));
  f.command("is_fullscreen", state_query(&WindowState::fullscreen));
  f.command("is_minimized", state_query(&WindowState::minimized));
  f.command("is_maximized", state_query(&WindowState::maximized));
  f.command("is_focused", state_query(&WindowState::focused));
  f.command("is_decorated", state_query(&WindowState::decorated));
  f.command("is_resizable", state_query(&WindowState::resizable));
  f.command("is_maximizable", state_query(&WindowState::maximizable));
  f.command("is_minimizable", state_query(&WindowState::minimizable));
  f.command("is_closable", state_query(&WindowState::closable));
  f.command("is_visible", state_query(&WindowState::visible));
  f.command("is_enabled", state_query(&WindowState::enabled));
  f.command("is_always_on_top", state_query(&WindowState::always_on_top));
  f.command("title", window_query([](shell::App& app, const shell::Window& w) -> Result<json::value> {
              return json::value(json::string(app.platform().window_title(w.native)));
            }));
  f.command("theme", window_query([](shell::App& app, const shell::Window& w) -> Result<json::value> {
              return json::value(json::string(theme_name(app.platform().theme(w.native))));
            }));
  f.command("current_monitor",
            window_query([](shell::App& app, const shell::Window& w) -> Result<json::value> {
              MORVEL_TRY(map, monitors_of(app.platform()));
              return to_json(map->holding(app.platform().window_frame(w.native).outer));
            }));
  f.command("primary_monitor", window_query([](shell::App& app, const shell::Window&) -> Result<json::value> {
              MORVEL_TRY(map, monitors_of(app.platform()));
              return to_json(map->primary());
            }));
  f.command("available_monitors",
            window_query([](shell::App& app, const shell::Window&) -> Result<json::value> {
              MORVEL_TRY(map, monitors_of(app.platform()));
              json::array all;
              for (const auto& m : map->monitors()) all.push_back(to_json(m));
              return json::value(std::move(all));
            }));
  f.command("monitor_from_point", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto x = c.args().required<double>("x");
    if (!x) return fail(x.error());
    auto y = c.args().required<double>("y");
    if (!y) return fail(y.error());
    return query_window(c, *label,
                        [x = *x, y = *y](shell::App& app, const shell::Window&) -> Result<json::value> {
                          MORVEL_TRY(map, monitors_of(app.platform()));
                          return to_json(map->at_physical_point({x, y}));
                        });
  });
  f.command("cursor_position",
            [read = window_query([](shell::App& app, const shell::Window&) -> Result<json::value> {
               auto pointer = app.platform().pointer_position();
               if (!pointer) return err(std::string(kFailedToGetCursorPosition));
               const auto map = desktop_map(app.platform());
               const auto p = map.top_down(*pointer);
               const double scale = map.scale_at(p);
               return cursor_json(geometry::PhysicalPoint{p.x * scale, p.y * scale});
             })](const Invocation& c) -> InvokeResponse {
              if (positions_unknown(c))
                return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
              return read(c);
            });
  f.command("internal_toggle_maximize", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    if (!c.app.platform().supports(WindowChange{wc::SetMaximized{}}))
      return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
    // A query and a change in one turn of the loop: the state read is the
    // state changed.
    return query_window(c, *label, [](shell::App& app, const shell::Window& w) -> Result<json::value> {
      const auto state = app.platform().window_state(w.native);
      if (state.resizable) app.platform().change_window(w.native, wc::SetMaximized{!state.maximized});
      return json::value(nullptr);
    });
  });

  // ---------------------------------------------------------------- actions
  f.command("create", open_window);
  f.command("center", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    return act_on_window(c, *label, wc::SetOrigin{}, [](shell::App& app, const shell::WindowPtr& w) {
      auto& p = app.platform();
      const auto map = desktop_map(p);
      const auto outer = p.window_frame(w->native).outer;
      const auto& screens = map.desktop().screens;
      if (screens.empty()) return;
      // On the screen that holds most of it (the primary screen when none does).
      const auto& usable = screens[map.screen_holding(outer).value_or(0)].visible_frame;
      p.change_window(w->native, wc::SetOrigin{geometry::centred({outer.width, outer.height}, usable)});
    });
  });
  f.command("close", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    if (auto w = find_window(c.app, *label); !w) return fail(w.error());
    auto& app = c.app;
    return posted(app.main_thread().post([&app, label = *label] {
      if (auto w = app.window(label)) app.request_close(w);
    }));
  });
  f.command("destroy", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    if (auto w = find_window(c.app, *label); !w) return fail(w.error());
    auto& app = c.app;
    return posted(app.main_thread().post([&app, label = *label] {
      if (auto w = app.window(label)) app.platform().destroy_window(w->native);
    }));
  });
  f.command("hide", window_action(wc::SetVisible{false}));
  f.command("show", window_action(wc::SetVisible{true}));
  f.command("maximize", window_action(wc::SetMaximized{true}));
  f.command("unmaximize", window_action(wc::SetMaximized{false}));
  f.command("toggle_maximize", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    return act_on_window(c, *label, wc::SetMaximized{}, [](shell::App& app, const shell::WindowPtr& w) {
      app.platform().change_window(w->native,
                                   wc::SetMaximized{!app.platform().window_state(w->native).maximized});
    });
  });
  f.command("minimize", window_action(wc::SetMinimized{true}));
  f.command("unminimize", window_action(wc::SetMinimized{false}));
  f.command("set_focus", window_action(wc::Focus{}));
  f.command("start_dragging", window_action(wc::StartDrag{}));
  f.command("start_resize_dragging",
            value_action<platform::ResizeEdge>(
                [](platform::ResizeEdge e) -> WindowChange { return wc::StartResizeDrag{e}; }));
  f.command("request_user_attention", optional_value_action<platform::AttentionKind>(
                                          [](std::optional<platform::AttentionKind> k) -> WindowChange {
                                            return wc::RequestAttention{k};
                                          }));
  f.command("set_title", value_action<std::string>(
                             [](std::string t) -> WindowChange { return wc::SetTitle{std::move(t)}; }));
  f.command("set_size", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto size = c.args().required<SizeArg>("value");
    if (!size) return fail(size.error());
    return act_on_window(
        c, *label, wc::SetContentSize{}, [size = *size](shell::App& app, const shell::WindowPtr& w) {
          app.platform().change_window(
              w->native, wc::SetContentSize{size.points(app.platform().scale_factor(w->native))});
        });
  });
  auto limit = [](bool max) {
    return [max](const Invocation& c) -> InvokeResponse {
      auto label = window_label_arg(c);
      if (!label) return fail(label.error());
      auto size = c.args().optional<SizeArg>("value");
      if (!size) return fail(size.error());
      const WindowChange probe = max ? WindowChange{wc::SetMaxSize{}} : WindowChange{wc::SetMinSize{}};
      return act_on_window(c, *label, probe, [max, size = *size](shell::App& app, const shell::WindowPtr& w) {
        std::optional<platform::LogicalSize> points;
        if (size) points = size->points(app.platform().scale_factor(w->native));
        app.platform().change_window(
            w->native, max ? WindowChange{wc::SetMaxSize{points}} : WindowChange{wc::SetMinSize{points}});
      });
    };
  };
  f.command("set_min_size", limit(false));
  f.command("set_max_size", limit(true));
  f.command("set_size_constraints", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto limits = c.args().required<SizeConstraints>("value");
    if (!limits) return fail(limits.error());
    // Each dimension on its own, as in the window record: 0 stands for none.
    auto pair = [](std::optional<double> w, std::optional<double> h) -> std::optional<platform::LogicalSize> {
      if (!w && !h) return std::nullopt;
      return platform::LogicalSize{w.value_or(0), h.value_or(0)};
    };
    WindowChange min = wc::SetMinSize{pair(limits->min_width, limits->min_height)};
    WindowChange max = wc::SetMaxSize{pair(limits->max_width, limits->max_height)};
    if (!c.app.platform().supports(max))
      return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
    return act_on_window(c, *label, min, [min, max](shell::App& app, const shell::WindowPtr& w) {
      app.platform().change_window(w->native, min);
      app.platform().change_window(w->native, max);
    });
  });
  f.command("set_position", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto position = c.args().required<PositionArg>("value");
    if (!position) return fail(position.error());
    return act_on_window(c, *label, wc::SetOrigin{},
                         [position = *position](shell::App& app, const shell::WindowPtr& w) {
                           auto& p = app.platform();
                           const auto at = position.points(p.scale_factor(w->native));
                           const auto outer = p.window_frame(w->native).outer;
                           const auto native = desktop_map(p).native({at.x, at.y, outer.width, outer.height});
                           p.change_window(w->native, wc::SetOrigin{{native.x, native.y}});
                         });
  });
  f.command("set_cursor_position", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto position = c.args().required<PositionArg>("value");
    if (!position) return fail(position.error());
    if (!c.app.platform().supports(platform::AppChange{platform::app_change::SetPointerPosition{}}))
      return bridge::error_reply(unsupported(c.command, c.app.platform().name()));
    if (auto w = find_window(c.app, *label); !w) return fail(w.error());
    // Into the window's content area: from its top-left corner, on the desktop.
    auto& app = c.app;
    return posted(app.main_thread().post([&app, label = *label, position = *position] {
      auto w = app.window(label);
      if (!w) return;
      auto& p = app.platform();
      const auto at = position.points(p.scale_factor(w->native));
      const auto content = desktop_map(p).top_down(p.window_frame(w->native).content);
      p.change_app(platform::app_change::SetPointerPosition{{content.x + at.x, content.y + at.y}});
    }));
  });
  f.command("set_resizable", flag_action(WindowFlag::Resizable));
  f.command("set_maximizable", flag_action(WindowFlag::Maximizable));
  f.command("set_minimizable", flag_action(WindowFlag::Minimizable));
  f.command("set_closable", flag_action(WindowFlag::Closable));
  f.command("set_decorations", flag_action(WindowFlag::Decorations));
  f.command("set_always_on_top", flag_action(WindowFlag::AlwaysOnTop));
  f.command("set_always_on_bottom", flag_action(WindowFlag::AlwaysOnBottom));
  f.command("set_visible_on_all_workspaces", flag_action(WindowFlag::VisibleOnAllWorkspaces));
  f.command("set_content_protected", flag_action(WindowFlag::ContentProtected));
  f.command("set_shadow", flag_action(WindowFlag::Shadow));
  f.command("set_skip_taskbar", flag_action(WindowFlag::SkipTaskbar));
  f.command("set_cursor_grab", flag_action(WindowFlag::CursorGrab));
  f.command("set_cursor_visible", flag_action(WindowFlag::CursorVisible));
  f.command("set_ignore_cursor_events", flag_action(WindowFlag::IgnoreCursorEvents));
  f.command("set_focusable", flag_action(WindowFlag::Focusable));
  f.command("set_enabled", flag_action(WindowFlag::Enabled));
  f.command("set_fullscreen",
            value_action<bool>([](bool on) -> WindowChange { return wc::SetFullscreen{on}; }));
  f.command("set_simple_fullscreen",
            value_action<bool>([](bool on) -> WindowChange { return wc::SetSimpleFullscreen{on}; }));
  f.command("set_cursor_icon", value_action<platform::CursorIcon>([](platform::CursorIcon i) -> WindowChange {
              return wc::SetCursorIcon{i};
            }));
  f.command("set_theme",
            optional_value_action<platform::Theme>(
                [](std::optional<platform::Theme> t) -> WindowChange { return wc::SetTheme{t}; }));
  f.command("set_background_color",
            optional_value_action<platform::Rgba>(
                [](std::optional<platform::Rgba> c) -> WindowChange { return wc::SetBackgroundColor{c}; }));
  f.command("set_effects",
            optional_value_action<platform::Effects>([](std::optional<platform::Effects> e) -> WindowChange {
              return wc::SetEffects{std::move(e)};
            }));
  f.command("set_icon", [](const Invocation& c) -> InvokeResponse {
    auto label = window_label_arg(c);
    if (!label) return fail(label.error());
    auto image = c.args().required<ImageArg>("value");
    if (!image) return fail(image.error());
    auto pixels = image_pixels(*image, *c.webview);
    if (!pixels) return fail(pixels.error());
    return change_window(c, *label, wc::SetIcon{std::move(pixels).value()});
  });
  f.command("set_badge_count",
            optional_value_action<std::uint64_t>([](std::optional<std::uint64_t> n) -> WindowChange {
              if (n == 0u) n.reset();  // a count of 0 shows no badge
              return wc::SetBadgeCount{n};
            }));
  f.command("set_badge_label",
            optional_value_action<std::string>([](std::optional<std::string> t) -> WindowChange {
              return wc::SetBadgeLabel{std::move(t)};
            }));
  f.command("set_progress_bar",
            value_action<platform::ProgressState>(
                [](platform::ProgressState s) -> WindowChange { return wc::SetProgress{s}; }));
  f.command("set_title_bar_style",
            value_action<platform::TitleBarStyle>(
                [](platform::TitleBarStyle s) -> WindowChange { return wc::SetTitleBarStyle{s}; }));
}

}  // namespace morvel::commands
