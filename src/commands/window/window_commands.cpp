#include "commands/window/window_commands.hpp"

#include "commands/common/command_table.hpp"
#include "commands/common/decoded_args.hpp"
#include "commands/common/window_access.hpp"
#include "commands/window/window_values.hpp"
#include "context/window_record.hpp"

namespace morvel::commands {

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;
using platform::WindowChange;
using platform::WindowFlag;
using platform::WindowState;
namespace wc = platform::window_change;

// ---------------------------------------------------------------- query helpers

// A query of one window: the label, then `read` on the main thread.
InvokeResponse window_query(const Invocation& c, const WindowRead& read) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  return query_window(c, *label, read);
}

// A flag of the window's state.
InvokeResponse state_query(const Invocation& c, bool WindowState::*flag) {
  return window_query(c, [flag](shell::App& app, const shell::Window& w) -> Result<json::value> {
    return json::value(app.platform().window_state(w.native).*flag);
  });
}

// The window's outer or content rectangle, top-down, with its scale.
struct Placed {
  platform::Rect rect;
  double scale = 1;
};
// Reads frame, desktop and scale in one go on the main thread, so that the three belong to the
// same moment.
Placed placed(shell::App& app, const shell::Window& w, bool outer) {
  const auto frame = app.platform().window_frame(w.native);
  return {desktop_map(app.platform()).top_down(outer ? frame.outer : frame.content),
          app.platform().scale_factor(w.native)};
}

// Positions need a desktop that tells them (not Wayland).
Status positions_known(const Invocation& c) {
  if (!c.app.platform().knows_positions()) return err(unsupported(c.command, c.app.platform().name()));
  return ok_status();
}

InvokeResponse position_query(const Invocation& c, bool outer) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(known, positions_known(c), bridge::error_reply);
  return query_window(c, *label, [outer](shell::App& app, const shell::Window& w) -> Result<json::value> {
    const Placed p = placed(app, w, outer);
    return to_json(geometry::to_physical(platform::LogicalPosition{p.rect.x, p.rect.y}, p.scale));
  });
}

InvokeResponse size_query(const Invocation& c, bool outer) {
  return window_query(c, [outer](shell::App& app, const shell::Window& w) -> Result<json::value> {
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

// ---------------------------------------------------------------- action helpers

// An action taking only the label and one change.
InvokeResponse window_action(const Invocation& c, WindowChange change) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  return change_window(c, *label, std::move(change));
}

// An action taking the label and a "value" made into a change.
template <class T, class Make>
InvokeResponse value_action(const Invocation& c, Make make) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(value, c.args().required<T>("value"), bridge::error_reply);
  return change_window(c, *label, make(std::move(value).value()));
}

// The same with an optional "value" (absent or null: nothing).
template <class T, class Make>
InvokeResponse optional_value_action(const Invocation& c, Make make) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(value, c.args().optional<T>("value"), bridge::error_reply);
  return change_window(c, *label, make(std::move(value).value()));
}

InvokeResponse flag_action(const Invocation& c, WindowFlag flag) {
  return value_action<bool>(c, [flag](bool on) -> WindowChange { return wc::SetFlag{flag, on}; });
}

// set_min_size and set_max_size: a size, or null for no limit.
InvokeResponse size_limit(const Invocation& c, bool max) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(size, c.args().optional<SizeArg>("value"), bridge::error_reply);
  const WindowChange probe = max ? WindowChange{wc::SetMaxSize{}} : WindowChange{wc::SetMinSize{}};
  return act_on_window(c, *label, probe, [max, size = *size](shell::App& app, const shell::WindowPtr& w) {
    std::optional<platform::LogicalSize> points;
    if (size) points = size->points(app.platform().scale_factor(w->native));
    app.platform().change_window(
        w->native, max ? WindowChange{wc::SetMaxSize{points}} : WindowChange{wc::SetMinSize{points}});
  });
}

// ---------------------------------------------------------------- queries

InvokeResponse get_all_windows(const Invocation& c) {
  json::array labels;
  for (const auto& w : c.app.windows()) labels.emplace_back(w->label);
  return bridge::json_reply(labels);
}

InvokeResponse scale_factor(const Invocation& c) {
  return window_query(c, [](shell::App& app, const shell::Window& w) -> Result<json::value> {
    return json::value(app.platform().scale_factor(w.native));
  });
}

