#include "shell/app.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "permissions/permissions.hpp"
#include "shell/error_pages.hpp"
#include "shell/own_scheme.hpp"
#include "shell/page_scripts.hpp"
#include "shell/platform/geometry.hpp"
#include "shell/window_spec.hpp"
#include "util/fatal.hpp"
#include "util/names.hpp"
#include "util/url.hpp"

namespace morvel::shell {

namespace {

unsigned pool_size() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n;
}

std::string product_name(const context::AppContext& c) {
  return c.config.product_name.value_or(c.package_info.name);
}

std::string app_version(const context::AppContext& c) {
  return c.config.version.value_or(c.package_info.version.to_string());
}

}  // namespace

App::App(context::AppContext context, std::unique_ptr<platform::Platform> platform, std::string invoke_key,
         SetupHook setup)
    : context_(std::move(context)),
      platform_(std::move(platform)),
      invoke_key_(std::move(invoke_key)),
      setup_(std::move(setup)),
      tasks_(std::make_unique<TaskPool>(pool_size())) {}

App::~App() { tasks_->shutdown(); }

Status App::build(const std::vector<Plugin>& plugins) {
  // The standard menu stands in as the application menu until the setup hook
  // installs the real one; it reaches the system only if nothing replaces it.
  set_app_menu(standard_menu(app_name(), default_about()));
  platform_->register_schemes(std::vector<std::string>{std::string(names::kOwnScheme),
                                                       std::string(names::kBridgeScheme)});
  for (const auto& plugin : plugins) {
    if (auto s = plugin.init(*this); !s) return s;
  }
  return ok_status();
}

Status App::run() {
  auto status = platform_->run(*this);
  finish();
  return status;
}

Status App::post_to_main(std::function<void()> f) {
  if (!post(std::move(f))) return unposted();
  return ok_status();
}

Error App::unposted() const {
  return err(std::string(ending() ? kEventLoopClosed : kFailedToSend));
}

void App::finish() {
  if (finished_.exchange(true)) return;
  if (hooks_.exit) hooks_.exit();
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
  for (const auto& [label, w] : windows_)
    if (w->native == native) return w;
  return nullptr;
}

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
  return it != webviews_.end() && it->second == view;
}

Status App::evaluate_script(const WebviewPtr& view, std::string script) {
  return evaluate(view, PageScript{std::move(script)});
}

Status App::evaluate_callback(const WebviewPtr& view, std::string pair) {
  if (!hooks_.callbacks_script) return err("no script runs the page's callbacks");
  return evaluate(view, PageScript{std::move(pair), true});
}

Status App::evaluate_callback(const WebviewPtr& view, std::string pair, std::uint64_t page) {
  if (!hooks_.callbacks_script) return err("no script runs the page's callbacks");
  return evaluate(view, PageScript{std::move(pair), true, page});
}

Status App::evaluate_script(const WebviewPtr& view, std::string script, std::uint64_t page) {
  return evaluate(view, PageScript{std::move(script), false, page});
}

Status App::evaluate(const WebviewPtr& view, PageScript script) {
  if (!view || !is_open(view)) return err("webview not found");
  if (script.page && *script.page != view->page()) return err("the page is gone");
  auto run = [this, weak = std::weak_ptr<Webview>(view), script = std::move(script)]() mutable {
    auto v = weak.lock();
    if (!v || !is_open(v)) return;
    // The page it was meant for went while the script waited for the main thread.
    if (script.page && *script.page != v->page()) return;
    if (!v->committed) {
      v->pending_scripts.push_back(std::move(script));
      return;
    }
    send_script(v, std::move(script));
  };
  if (on_main_thread()) {
    run();
    return ok_status();
  }
  return post_to_main(std::move(run));
}

