/*
 * Keeps the tables of open windows and web views and turns the platform's callbacks into events,
 * hook calls and table changes. Control runs from build to run, whose loop calls launched; ready
 * then opens the configured windows and calls the setup hook. Later callbacks carry native ids,
 * which are looked up in the tables to find the shared object behind them. Each table has its own
 * mutex, held just for the lookup or edit and released before the platform or a hook is called.
 * Destroying the last window requests the exit, which stops the loop, and finish then releases
 * what is still held.
 */
#include "shell/app.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "shell/own_scheme.hpp"
#include "shell/page_scripts.hpp"
#include "shell/platform/geometry.hpp"
#include "shell/window_spec.hpp"
#include "util/fatal.hpp"
#include "util/names.hpp"
#include "util/url.hpp"

namespace morvel::shell {

namespace {

// The standard library may report 0 when it cannot tell the number of cores, so 0 and 1 both give
// 2 threads, while 8 stays 8. With two, one long task does not hold up all the others.
unsigned pool_size() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// rights_ reads context_ because the parameter has been moved from by then, and main_thread_,
// scripts_ and menus_ take references to members that must be declared before them.
App::App(context::AppContext context, std::unique_ptr<platform::Platform> platform, std::string invoke_key,
         SetupHook setup)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      invoke_key_(std::move(invoke_key)),
      setup_(std::move(setup)),
      rights_(context_.service_address),
      main_thread_(*platform_, [this] { return ending(); }),
      scripts_(*platform_, main_thread_, hooks_),
      menus_(*platform_, hooks_, context_),
      tasks_(std::make_unique<TaskPool>(pool_size())) {}

App::~App() { tasks_->shutdown(); }

// Plugins run last, so their init finds the placeholder menu, the schemes and the invoke key in
// place and may replace the menu. The first failure ends the build; plugins initialised before it
// are not undone here.
Status App::build(const std::vector<Plugin>& plugins) {
  // The standard menu stands in as the application menu until the setup hook
  // installs the real one; it reaches the system only if nothing replaces it.
  menus_.set_app_menu(standard_menu(menus_.app_name(), menus_.default_about()));
  platform_->register_schemes(
      std::vector<std::string>{std::string(names::kOwnScheme), std::string(names::kBridgeScheme)});
  platform_->set_invoke_key(invoke_key_);
  for (const auto& plugin : plugins) {
    if (auto s = plugin.init(*this); !s) return s;
  }
  return ok_status();
}

Status App::run() {
  auto status = platform_->run(*this);
  // Reached whether the loop ended well or failed. will_terminate may have done the work already,
  // in which case this call does nothing.
  finish();
  return status;
}

void App::finish() {
  // The exchange lets one caller through even if two arrive at once. It also makes ending() true
  // before the exit listeners run.
  if (finished_.exchange(true)) return;
  // Listeners are told before the tables are cleared, so they can still reach the resources.
  hooks_.exit.notify();
  resources_.clear();
  for (const auto& w : windows()) w->resources.clear();
  for (const auto& v : webviews()) v->resources.clear();
}

// ---------------------------------------------------------------- tables

WindowPtr App::window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

WindowPtr App::window_of(platform::WindowId native) const {
  std::lock_guard lock(windows_mutex_);
  // The map is ordered by label, so a native id needs a scan of the entries. An id whose window
  // was already forgotten gives null, which callers must expect from late callbacks.
  for (const auto& [label, w] : windows_)
    if (w->native == native) return w;
  return nullptr;
}

// Returns a copy whose shared pointers keep the windows alive, so a caller can loop over it
// without the lock while windows are opened or forgotten.
std::vector<WindowPtr> App::windows() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<WindowPtr> out;
  for (const auto& [label, w] : windows_) out.push_back(w);
  return out;
}

WebviewPtr App::webview(std::string_view label) const {
  std::lock_guard lock(webviews_mutex_);
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second;
}

WebviewPtr App::webview_of(platform::WebviewId native) const {
  std::lock_guard lock(webviews_mutex_);
  for (const auto& [label, v] : webviews_)
    if (v->native == native) return v;
  return nullptr;
}

std::vector<WebviewPtr> App::webviews() const {
  std::lock_guard lock(webviews_mutex_);
  std::vector<WebviewPtr> out;
  for (const auto& [label, v] : webviews_) out.push_back(v);
  return out;
}

bool App::is_open(const WebviewPtr& view) const {
  std::lock_guard lock(webviews_mutex_);
  auto it = webviews_.find(view->label);
  // Compares the object as well as the label: after "a" is closed and another "a" opened, the old
  // pointer is no longer open.
  return it != webviews_.end() && it->second == view;
}

// ---------------------------------------------------------------- windows

Result<WindowPtr> App::open_window(const context::WindowRecord& record) {
  // Both tables are checked because a window and its first web view share one label. A web view
  // "side" added to another window therefore also blocks a new window "side".
  if (window(record.label) || webview(record.label))
    return err("a window labelled `" + record.label + "` exists");
  // A failure returns here before either table has changed, so there is nothing to undo.
  MORVEL_TRY(native, platform_->create_window(window_spec(record, context_.default_window_icon)));
  auto win = std::make_shared<Window>(record.label, *native);
  // Scale and theme start from the window's real state, so a later callback that reports the same
  // values emits no event.
  win->scale_factor = platform_->scale_factor(*native);
  win->theme = platform_->theme(*native);
  {
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(win->label, win);
  }
  // Sent once the window is in the table, so a listener can look it up by label. Its web view does
  // not exist yet.
  emit_event({.kind = ShellEvent::Kind::WindowCreated, .window_label = win->label});

  std::vector<platform::UserScript> scripts;
  if (hooks_.init_scripts) scripts = hooks_.init_scripts(record, record.label);
  auto options = webview_spec(record, record.label, std::move(scripts));
  auto native_view = platform_->create_webview(*native, options);
  if (!native_view) {
    // Forgotten before it is destroyed: if the platform then reports the destruction,
    // window_destroyed finds no such window and neither emits an event nor requests the exit.
    forget_window(win);
    platform_->destroy_window(*native);
    return std::move(native_view).error();
  }
  // Requests of the page arrive on later turns of the loop, after the web
  // view is in the table.
  auto view = std::make_shared<Webview>(record.label, record.label, *native_view);
  view->opened_url = options.url;
  {
    std::lock_guard lock(webviews_mutex_);
    webviews_.emplace(view->label, view);
  }
  emit_event(
      {.kind = ShellEvent::Kind::WebviewCreated, .window_label = win->label, .webview_label = view->label});
  return win;
}

Result<WebviewPtr> App::open_webview(const WindowPtr& host, const context::WindowRecord& record) {
  if (window(record.label) || webview(record.label))
    return err("a web view labelled `" + record.label + "` exists");
  std::vector<platform::UserScript> scripts;
  // The hook gets the host's label here, while open_window passes the record's own label, which
  // there is also the window's.
  if (hooks_.init_scripts) scripts = hooks_.init_scripts(record, host->label);
  auto options = webview_spec(record, record.label, std::move(scripts));
  MORVEL_TRY(native, platform_->create_webview(host->native, options));
  // A web view added to a window has the bounds of its record, in the
  // window's content area; it does not follow the window's size.
  const auto axis = platform_->desktop().value_or(platform::Desktop{}).axis;
  const double content_height = platform_->window_frame(host->native).content.height;
  // A record without x or y puts the web view at 0 on that axis, measured from the top-left of the
  // content area. The flip below turns this into the backend's axis and needs the content height
  // for it.
  const platform::Rect bounds{record.x.value_or(0), record.y.value_or(0), record.width, record.height};
  platform_->change_webview(*native, platform::webview_change::SetAutoResize{false});
  platform_->change_webview(*native, platform::webview_change::SetBounds{
                                         platform::geometry::flip_within(bounds, content_height, axis)});
  auto view = std::make_shared<Webview>(record.label, host->label, *native);
  view->opened_url = options.url;
  {
    std::lock_guard lock(webviews_mutex_);
    webviews_.emplace(view->label, view);
  }
  emit_event(
      {.kind = ShellEvent::Kind::WebviewCreated, .window_label = host->label, .webview_label = view->label});
  return view;
}

// Does nothing when the view is already closed or its label now belongs to another view, so a
// repeated call cannot remove the newer one.
void App::close_webview(const WebviewPtr& view) {
  {
    std::lock_guard lock(webviews_mutex_);
    auto it = webviews_.find(view->label);
    if (it == webviews_.end() || it->second != view) return;
    // Removed before the platform closes it, so callbacks that arrive meanwhile no longer find the
    // view. The caller's pointer keeps the object alive for the steps below.
    webviews_.erase(it);
  }
  platform_->change_webview(view->native, platform::webview_change::Close{});
  // Ending the scripts moves the page serial on, so it comes before page_ended, which tells the
  // hooks that the page is gone.
  scripts_.closed(*view);
  cancel_retry(*view);
  page_ended(view);
}

// The table is keyed by the view's own label and stays as it is. The new window label decides
// which window takes this view along when it is forgotten, so it must follow the native move.
void App::move_webview(const WebviewPtr& view, const WindowPtr& window) {
  platform_->change_webview(view->native, platform::webview_change::MoveTo{window->native});
  view->set_window_label(window->label);
}

void App::forget_window(const WindowPtr& window) {
  {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(window->label);
  }
  // Views are collected under the lock and cleaned up after it is released. The page_gone
  // listeners may ask for the tables, and locking the same std::mutex again on one thread would be
  // undefined.
  std::vector<WebviewPtr> gone;
  {
    std::lock_guard lock(webviews_mutex_);
    std::erase_if(webviews_, [&](const auto& entry) {
      // window_label() takes the view's own mutex while the table's is held. Code that holds a
      // view's mutex must therefore not ask for the table, or two threads could block each other.
      if (entry.second->window_label() != window->label) return false;
      gone.push_back(entry.second);
      return true;
    });
  }
  // The window's and its web views' objects go with them, even while a command
  // in flight still holds the window or web view itself.
  for (const auto& view : gone) {
    scripts_.closed(*view);
    cancel_retry(*view);
    page_ended(view);
  }
  window->resources.clear();
}

void App::page_ended(const WebviewPtr& view) {
  view->resources.clear();
  hooks_.page_gone.notify(view);
}

// ---------------------------------------------------------------- lifecycle

void App::launched() {
  platform_->set_activation_policy_regular();
  // Windows already visible would be brought to the front here; none exist yet.
  platform_->activate_ignoring_other_apps();
  if (auto s = ready(); !s) {
    // Raised while the launch notification is handled: the process aborts.
    write_fatal_report("Failed to setup app: " + s.error().text, SourceLocation::current());
    std::abort();
  }
}

// Windows come first so that the setup hook can find them by label. The first failure stops the
// rest, and launched ends the process on it.
Status App::ready() {
  for (const auto& record : context_.config.app.windows) {
    if (!record.create) continue;
    if (auto w = open_window(record); !w) return std::move(w).error();
  }
  if (setup_) {
    if (auto s = setup_(*this); !s) return err("error encountered during setup hook: " + s.error().text);
  }
  return ok_status();
}

void App::request_exit() {
  // Nothing in this application cancels an exit request.
  if (exit_requested_.exchange(true)) return;
  platform_->stop();
}

void App::will_terminate() { finish(); }

bool App::reopen(bool has_visible_windows) { return has_visible_windows; }

// True lets the window be destroyed, false keeps it open; request_close acts on the same answer.
// The hold is read before the event goes out, so a listener that changes it affects the next
// request, not this one. CloseRequested is sent in both cases.
bool App::window_close_requested(platform::WindowId id) {
  auto win = window_of(id);
  if (!win) return true;  // not ours (any more): nothing holds it
  const bool held = hooks_.close_held && hooks_.close_held(win->label);
  emit_event({.kind = ShellEvent::Kind::CloseRequested, .window_label = win->label});
  // Not held: the backend closes the window, and its destruction is reported.
  if (!held) win->closing = true;
  return !held;
}

void App::window_destroyed(platform::WindowId id) {
  auto win = window_of(id);
  if (!win) return;
  // Sent while the window and its web views are still in the tables, so listeners can look them
  // up.
  emit_event({.kind = ShellEvent::Kind::Destroyed, .window_label = win->label});
  forget_window(win);
  // Checked after the window is forgotten, so the last one leaves an empty table and ends the
  // application.
  if (windows().empty()) request_exit();
}

void App::window_focus_changed(platform::WindowId id, bool focused) {
  if (auto win = window_of(id))
    emit_event({.kind = focused ? ShellEvent::Kind::Focused : ShellEvent::Kind::Blurred,
                .window_label = win->label});
}

void App::window_moved(platform::WindowId id, platform::PhysicalPosition position) {
  auto win = window_of(id);
  // The stored position starts empty, which equals no position, so the first report gets through
  // and later repeats are dropped.
  if (!win || win->position == position) return;
  win->position = position;
  emit_event({.kind = ShellEvent::Kind::Moved, .window_label = win->label, .position = position});
}

// Uses the scale last stored for the window: 800 by 600 points at scale 2 are sent as 1600 by 1200
// pixels. Repeated sizes are not filtered.
void App::window_resized(platform::WindowId id, platform::LogicalSize size) {
  if (auto win = window_of(id))
    emit_event({.kind = ShellEvent::Kind::Resized,
                .window_label = win->label,
                .size = platform::geometry::to_physical(size, win->scale_factor)});
}

void App::window_theme_changed(platform::WindowId id, platform::Theme theme) {
  auto win = window_of(id);
  if (!win || win->theme == theme) return;
  win->theme = theme;
  emit_event({.kind = ShellEvent::Kind::ThemeChanged, .window_label = win->label, .theme = theme});
}

void App::window_scale_changed(platform::WindowId id, double scale, platform::LogicalSize size) {
  auto win = window_of(id);
  // For scales of 1 and above the limit is so small that it drops just equal values; a change from
  // 1.25 to 1.5 passes.
  if (!win || std::abs(scale - win->scale_factor) < std::numeric_limits<double>::epsilon()) return;
  // Stored before the event, so later resizes convert with the new scale. The size sent here uses
  // it as well: 800 points at 1.5 become 1200 pixels.
  win->scale_factor = scale;
  emit_event({.kind = ShellEvent::Kind::ScaleChanged,
              .window_label = win->label,
              .size = platform::geometry::to_physical(size, scale),
              .scale_factor = scale});
}

void App::menu_item_activated(std::uint64_t key) { menus_.activated(key); }

void App::urls_opened(std::vector<std::string> urls) { hooks_.urls_opened.notify(urls); }

void App::emit_event(ShellEvent event) { hooks_.event.notify(event); }

// ---------------------------------------------------------------- web views

void App::scheme_request(platform::WebviewId id, platform::SchemeRequest request,
                         platform::SchemeResponderPtr responder) {
  // May be null when the web view is no longer in the table; the bridge hook is still called with
  // it and has to cope.
  auto view = webview_of(id);
  const auto colon = request.uri.find(':');
  // Schemes are compared in lower case because URL schemes ignore case. A request without a colon
  // gives an empty scheme.
  const std::string scheme =
      util::ascii_lower(std::string_view(request.uri).substr(0, colon == std::string::npos ? 0 : colon));
  if (scheme == names::kBridgeScheme) {
    if (hooks_.bridge_request) {
      // The responder moves to the hook, which from here on owes the page its answer.
      hooks_.bridge_request(view, std::move(request), std::move(responder));
      return;
    }
  } else if (scheme == names::kOwnScheme && context_.assets) {
    responder->respond(serve_asset(*context_.assets, request.uri));
    return;
  }
  // Reached for an unknown scheme, for the bridge scheme without a hook and for the shell's own
  // scheme without assets, so these requests are answered too.
  platform::SchemeResponse missing;
  missing.status = 404;
  missing.content_type = "text/plain";
  constexpr std::string_view text = "not found";
  missing.body.assign(text.begin(), text.end());
  responder->respond(std::move(missing));
}

void App::script_message(platform::WebviewId id, const platform::PostingDocument& poster,
                         std::string_view text) {
  // A subframe's post, or one from a document its frame no longer shows, is
  // dropped here, before anything reads the text.
  auto address = platform::page_address_of(poster);
  if (!address) return;
  auto view = webview_of(id);
  if (!view || !hooks_.script_message) return;
  // The text is a view that owns nothing, so a hook that needs it after the call must copy it.
  hooks_.script_message(view, std::move(*address), text);
}

void App::page_load(platform::WebviewId id, platform::LoadEvent event, const std::string& url) {
  auto view = webview_of(id);
  if (!view || event != platform::LoadEvent::Committed) return;
  // A new document in the main frame, whatever brought it (a reload, a link,
  // a form, a history step, the reload after a crash, one of the shell's own
  // pages): the page before it ends here, and the new one starts with nothing
  // of it. A same-document navigation commits nothing and keeps the page.
  if (scripts_.committed(view)) page_ended(view);
  // Runs after page_ended, so the clean-up for the old page cannot remove what is set up for the
  // new one.
  page_committed(view, url);
}

// The script carries the serial of the page shown at this moment, so it does not reach a document
// that replaces that page before delivery.
void App::side_button(platform::WebviewId id, const platform::SideButtonEvent& event) {
  auto view = webview_of(id);
  if (!view || (event.button != 3 && event.button != 4)) return;
  (void)scripts_.deliver(view, {.page = view->page(), .text = side_button_script(event)});
}

void App::file_drag(platform::WebviewId id, const platform::DragEvent& drag) {
  auto view = webview_of(id);
  if (!view) return;
  ShellEvent e;
  switch (drag.kind) {
    case platform::DragKind::Enter:
      e.kind = ShellEvent::Kind::DragEnter;
      break;
    case platform::DragKind::Over:
      e.kind = ShellEvent::Kind::DragOver;
      break;
    case platform::DragKind::Drop:
      e.kind = ShellEvent::Kind::DragDrop;
      break;
    case platform::DragKind::Leave:
      e.kind = ShellEvent::Kind::DragLeave;
      break;
  }
  // Read at the time of the drag, since the view may have been moved to another window.
  e.window_label = view->window_label();
  e.webview_label = view->label;
  e.paths = drag.paths;
  // Rounded to whole units, halves away from zero: 10.5 becomes 11.
  e.drag_position = {std::round(drag.position.x), std::round(drag.position.y)};
  emit_event(std::move(e));
}

}  // namespace morvel::shell