InvokeResponse inner_position(const Invocation& c) { return position_query(c, false); }
InvokeResponse outer_position(const Invocation& c) { return position_query(c, true); }
InvokeResponse inner_size(const Invocation& c) { return size_query(c, false); }
InvokeResponse outer_size(const Invocation& c) { return size_query(c, true); }
InvokeResponse is_fullscreen(const Invocation& c) { return state_query(c, &WindowState::fullscreen); }
InvokeResponse is_minimized(const Invocation& c) { return state_query(c, &WindowState::minimized); }
InvokeResponse is_maximized(const Invocation& c) { return state_query(c, &WindowState::maximized); }
InvokeResponse is_focused(const Invocation& c) { return state_query(c, &WindowState::focused); }
InvokeResponse is_decorated(const Invocation& c) { return state_query(c, &WindowState::decorated); }
InvokeResponse is_resizable(const Invocation& c) { return state_query(c, &WindowState::resizable); }
InvokeResponse is_maximizable(const Invocation& c) { return state_query(c, &WindowState::maximizable); }
InvokeResponse is_minimizable(const Invocation& c) { return state_query(c, &WindowState::minimizable); }
InvokeResponse is_closable(const Invocation& c) { return state_query(c, &WindowState::closable); }
InvokeResponse is_visible(const Invocation& c) { return state_query(c, &WindowState::visible); }
InvokeResponse is_enabled(const Invocation& c) { return state_query(c, &WindowState::enabled); }
InvokeResponse is_always_on_top(const Invocation& c) { return state_query(c, &WindowState::always_on_top); }

InvokeResponse title(const Invocation& c) {
  return window_query(c, [](shell::App& app, const shell::Window& w) -> Result<json::value> {
    return json::value(json::string(app.platform().window_title(w.native)));
  });
}

InvokeResponse theme(const Invocation& c) {
  return window_query(c, [](shell::App& app, const shell::Window& w) -> Result<json::value> {
    return json::value(json::string(theme_name(app.platform().theme(w.native))));
  });
}

InvokeResponse current_monitor(const Invocation& c) {
  return window_query(c, [](shell::App& app, const shell::Window& w) -> Result<json::value> {
    MORVEL_TRY(map, monitors_of(app.platform()));
    return to_json(map->holding(app.platform().window_frame(w.native).outer));
  });
}

InvokeResponse primary_monitor(const Invocation& c) {
  return window_query(c, [](shell::App& app, const shell::Window&) -> Result<json::value> {
    MORVEL_TRY(map, monitors_of(app.platform()));
    return to_json(map->primary());
  });
}

InvokeResponse available_monitors(const Invocation& c) {
  return window_query(c, [](shell::App& app, const shell::Window&) -> Result<json::value> {
    MORVEL_TRY(map, monitors_of(app.platform()));
    json::array all;
    for (const auto& m : map->monitors()) all.push_back(to_json(m));
    return json::value(std::move(all));
  });
}

InvokeResponse monitor_from_point(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(x, c.args().required<double>("x"), bridge::error_reply);
  MORVEL_TRY_OR(y, c.args().required<double>("y"), bridge::error_reply);
  return query_window(c, *label,
                      [x = *x, y = *y](shell::App& app, const shell::Window&) -> Result<json::value> {
                        MORVEL_TRY(map, monitors_of(app.platform()));
                        return to_json(map->at_physical_point({x, y}));
                      });
}

InvokeResponse cursor_position(const Invocation& c) {
  MORVEL_TRY_OR(known, positions_known(c), bridge::error_reply);
  return window_query(c, [](shell::App& app, const shell::Window&) -> Result<json::value> {
    auto pointer = app.platform().pointer_position();
    if (!pointer) return err(std::string(kFailedToGetCursorPosition));
    const auto map = desktop_map(app.platform());
    const auto p = map.top_down(*pointer);
    const double scale = map.scale_at(p);
    return cursor_json(geometry::PhysicalPoint{p.x * scale, p.y * scale});
  });
}

InvokeResponse internal_toggle_maximize(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(can, supported(c, WindowChange{wc::SetMaximized{}}), bridge::error_reply);
  // A query and a change in one turn of the loop: the state read is the
  // state changed.
  return query_window(c, *label, [](shell::App& app, const shell::Window& w) -> Result<json::value> {
    const auto state = app.platform().window_state(w.native);
    if (state.resizable) app.platform().change_window(w.native, wc::SetMaximized{!state.maximized});
    return json::value(nullptr);
  });
}