// The engine takes each evaluation as one message to the page's process, so
// a burst of answers (many calls in flight) would cost one message each. The
// first script of a main-loop turn goes at once, so a lone answer waits for
// nothing; the scripts that follow it in the same turn are joined and go as
// one evaluation when the turn ends, each in its own try block so that a
// script that throws stops none after it, as separate evaluations would not.
// Callback pairs next to each other become one call, which the engine runs
// without compiling it when it is all there is.
void App::send_script(const WebviewPtr& view, PageScript script) {
  Webview& v = *view;
  if (!v.script_turn_open) {
    if (post([this, weak = std::weak_ptr<Webview>(view)] {
          if (auto open = weak.lock()) end_script_turn(open);
        }))
      v.script_turn_open = true;
    std::vector<PageScript> one;
    one.push_back(std::move(script));
    platform_->evaluate_script(v.native, evaluation_text(std::move(one)));
    return;
  }
  v.turn_bytes += script.text.size();
  v.turn_scripts.push_back(std::move(script));
  // A turn with much to say says it in parts rather than as one huge script.
  if (v.turn_bytes >= kMaxJoinedScriptBytes) send_turn_scripts(v);
}

void App::end_script_turn(const WebviewPtr& view) {
  view->script_turn_open = false;
  if (is_open(view)) send_turn_scripts(*view);
}

void App::send_turn_scripts(Webview& v) {
  auto scripts = std::exchange(v.turn_scripts, {});
  v.turn_bytes = 0;
  if (!scripts.empty()) platform_->evaluate_script(v.native, evaluation_text(std::move(scripts)));
}

std::string App::evaluation_text(std::vector<PageScript> scripts) const {
  std::vector<std::string> units;
  std::vector<std::string> pairs;
  auto close_pairs = [&] {
    if (pairs.empty()) return;
    units.push_back(hooks_.callbacks_script(pairs));  // present: evaluate_callback checks
    pairs.clear();
  };
  for (auto& script : scripts) {
    if (script.callback_pair) {
      pairs.push_back(std::move(script.text));
      continue;
    }
    close_pairs();
    units.push_back(std::move(script.text));
  }
  close_pairs();
  return units.size() == 1 ? std::move(units.front()) : joined_scripts(units);
}

Status App::evaluate_script(std::string_view webview_label, std::string script) {
  return evaluate_script(webview(webview_label), std::move(script));
}

// ---------------------------------------------------------------- windows