// ---------------------------------------------------------------- actions

InvokeResponse center(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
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
}

InvokeResponse close(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(open, window_open(c.app, *label), bridge::error_reply);
  auto& app = c.app;
  return posted(app.main_thread().post([&app, label = *label] {
    if (auto w = app.window(label)) app.request_close(w);
  }));
}

InvokeResponse destroy(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(open, window_open(c.app, *label), bridge::error_reply);
  auto& app = c.app;
  return posted(app.main_thread().post([&app, label = *label] {
    if (auto w = app.window(label)) app.platform().destroy_window(w->native);
  }));
}

InvokeResponse hide(const Invocation& c) { return window_action(c, wc::SetVisible{false}); }
InvokeResponse show(const Invocation& c) { return window_action(c, wc::SetVisible{true}); }
InvokeResponse maximize(const Invocation& c) { return window_action(c, wc::SetMaximized{true}); }
InvokeResponse unmaximize(const Invocation& c) { return window_action(c, wc::SetMaximized{false}); }

InvokeResponse toggle_maximize(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  return act_on_window(c, *label, wc::SetMaximized{}, [](shell::App& app, const shell::WindowPtr& w) {
    app.platform().change_window(w->native,
                                 wc::SetMaximized{!app.platform().window_state(w->native).maximized});
  });
}

InvokeResponse minimize(const Invocation& c) { return window_action(c, wc::SetMinimized{true}); }
InvokeResponse unminimize(const Invocation& c) { return window_action(c, wc::SetMinimized{false}); }
InvokeResponse set_focus(const Invocation& c) { return window_action(c, wc::Focus{}); }
InvokeResponse start_dragging(const Invocation& c) { return window_action(c, wc::StartDrag{}); }

InvokeResponse start_resize_dragging(const Invocation& c) {
  return value_action<platform::ResizeEdge>(
      c, [](platform::ResizeEdge e) -> WindowChange { return wc::StartResizeDrag{e}; });
}

InvokeResponse request_user_attention(const Invocation& c) {
  return optional_value_action<platform::AttentionKind>(
      c, [](std::optional<platform::AttentionKind> k) -> WindowChange { return wc::RequestAttention{k}; });
}

InvokeResponse set_title(const Invocation& c) {
  return value_action<std::string>(c,
                                   [](std::string t) -> WindowChange { return wc::SetTitle{std::move(t)}; });
}

InvokeResponse set_size(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(size, c.args().required<SizeArg>("value"), bridge::error_reply);
  return act_on_window(
      c, *label, wc::SetContentSize{}, [size = *size](shell::App& app, const shell::WindowPtr& w) {
        app.platform().change_window(w->native,
                                     wc::SetContentSize{size.points(app.platform().scale_factor(w->native))});
      });
}

InvokeResponse set_min_size(const Invocation& c) { return size_limit(c, false); }
InvokeResponse set_max_size(const Invocation& c) { return size_limit(c, true); }

InvokeResponse set_size_constraints(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(limits, c.args().required<SizeConstraints>("value"), bridge::error_reply);
  // Each dimension on its own, as in the window record: 0 stands for none.
  auto pair = [](std::optional<double> w, std::optional<double> h) -> std::optional<platform::LogicalSize> {
    if (!w && !h) return std::nullopt;
    return platform::LogicalSize{w.value_or(0), h.value_or(0)};
  };
  WindowChange min = wc::SetMinSize{pair(limits->min_width, limits->min_height)};
  WindowChange max = wc::SetMaxSize{pair(limits->max_width, limits->max_height)};
  MORVEL_TRY_OR(can, supported(c, max), bridge::error_reply);
  return act_on_window(c, *label, min, [min, max](shell::App& app, const shell::WindowPtr& w) {
    app.platform().change_window(w->native, min);
    app.platform().change_window(w->native, max);
  });
}

InvokeResponse set_position(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(position, c.args().required<PositionArg>("value"), bridge::error_reply);
  return act_on_window(c, *label, wc::SetOrigin{},
                       [position = *position](shell::App& app, const shell::WindowPtr& w) {
                         auto& p = app.platform();
                         const auto at = position.points(p.scale_factor(w->native));
                         const auto outer = p.window_frame(w->native).outer;
                         const auto native = desktop_map(p).native({at.x, at.y, outer.width, outer.height});
                         p.change_window(w->native, wc::SetOrigin{{native.x, native.y}});
                       });
}