Result<WindowPtr> App::open_window(const context::WindowRecord& record) {
  if (window(record.label) || webview(record.label)) return err("a window labelled `" + record.label + "` exists");
  auto native = platform_->create_window(window_spec(record, context_.default_window_icon));
  if (!native) return std::move(native).error();
  auto win = std::make_shared<Window>(record.label, *native);
  win->scale_factor = platform_->scale_factor(*native);
  win->theme = platform_->theme(*native);
  {
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(win->label, win);
  }
  raise({.kind = ShellEvent::Kind::WindowCreated, .window_label = win->label});

  std::vector<platform::UserScript> scripts;
  if (hooks_.init_scripts) scripts = hooks_.init_scripts(record, record.label);
  auto options = webview_spec(record, record.label, std::move(scripts));
  auto native_view = platform_->create_webview(*native, options);
  if (!native_view) {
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
  raise({.kind = ShellEvent::Kind::WebviewCreated, .window_label = win->label, .webview_label = view->label});
  return win;
}

Result<WebviewPtr> App::open_webview(const WindowPtr& host, const context::WindowRecord& record) {
  if (window(record.label) || webview(record.label)) return err("a web view labelled `" + record.label + "` exists");
  std::vector<platform::UserScript> scripts;
  if (hooks_.init_scripts) scripts = hooks_.init_scripts(record, record.label);
  auto options = webview_spec(record, record.label, std::move(scripts));
  auto native = platform_->create_webview(host->native, options);
  if (!native) return std::move(native).error();
  // A web view added to a window has the bounds of its record, in the
  // window's content area; it does not follow the window's size.
  const auto axis = platform_->desktop().value_or(platform::Desktop{}).axis;
  const double content_height = platform_->window_frame(host->native).content.height;
  const platform::Rect bounds{record.x.value_or(0), record.y.value_or(0), record.width, record.height};
  platform_->change_webview(*native, platform::webview_change::SetAutoResize{false});
  platform_->change_webview(*native, platform::webview_change::SetBounds{platform::geometry::flip_within(bounds, content_height, axis)});
  auto view = std::make_shared<Webview>(record.label, host->label, *native);
  view->opened_url = options.url;
  {
    std::lock_guard lock(webviews_mutex_);
    webviews_.emplace(view->label, view);
  }
  raise({.kind = ShellEvent::Kind::WebviewCreated, .window_label = host->label, .webview_label = view->label});
  return view;
}

void App::close_webview(const WebviewPtr& view) {
  {
    std::lock_guard lock(webviews_mutex_);
    auto it = webviews_.find(view->label);
    if (it == webviews_.end() || it->second != view) return;
    webviews_.erase(it);
  }
  platform_->change_webview(view->native, platform::webview_change::Close{});
  cancel_retry(*view);
  page_gone(view);
  view->resources.clear();
}

void App::move_webview(const WebviewPtr& view, const WindowPtr& window) {
  platform_->change_webview(view->native, platform::webview_change::MoveTo{window->native});
  view->set_window_label(window->label);
}

void App::forget_window(const WindowPtr& window) {
  {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(window->label);
  }
  std::vector<WebviewPtr> gone;
  {
    std::lock_guard lock(webviews_mutex_);
    std::erase_if(webviews_, [&](const auto& entry) {
      if (entry.second->window_label() != window->label) return false;
      gone.push_back(entry.second);
      return true;
    });
  }
  // The window's and its web views' objects go with them, even while a command
  // in flight still holds the window or web view itself.
  for (const auto& view : gone) {
    cancel_retry(*view);
    page_gone(view);
    view->resources.clear();
  }
  window->resources.clear();
}

void App::page_gone(const WebviewPtr& view) {
  view->page_.fetch_add(1);
  // Scripts for the page that went go nowhere; the next page starts afresh.
  view->committed = false;
  view->pending_scripts.clear();
  view->turn_scripts.clear();
  view->turn_bytes = 0;
  if (hooks_.page_gone) hooks_.page_gone(view);
}

// ---------------------------------------------------------------- menus

std::shared_ptr<Menu> App::set_app_menu(std::shared_ptr<Menu> menu) {
  auto previous = std::move(app_menu_);
  if (previous) {
    if (menu_on_system_) platform_->set_application_menu(nullptr);
    menu_on_system_ = false;
    std::erase(known_menus_, previous);
  }
  known_menus_.push_back(menu);
  app_menu_ = std::move(menu);
  refresh_app_menu();
  return previous;
}

void App::refresh_app_menu() {
  // Before the loop runs there is no system menu bar to hand it to.
  if (!app_menu_ || !platform_->on_main_thread()) return;
  auto s = snapshot(*app_menu_);
  platform_->set_application_menu(&s);
  menu_on_system_ = true;
}

std::string App::app_name() const {
  // The name as the system shows it: without surrounding spaces.
  std::string name = product_name(context_);
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

AboutRecord App::default_about() const {
  AboutRecord about;
  about.name = app_name();
  about.version = app_version(context_);
  about.copyright = context_.config.bundle.copyright;
  if (context_.config.bundle.publisher) about.authors = std::vector<std::string>{*context_.config.bundle.publisher};
  return about;
}

bool App::menu_shown(const MenuObject& object) const {
  auto is = [&](const MenuObjectPtr& o) { return o.get() == &object; };
  return walk_shown(app_menu_, is) || walk_shown(context_menu_, is);
}

void App::menu_item_changed(const MenuObject& object) {
  if (!platform_->on_main_thread() || !menu_shown(object)) return;
  platform_->update_menu_node(item_node(object));
}

void App::menu_items_changed(const MenuContainer& container) {
  if (!platform_->on_main_thread() || !menu_shown(container)) return;
  platform_->set_menu_children(container.key(), child_nodes(container));
}

void App::popup_menu(platform::WindowId window, std::shared_ptr<MenuContainer> menu,
                     std::optional<platform::LogicalPosition> at) {
  context_menu_ = std::move(menu);
  platform_->popup_menu(window, container_node(*context_menu_), at);
}

bool App::register_system_menu(platform::SystemMenu role, const Submenu& submenu) {
  if (!walk_shown(app_menu_, [&](const MenuObjectPtr& o) { return o.get() == &submenu; })) return false;
  platform_->register_system_menu(role, submenu.key());
  return true;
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

bool App::window_close_requested(platform::WindowId id) {
  auto win = window_of(id);
  if (!win) return true;  // not ours (any more): nothing holds it
  const bool held = hooks_.close_held && hooks_.close_held(win->label);
  raise({.kind = ShellEvent::Kind::CloseRequested, .window_label = win->label});
  // Not held: the backend closes the window, and its destruction is reported.
  if (!held) win->closing = true;
  return !held;
}

void App::window_destroyed(platform::WindowId id) {
  auto win = window_of(id);
  if (!win) return;
  raise({.kind = ShellEvent::Kind::Destroyed, .window_label = win->label});
  forget_window(win);
  if (windows().empty()) request_exit();
}

void App::window_focus_changed(platform::WindowId id, bool focused) {
  if (auto win = window_of(id))
    raise({.kind = focused ? ShellEvent::Kind::Focused : ShellEvent::Kind::Blurred, .window_label = win->label});
}

void App::window_moved(platform::WindowId id, platform::PhysicalPosition position) {
  auto win = window_of(id);
  if (!win || win->position == position) return;
  win->position = position;
  raise({.kind = ShellEvent::Kind::Moved, .window_label = win->label, .position = position});
}

void App::window_resized(platform::WindowId id, platform::LogicalSize size) {
  if (auto win = window_of(id))
    raise({.kind = ShellEvent::Kind::Resized, .window_label = win->label, .size = platform::geometry::to_physical(size, win->scale_factor)});
}

void App::window_theme_changed(platform::WindowId id, platform::Theme theme) {
  auto win = window_of(id);
  if (!win || win->theme == theme) return;
  win->theme = theme;
  raise({.kind = ShellEvent::Kind::ThemeChanged, .window_label = win->label, .theme = theme});
}

void App::window_scale_changed(platform::WindowId id, double scale, platform::LogicalSize size) {
  auto win = window_of(id);
  if (!win || std::abs(scale - win->scale_factor) < std::numeric_limits<double>::epsilon()) return;
  win->scale_factor = scale;
  raise({.kind = ShellEvent::Kind::ScaleChanged,
         .window_label = win->label,
         .size = platform::geometry::to_physical(size, scale),
         .scale_factor = scale});
}

void App::menu_item_activated(std::uint64_t key) {
  MenuObjectPtr object = find_shown(app_menu_, key);
  if (!object) object = find_shown(context_menu_, key);
  if (!object) return;
  switch (object->kind()) {
    case ItemKind::Predefined: {
      const auto& item = static_cast<const PredefinedItem&>(*object);
      if (item.predefined() != PredefinedKind::About) return platform_->perform_action(item.action());
      std::optional<platform::SharedImage> icon;
      if (const auto& i = context_.default_window_icon)
        icon = platform::SharedImage{std::make_shared<const std::vector<std::uint8_t>>(i->rgba.begin(), i->rgba.end()),
                                     i->width, i->height};
      platform_->show_about_panel(about_panel(item.about, app_name(), app_version(context_), std::move(icon)));
      return;
    }
    case ItemKind::Check: {
      // The mark changes first, everywhere it shows; then the page hears of it.
      auto& item = static_cast<MenuItem&>(*object);
      item.checked = !item.checked;
      menu_item_changed(item);
      [[fallthrough]];
    }
    case ItemKind::MenuItem:
    case ItemKind::Icon:
      if (on_menu_item) on_menu_item(object->id());
      return;
    case ItemKind::Menu:
    case ItemKind::Submenu:
      return;
  }
}

void App::urls_opened(std::vector<std::string> urls) {
  if (on_urls_opened) on_urls_opened(urls);
}

void App::raise(ShellEvent event) {
  if (hooks_.event) hooks_.event(event);
}

// ---------------------------------------------------------------- web views

void App::scheme_request(platform::WebviewId id, platform::SchemeRequest request,
                         platform::SchemeResponderPtr responder) {
  auto view = webview_of(id);
  const auto colon = request.uri.find(':');
  const std::string scheme = util::ascii_lower(std::string_view(request.uri).substr(0, colon == std::string::npos ? 0 : colon));
  if (scheme == names::kBridgeScheme) {
    if (hooks_.bridge_request) {
      hooks_.bridge_request(view, std::move(request), std::move(responder));
      return;
    }
  } else if (scheme == names::kOwnScheme && context_.assets) {
    responder->respond(serve_asset(*context_.assets, request.uri));
    return;
  }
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
  hooks_.script_message(view, std::move(*address), text);
}

void App::page_load(platform::WebviewId id, platform::LoadEvent event, const std::string& url) {
  auto view = webview_of(id);
  if (!view) return;
  if (event == platform::LoadEvent::Finished) {
    view->loading = false;
    return;
  }
  view->loading = true;
  if (view->own_page_pending) {
    // The shell's own page: the page it stands for is still to come. Its
    // retries start once it shows.
    view->own_page_pending = false;
    if (view->showing == Webview::Showing::Offline) schedule_retry(view);
    return;
  }
  // A page of the web view's own: whatever of the shell's stood in for it goes.
  if (view->showing != Webview::Showing::Page) {
    view->showing = Webview::Showing::Page;
    cancel_retry(*view);
  }
  view->backoff.reset();
  view->failed_url.clear();
  view->page_url = url;
  if (view->committed) return;
  view->committed = true;
  auto pending = std::move(view->pending_scripts);
  view->pending_scripts.clear();
  for (auto& script : pending)
    if (!script.page || *script.page == view->page()) send_script(view, std::move(script));
}

void App::side_button(platform::WebviewId id, const platform::SideButtonEvent& event) {
  auto view = webview_of(id);
  if (!view || (event.button != 3 && event.button != 4)) return;
  send_script(view, PageScript{side_button_script(event)});
}

void App::file_drag(platform::WebviewId id, const platform::DragEvent& drag) {
  auto view = webview_of(id);
  if (!view) return;
  ShellEvent e;
  switch (drag.kind) {
    case platform::DragKind::Enter: e.kind = ShellEvent::Kind::DragEnter; break;
    case platform::DragKind::Over: e.kind = ShellEvent::Kind::DragOver; break;
    case platform::DragKind::Drop: e.kind = ShellEvent::Kind::DragDrop; break;
    case platform::DragKind::Leave: e.kind = ShellEvent::Kind::DragLeave; break;
  }
  e.window_label = view->window_label();
  e.webview_label = view->label;
  e.paths = drag.paths;
  e.drag_position = {std::round(drag.position.x), std::round(drag.position.y)};
  raise(std::move(e));
}

// ---------------------------------------------------------------- pages that go wrong

namespace {

// The shell's page takes the failed page's address when that page is remote,
// so that it keeps the page's place in the history and is itself remote. A
// page of local origin would make the shell's page local, and the bridge
// would answer it: it goes under a blank address of no origin instead.
std::string own_page_address(const std::string& failed) {
  auto url = util::parse_absolute_url(failed);
  if (url && permissions::classify(*url) == permissions::CallerOrigin::Remote) return failed;
  return "about:blank";
}

}  // namespace

void App::content_process_ended(platform::WebviewId id, platform::ContentEnd reason) {
  auto view = webview_of(id);
  if (!view) return;
  // The page is gone whatever comes next; its calls in flight go with it.
  cancel_retry(*view);
  view->own_page_pending = false;
  page_gone(view);
  view->resources.clear();
  // A process that ended on purpose, or with its window or the application,
  // leaves nothing to show.
  auto win = window(view->window_label());
  if (reason == platform::ContentEnd::Requested || ending() || !win || win->closing) return;

  // The page the window showed: the one the shell's page stood for, else the
  // last page that committed, else the one the view was opened on.
  std::string url = view->showing != Webview::Showing::Page ? view->failed_url : view->page_url;
  if (url.empty()) url = view->opened_url;
  if (view->reloads.allow(platform_->now())) {
    view->showing = Webview::Showing::Page;
    platform_->load_url(view->native, url);
    return;
  }
  show_own_page(view, Webview::Showing::Crashed, url, {});
}

bool App::load_failed(platform::WebviewId id, const platform::LoadFailure& failure) {
  auto view = webview_of(id);
  if (!view || ending()) return false;
  switch (failure.kind) {
    case platform::LoadFailureKind::Cancelled:
    case platform::LoadFailureKind::Other:
      // Not the page's absence: the engine's own behaviour stands.
      return false;
    case platform::LoadFailureKind::Tls:
      cancel_retry(*view);
      show_own_page(view, Webview::Showing::NotSecure, failure.url, failure.message);
      return true;
    case platform::LoadFailureKind::Network:
      if (view->showing == Webview::Showing::Offline && view->failed_url == failure.url &&
          !view->own_page_pending) {
        // Another attempt failed: the offline page stays, and the next
        // attempt waits longer.
        schedule_retry(view);
        return true;
      }
      cancel_retry(*view);
      view->backoff.reset();
      show_own_page(view, Webview::Showing::Offline, failure.url, failure.message);
      return true;
  }
  return false;
}

void App::network_available() {
  for (const auto& view : webviews())
    if (view->showing == Webview::Showing::Offline) retry_now(view);
}

void App::show_own_page(const WebviewPtr& view, Webview::Showing showing, const std::string& url,
                        const std::string& detail) {
  ErrorPage page;
  switch (showing) {
    case Webview::Showing::Offline:
      page.kind = ErrorPageKind::Offline;
      break;
    case Webview::Showing::NotSecure:
      page.kind = ErrorPageKind::NotSecure;
      break;
    case Webview::Showing::Crashed:
    case Webview::Showing::Page:
      page.kind = ErrorPageKind::Crashed;
      break;
  }
  page.product = app_name();
  page.address = url;
  page.detail = detail;
  page.target = url;
  // The page it replaces is gone, with whatever was kept for it.
  page_gone(view);
  view->showing = showing;
  view->failed_url = url;
  view->own_page_pending = true;
  platform_->show_error_page(view->native, error_page_html(page), own_page_address(url));
}

void App::schedule_retry(const WebviewPtr& view) {
  cancel_retry(*view);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(view->backoff.next());
  view->retry = platform_->start_timer(wait, [this, weak = std::weak_ptr<Webview>(view)] {
    auto v = weak.lock();
    if (!v || !is_open(v)) return;
    v->retry.reset();
    if (v->showing == Webview::Showing::Offline) retry_now(v);
  });
}

void App::retry_now(const WebviewPtr& view) {
  cancel_retry(*view);
  // Whatever commits next is the page itself, not the shell's.
  view->own_page_pending = false;
  platform_->load_url(view->native, view->failed_url);
}

void App::cancel_retry(Webview& view) {
  if (auto timer = std::exchange(view.retry, std::nullopt)) platform_->cancel_timer(*timer);
}

}  // namespace morvel::shell