InvokeResponse set_cursor_position(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(position, c.args().required<PositionArg>("value"), bridge::error_reply);
  MORVEL_TRY_OR(can, supported(c, platform::AppChange{platform::app_change::SetPointerPosition{}}),
                bridge::error_reply);
  MORVEL_TRY_OR(open, window_open(c.app, *label), bridge::error_reply);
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
}

InvokeResponse set_resizable(const Invocation& c) { return flag_action(c, WindowFlag::Resizable); }
InvokeResponse set_maximizable(const Invocation& c) { return flag_action(c, WindowFlag::Maximizable); }
InvokeResponse set_minimizable(const Invocation& c) { return flag_action(c, WindowFlag::Minimizable); }
InvokeResponse set_closable(const Invocation& c) { return flag_action(c, WindowFlag::Closable); }
InvokeResponse set_decorations(const Invocation& c) { return flag_action(c, WindowFlag::Decorations); }
InvokeResponse set_always_on_top(const Invocation& c) { return flag_action(c, WindowFlag::AlwaysOnTop); }
InvokeResponse set_always_on_bottom(const Invocation& c) {
  return flag_action(c, WindowFlag::AlwaysOnBottom);
}
InvokeResponse set_visible_on_all_workspaces(const Invocation& c) {
  return flag_action(c, WindowFlag::VisibleOnAllWorkspaces);
}
InvokeResponse set_content_protected(const Invocation& c) {
  return flag_action(c, WindowFlag::ContentProtected);
}
InvokeResponse set_shadow(const Invocation& c) { return flag_action(c, WindowFlag::Shadow); }
InvokeResponse set_skip_taskbar(const Invocation& c) { return flag_action(c, WindowFlag::SkipTaskbar); }
InvokeResponse set_cursor_grab(const Invocation& c) { return flag_action(c, WindowFlag::CursorGrab); }
InvokeResponse set_cursor_visible(const Invocation& c) { return flag_action(c, WindowFlag::CursorVisible); }
InvokeResponse set_ignore_cursor_events(const Invocation& c) {
  return flag_action(c, WindowFlag::IgnoreCursorEvents);
}
InvokeResponse set_focusable(const Invocation& c) { return flag_action(c, WindowFlag::Focusable); }
InvokeResponse set_enabled(const Invocation& c) { return flag_action(c, WindowFlag::Enabled); }

InvokeResponse set_fullscreen(const Invocation& c) {
  return value_action<bool>(c, [](bool on) -> WindowChange { return wc::SetFullscreen{on}; });
}

InvokeResponse set_simple_fullscreen(const Invocation& c) {
  return value_action<bool>(c, [](bool on) -> WindowChange { return wc::SetSimpleFullscreen{on}; });
}

InvokeResponse set_cursor_icon(const Invocation& c) {
  return value_action<platform::CursorIcon>(
      c, [](platform::CursorIcon i) -> WindowChange { return wc::SetCursorIcon{i}; });
}

InvokeResponse set_theme(const Invocation& c) {
  return optional_value_action<platform::Theme>(
      c, [](std::optional<platform::Theme> t) -> WindowChange { return wc::SetTheme{t}; });
}

InvokeResponse set_background_color(const Invocation& c) {
  return optional_value_action<platform::Rgba>(
      c, [](std::optional<platform::Rgba> color) -> WindowChange { return wc::SetBackgroundColor{color}; });
}

InvokeResponse set_effects(const Invocation& c) {
  return optional_value_action<platform::Effects>(
      c, [](std::optional<platform::Effects> e) -> WindowChange { return wc::SetEffects{std::move(e)}; });
}

InvokeResponse set_icon(const Invocation& c) {
  MORVEL_TRY_OR(label, window_label_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(image, c.args().required<ImageArg>("value"), bridge::error_reply);
  MORVEL_TRY_OR(pixels, image_pixels(*image, *c.webview), bridge::error_reply);
  return change_window(c, *label, wc::SetIcon{std::move(pixels).value()});
}

InvokeResponse set_badge_count(const Invocation& c) {
  return optional_value_action<std::uint64_t>(c, [](std::optional<std::uint64_t> n) -> WindowChange {
    if (n == 0u) n.reset();  // a count of 0 shows no badge
    return wc::SetBadgeCount{n};
  });
}

InvokeResponse set_badge_label(const Invocation& c) {
  return optional_value_action<std::string>(
      c, [](std::optional<std::string> t) -> WindowChange { return wc::SetBadgeLabel{std::move(t)}; });
}

InvokeResponse set_progress_bar(const Invocation& c) {
  return value_action<platform::ProgressState>(
      c, [](platform::ProgressState s) -> WindowChange { return wc::SetProgress{s}; });
}

InvokeResponse set_title_bar_style(const Invocation& c) {
  return value_action<platform::TitleBarStyle>(
      c, [](platform::TitleBarStyle s) -> WindowChange { return wc::SetTitleBarStyle{s}; });
}

constexpr CommandRow kWindowCommands[] = {
    // queries
    {"get_all_windows", get_all_windows},
    {"scale_factor", scale_factor},
    {"inner_position", inner_position},
    {"outer_position", outer_position},
    {"inner_size", inner_size},
    {"outer_size", outer_size},
    {"is_fullscreen", is_fullscreen},
    {"is_minimized", is_minimized},
    {"is_maximized", is_maximized},
    {"is_focused", is_focused},
    {"is_decorated", is_decorated},
    {"is_resizable", is_resizable},
    {"is_maximizable", is_maximizable},
    {"is_minimizable", is_minimizable},
    {"is_closable", is_closable},
    {"is_visible", is_visible},
    {"is_enabled", is_enabled},
    {"is_always_on_top", is_always_on_top},
    {"title", title},
    {"theme", theme},
    {"current_monitor", current_monitor},
    {"primary_monitor", primary_monitor},
    {"available_monitors", available_monitors},
    {"monitor_from_point", monitor_from_point},
    {"cursor_position", cursor_position},
    {"internal_toggle_maximize", internal_toggle_maximize},
    // actions
    {"create", open_window},
    {"center", center},
    {"close", close},
    {"destroy", destroy},
    {"hide", hide},
    {"show", show},
    {"maximize", maximize},
    {"unmaximize", unmaximize},
    {"toggle_maximize", toggle_maximize},
    {"minimize", minimize},
    {"unminimize", unminimize},
    {"set_focus", set_focus},
    {"start_dragging", start_dragging},
    {"start_resize_dragging", start_resize_dragging},
    {"request_user_attention", request_user_attention},
    {"set_title", set_title},
    {"set_size", set_size},
    {"set_min_size", set_min_size},
    {"set_max_size", set_max_size},
    {"set_size_constraints", set_size_constraints},
    {"set_position", set_position},
    {"set_cursor_position", set_cursor_position},
    {"set_resizable", set_resizable},
    {"set_maximizable", set_maximizable},
    {"set_minimizable", set_minimizable},
    {"set_closable", set_closable},
    {"set_decorations", set_decorations},
    {"set_always_on_top", set_always_on_top},
    {"set_always_on_bottom", set_always_on_bottom},
    {"set_visible_on_all_workspaces", set_visible_on_all_workspaces},
    {"set_content_protected", set_content_protected},
    {"set_shadow", set_shadow},
    {"set_skip_taskbar", set_skip_taskbar},
    {"set_cursor_grab", set_cursor_grab},
    {"set_cursor_visible", set_cursor_visible},
    {"set_ignore_cursor_events", set_ignore_cursor_events},
    {"set_focusable", set_focusable},
    {"set_enabled", set_enabled},
    {"set_fullscreen", set_fullscreen},
    {"set_simple_fullscreen", set_simple_fullscreen},
    {"set_cursor_icon", set_cursor_icon},
    {"set_theme", set_theme},
    {"set_background_color", set_background_color},
    {"set_effects", set_effects},
    {"set_icon", set_icon},
    {"set_badge_count", set_badge_count},
    {"set_badge_label", set_badge_label},
    {"set_progress_bar", set_progress_bar},
    {"set_title_bar_style", set_title_bar_style},
};

}  // namespace

InvokeResponse open_window(const Invocation& c) {
  MORVEL_TRY_OR(record, decoded_arg<context::WindowRecord>(c, "options", context::read_window_record),
                bridge::error_reply);
  auto& app = c.app;
  return answer(app.main_thread().run([&]() -> Result<json::value> {
    MORVEL_TRY(w, app.open_window(*record));
    return json::value(nullptr);
  }));
}

void register_window(bridge::Family& family) { add_commands(family, kWindowCommands); }

}  // namespace morvel::commands
