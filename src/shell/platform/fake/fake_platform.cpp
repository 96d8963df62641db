/*
 * Stands in for a desktop with plain records: windows, web views, menus and timers are entries in
 * maps and vectors that the core's calls change and a test reads back. Calls from the core come in
 * through the platform methods and are logged; what a test plays as user, system or engine goes
 * out through `delegate_`, which `run` sets, so those methods need `run` to have begun. Work meant
 * for a later turn, such as reporting a destroyed window, goes through `queue_`, which the loop in
 * `run` drains. The mutex covers only the loop's wake-up and running state; the records are
 * touched without it and so belong to the loop's thread.
 */
#include "shell/platform/fake/fake_platform.hpp"

#include <algorithm>

#include "shell/platform/appkit/window_size.hpp"
#include "util/overload.hpp"

namespace morvel::platform {

Status FakePlatform::run(PlatformDelegate& delegate) {
  {
    // The lock ends with this block because `launched()` and `on_launched` may call
    // `on_main_thread`, which takes the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    delegate_ = &delegate;
    loop_thread_ = std::this_thread::get_id();
    running_ = true;
  }
  calls.push_back("run");
  delegate.launched();
  if (on_launched) on_launched(*this);
  queue_.start();
  while (!queue_.ended()) {
    {
      std::unique_lock lock(mutex_);
      // The flag remembers a wake-up that came before the wait began, and the condition sends a
      // spurious wake-up back to sleep.
      wake_.wait(lock, [this] { return woken_ || queue_.ended(); });
      // Cleared before the drain, not after it: a task posted while the queue drains sets the flag
      // again and gets another turn instead of being forgotten.
      woken_ = false;
    }
    // Runs without the mutex, since a task may post another one and the queue's wake callback
    // locks `mutex_`.
    queue_.drain();
  }
  // `delegate_` keeps its value after the loop; only `running_` is taken back, so `on_main_thread`
  // answers false from here on.
  std::lock_guard lock(mutex_);
  running_ = false;
  return ok_status();
}

void FakePlatform::stop() {
  calls.push_back("stop");
  // The loop ends after the current task: nothing queued runs any more.
  queue_.end();
  // Taking the lock after ending the queue closes a gap: the loop is either already waiting and
  // gets the notification, or has yet to test its condition and then sees that the queue has
  // ended.
  std::lock_guard lock(mutex_);
  wake_.notify_all();
}

bool FakePlatform::post(std::function<void()> task) { return queue_.post(std::move(task)); }

// False before `run` and after it, even on the thread that calls `run`. The lock lets other
// threads ask too.
bool FakePlatform::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return running_ && std::this_thread::get_id() == loop_thread_;
}

namespace {

// Counts the whole tree, not just the top level: two nodes, one of them with three childless
// children, give 2 + 3 = 5.
std::size_t count_nodes(const std::vector<MenuNode>& nodes) {
  std::size_t n = nodes.size();
  for (const MenuNode& node : nodes) n += count_nodes(node.children);
  return n;
}

}  // namespace

void FakePlatform::set_application_menu(const MenuSnapshot* snapshot) {
  calls.push_back(snapshot ? "set_application_menu" : "detach_application_menu");
  if (snapshot) {
    menu = *snapshot;
    // Only the submenus and what lies under them count; the bar itself is no entry.
    menu_entries_made += count_nodes(snapshot->submenus);
  } else {
    menu.reset();
  }
}

void FakePlatform::perform_action(StandardAction action) {
  actions.push_back(action);
  // Close Window goes the way of the close button.
  if (action == StandardAction::CloseWindow) {
    // The focused living window is tried first; if none has the focus, the first living one in id
    // order is taken. Returning at once keeps it to one window, and with no living window the
    // action is only recorded.
    for (auto& [id, w] : windows)
      if (w.alive && w.state.focused) return user_requests_close(id);
    for (auto& [id, w] : windows)
      if (w.alive) return user_requests_close(id);
  }
}

Result<WindowId> FakePlatform::create_window(const WindowSpec& options) {
  calls.push_back("create_window");
  if (fail_create_window) return err("the fake platform refused to create a window");
  // Windows, web views and timers draw from one counter, so no number is used twice, even across
  // kinds. A refused creation returns before this and uses up none.
  WindowId id{next_id_++};
  FakeWindow w;
  w.options = options;
  const LogicalPosition at = options.position.value_or(LogicalPosition{100, 100});
  // The requested size is that of the content, and the title bar is added above it. For 800 x 600
  // without a position, the outer frame is {100, 100, 800, 628} and the content {100, 128, 800,
  // 600}.
  w.frame.outer = {at.x, at.y, options.size.width, options.size.height + kTitleBarHeight};
  w.frame.content = {at.x, at.y + kTitleBarHeight, options.size.width, options.size.height};
  w.state.visible = options.visible;
  w.state.focused = options.focus;
  w.state.maximized = options.maximized;
  w.state.fullscreen = options.fullscreen;
  w.state.decorated = options.decorations;
  w.state.resizable = options.resizable;
  w.state.maximizable = options.maximizable;
  w.state.minimizable = options.minimizable;
  w.state.closable = options.closable;
  w.state.always_on_top = options.always_on_top;
  windows[id] = std::move(w);
  return id;
}

// Unlike `user_requests_close`, this does not ask the delegate first: the core has already
// decided.
void FakePlatform::destroy_window(WindowId window) {
  calls.push_back("destroy_window");
  close_natively(window);
}

void FakePlatform::close_natively(WindowId window) {
  auto it = windows.find(window);
  // An unknown or already closed window is ignored, so its destruction is reported at most once
  // even when the user and the core both close it.
  if (it == windows.end() || !it->second.alive) return;
  // The entry stays in the map, so queries and tests can still read a closed window.
  it->second.alive = false;
  post([this, window] { delegate_->window_destroyed(window); });
}

// The queries use `at`, which throws `std::out_of_range` for an id that was never created.
std::string FakePlatform::window_title(WindowId window) const { return windows.at(window).options.title; }
LogicalSize FakePlatform::inner_size(WindowId window) const {
  const Rect& c = windows.at(window).frame.content;
  return {c.width, c.height};
}
double FakePlatform::scale_factor(WindowId window) const { return windows.at(window).scale; }
Theme FakePlatform::theme(WindowId window) const { return windows.at(window).theme; }
bool FakePlatform::is_focused(WindowId window) const { return windows.at(window).state.focused; }

void FakePlatform::register_schemes(std::span<const std::string> list) {
  calls.push_back("register_schemes");
  schemes.assign(list.begin(), list.end());
}

void FakePlatform::set_invoke_key(std::string_view key) {
  calls.push_back("set_invoke_key");
  invoke_key = key;
}

Result<WebviewId> FakePlatform::create_webview(WindowId window, const WebviewSpec& options) {
  calls.push_back("create_webview");
  if (fail_create_webview) return err("the fake platform refused to create a web view");
  WebviewId id{next_id_++};
  FakeWebview v;
  v.window = window;
  v.options = options;
  const Rect& content = windows.at(window).frame.content;
  // Bounds are relative to the content area, so the view starts at 0, 0 and fills it, wherever the
  // window stands on the desktop.
  v.bounds = {0, 0, content.width, content.height};
  webviews[id] = std::move(v);
  // The first address goes straight to `load`: the navigation decision is not asked for, and
  // `loads` does not list it.
  load(id, options.url);
  return id;
}

void FakePlatform::evaluate_script(WebviewId webview, std::string script) {
  FakeWebview& view = webviews.at(webview);
  // The shell joins scripts as "try{\n<script>\n}catch(_){}\n" each.
  constexpr std::string_view open = "try{\n", close = "\n}catch(_){}\n";
  // `rest` is a view into `script` that shrinks from the front as each joined part is taken off.
  std::string_view rest = script;
  // Text without this wrapping counts as a single script, recorded as it came.
  if (rest.starts_with(open) && rest.ends_with(close)) {
    while (!rest.empty()) {
      rest.remove_prefix(open.size());
      // A part ends where a closing is directly followed by a new opening. Searching for the
      // closing alone would cut a script that contains the same catch text itself.
      const std::size_t end = rest.find(std::string(close) + std::string(open));
      // With "a" and "b" joined, the first search finds the boundary at 1 and yields "a". The
      // second finds none, so the 13 characters of the closing are taken off the remaining 14,
      // which yields "b".
      const std::size_t length = end == std::string_view::npos ? rest.size() - close.size() : end;
      view.scripts.emplace_back(rest.substr(0, length));
      rest.remove_prefix(length + close.size());
    }
  } else {
    view.scripts.push_back(script);
  }
  // Moved only now, because `rest` points into the string while it is being split.
  view.evaluations.push_back(std::move(script));
}

// Like an engine, the view asks the core before it goes to a main-frame address.
void FakePlatform::load_url(WebviewId webview, const std::string& url) {
  calls.push_back("load_url");
  // Before `run` there is no delegate to ask, and the load is let through.
  const bool allowed = delegate_ == nullptr ||
                       delegate_->navigation_requested(webview, Navigation{url, FrameKind::Main, false});
  if (!allowed) {
    webviews.at(webview).refused_loads.push_back(url);
    return;
  }
  webviews.at(webview).loads.push_back(url);
  load(webview, url);
}

void FakePlatform::show_error_page(WebviewId webview, const std::string& html, const std::string& url) {
  calls.push_back("show_error_page");
  webviews.at(webview).error_pages.push_back({html, url});
  // The shell's own page skips the navigation decision, yet commits under the given address like
  // any other load.
  load(webview, url);
}

void FakePlatform::load(WebviewId webview, const std::string& url) {
  if (!commits_loads) return;
  (void)post([this, webview, url] {
    // The view is looked up again when the task runs, since it may have been closed after the load
    // was queued; a closed view commits nothing.
    if (auto it = webviews.find(webview); it != webviews.end() && !it->second.closed)
      page_commits(webview, url);
  });
}

// No real time is involved: the due time is measured on `now_`, and the task runs only from within
// `advance`.
TimerId FakePlatform::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  const std::uint64_t id = next_id_++;
  timers_[id] = Timer{now_ + delay, id, std::move(task)};
  return TimerId{id};
}

// Cancelling a timer that has already run, or an unknown one, does nothing.
void FakePlatform::cancel_timer(TimerId timer) { timers_.erase(static_cast<std::uint64_t>(timer)); }

// Runs due tasks directly in this call. With timers due in 10 and 30 ms, advancing by 20 runs the
// first with the clock at 10, then leaves the clock at 20 and the second pending.
void FakePlatform::advance(std::chrono::milliseconds by) {
  const auto until = now_ + by;
  while (true) {
    // The timer due first (ties in the order they were started).
    auto next = timers_.end();
    // Searched afresh each round, because the task just run may have started or cancelled timers.
    // One it starts within the span still runs in this call. The strict comparison keeps the lower
    // id on a tie.
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.due <= until && (next == timers_.end() || it->second.due < next->second.due)) next = it;
    if (next == timers_.end()) break;
    // The clock shows the timer's own due time while its task runs, so a timer started there
    // counts from that moment. The maximum keeps a due time already past from turning the clock
    // back.
    now_ = std::max(now_, next->second.due);
    // Taken out and erased before it runs, so the task can change `timers_` freely and is no
    // longer counted as pending.
    auto task = std::move(next->second.task);
    timers_.erase(next);
    task();
  }
  now_ = until;
}

// This and the methods like it call the delegate directly, not through the queue, so the core has
// reacted by the time they return.
void FakePlatform::content_process_ends(WebviewId webview, ContentEnd reason) {
  delegate_->content_process_ended(webview, reason);
}

bool FakePlatform::load_fails(WebviewId webview, LoadFailure failure) {
  return delegate_->load_failed(webview, failure);
}

void FakePlatform::network_returns() { delegate_->network_available(); }

bool FakePlatform::page_asks_media(WebviewId webview, const RequestingDocument& requester) {
  return delegate_->media_capture_requested(webview, requester);
}

bool FakePlatform::page_asks_files(WebviewId webview, const RequestingDocument& requester) {
  return delegate_->file_chooser_requested(webview, requester);
}

bool FakePlatform::server_asks_credentials(WebviewId webview, const CredentialChallenge& challenge) {
  return delegate_->credentials_requested(webview, challenge);
}

bool FakePlatform::frame_navigates(WebviewId webview, const Navigation& navigation) {
  return delegate_->navigation_requested(webview, navigation);
}

std::optional<Desktop> FakePlatform::desktop() const {
  if (desktop_unavailable) return std::nullopt;
  return desktop_model;
}

// ---------------------------------------------------------------- changes
// The fake carries out every change: each is recorded, and those that change
// what its queries report change that too.

namespace {

// The fake's own table (every change), then what the test narrowed it to.
template <class Change, class Table>
bool allowed(const Change& change, Table table, const std::function<bool(const Change&)>& narrowed) {
  // Both must agree, so a test's function can only take support away. An empty function narrows
  // nothing.
  return exhaustive_visit(Overload{table}, change) && (!narrowed || narrowed(change));
}

}  // namespace

bool FakePlatform::supports(const WindowChange& change) const {
  namespace c = window_change;
  using Table = Answer<true, c::SetTitle, c::SetVisible, c::SetMaximized, c::SetMinimized, c::SetFullscreen,
                       c::SetSimpleFullscreen, c::Focus, c::SetContentSize, c::SetOrigin, c::SetMinSize,
                       c::SetMaxSize, c::SetFlag, c::StartDrag, c::StartResizeDrag, c::RequestAttention,
                       c::SetCursorIcon, c::SetTheme, c::SetBackgroundColor, c::SetEffects, c::SetIcon,
                       c::SetBadgeCount, c::SetBadgeLabel, c::SetProgress, c::SetTitleBarStyle>;
  return allowed(change, Table{}, window_support);
}

bool FakePlatform::supports(const WebviewChange& change) const {
  namespace c = webview_change;
  using Table = Answer<true, c::Close, c::SetVisible, c::Focus, c::SetBounds, c::SetZoom,
                       c::SetBackgroundColor, c::SetAutoResize, c::MoveTo, c::ClearBrowsingData, c::Print>;
  return allowed(change, Table{}, webview_support);
}

bool FakePlatform::supports(const AppChange& change) const {
  namespace c = app_change;
  using Table = Answer<true, c::SetVisible, c::SetTheme, c::SetDockVisible, c::SetPointerPosition>;
  return allowed(change, Table{}, app_support);
}

// Applies the change without consulting `supports`, and tells the delegate nothing. A test that
// wants the core to hear of a resize or a theme uses `user_resizes` or `theme_becomes`.
void FakePlatform::change_window(WindowId window, const WindowChange& change) {
  FakeWindow& w = windows.at(window);
  w.changes.push_back(change);
  namespace c = window_change;
  exhaustive_visit(Overload{
                       [&](const c::SetTitle& v) { w.options.title = v.title; },
                       [&](const c::SetVisible& v) { w.state.visible = v.visible; },
                       [&](const c::SetMaximized& v) { w.state.maximized = v.maximized; },
                       [&](const c::SetMinimized& v) { w.state.minimized = v.minimized; },
                       [&](const c::SetFullscreen& v) { w.state.fullscreen = v.fullscreen; },
                       [&](const c::SetSimpleFullscreen& v) { w.state.fullscreen = v.fullscreen; },
                       [&](const c::Focus&) { w.state.focused = true; },
                       // Held between the minimum and the maximum, as a toolkit does.
                       [&](const c::SetContentSize& v) {
                         // Limits are applied only here: setting a minimum or maximum stores it
                         // and leaves the present size alone until the next content size change.
                         const LogicalSize size =
                             appkit::content_within(v.size, {w.options.min_size.value_or(LogicalSize{}),
                                                             w.options.max_size.value_or(LogicalSize{})});
                         // The outer frame grows by the same difference, which keeps the title
                         // bar's height, so this must come before the content is overwritten. From
                         // 800 x 600 to 1000 x 700, the outer height goes from 628 to 728.
                         w.frame.outer.width += size.width - w.frame.content.width;
                         w.frame.outer.height += size.height - w.frame.content.height;
                         w.frame.content.width = size.width;
                         w.frame.content.height = size.height;
                       },
                       [&](const c::SetOrigin& v) {
                         // The origin is that of the outer frame, and the content moves by the
                         // same distance, worked out while the old origin is still there. Moving
                         // from 100, 100 to 200, 50 takes the content from 100, 128 to 200, 78.
                         w.frame.content.x += v.origin.x - w.frame.outer.x;
                         w.frame.content.y += v.origin.y - w.frame.outer.y;
                         w.frame.outer.x = v.origin.x;
                         w.frame.outer.y = v.origin.y;
                       },
                       [&](const c::SetMinSize& v) { w.options.min_size = v.size; },
                       [&](const c::SetMaxSize& v) { w.options.max_size = v.size; },
                       [&](const c::SetFlag& v) {
                         switch (v.flag) {
                           case WindowFlag::Resizable:
                             w.state.resizable = v.on;
                             break;
                           case WindowFlag::Maximizable:
                             w.state.maximizable = v.on;
                             break;
                           case WindowFlag::Minimizable:
                             w.state.minimizable = v.on;
                             break;
                           case WindowFlag::Closable:
                             w.state.closable = v.on;
                             break;
                           case WindowFlag::Decorations:
                             w.state.decorated = v.on;
                             break;
                           case WindowFlag::AlwaysOnTop:
                             w.state.always_on_top = v.on;
                             break;
                           case WindowFlag::Enabled:
                             w.state.enabled = v.on;
                             break;
                           default:
                             break;  // only recorded: the window state has no field for it
                         }
                       },
                       [&](const c::SetTheme& v) {
                         // A change without a theme leaves the last one in place.
                         if (v.theme) w.theme = *v.theme;
                       },
                       // Only recorded: nothing the fake reports depends on them.
                       Ignore<c::StartDrag, c::StartResizeDrag, c::RequestAttention, c::SetCursorIcon,
                              c::SetBackgroundColor, c::SetEffects, c::SetIcon, c::SetBadgeCount,
                              c::SetBadgeLabel, c::SetProgress, c::SetTitleBarStyle>{},
                   },
                   change);
}

// Closing only marks the view: its entry and its record stay readable. Moving it to another window
// leaves its bounds as they were.
void FakePlatform::change_webview(WebviewId webview, const WebviewChange& change) {
  FakeWebview& v = webviews.at(webview);
  v.changes.push_back(change);
  namespace c = webview_change;
  exhaustive_visit(Overload{
                       [&](const c::Close&) { v.closed = true; },
                       [&](const c::SetBounds& b) { v.bounds = b.bounds; },
                       [&](const c::MoveTo& m) { v.window = m.window; },
                       // Only recorded.
                       Ignore<c::SetVisible, c::Focus, c::SetZoom, c::SetBackgroundColor, c::SetAutoResize,
                              c::ClearBrowsingData, c::Print>{},
                   },
                   change);
}

void FakePlatform::change_app(const AppChange& change) {
  app_changes.push_back(change);
  namespace c = app_change;
  exhaustive_visit(
      Overload{
          // Given top-down from the primary screen's top-left corner.
          [&](const c::SetPointerPosition& v) {
            LogicalPosition at = v.position;
            // `pointer` is kept in the desktop's own axis. Where y runs up, it is flipped at the
            // first screen's height: 100 from the top of a 900 high screen becomes 800. Without
            // screens the position stays as given.
            if (desktop_model.axis == YAxis::Up && !desktop_model.screens.empty())
              at.y = desktop_model.screens.front().frame.height - at.y;
            pointer = at;
          },
          // Only recorded.
          Ignore<c::SetVisible, c::SetTheme, c::SetDockVisible>{},
      },
      change);
}

void FakePlatform::remove_data_store(const DataStoreId& id, std::function<void(Status)> done) {
  auto it = std::find(data_stores.begin(), data_stores.end(), id);
  if (it == data_stores.end()) return done(err("the fake platform has no data store with that identifier"));
  // Erased before `done` is called, which happens within this call, so a callback that lists the
  // stores no longer finds this one.
  data_stores.erase(it);
  done(ok_status());
}

void FakePlatform::user_requests_close(WindowId window) {
  // If the core refuses, the window stays as it is.
  if (delegate_->window_close_requested(window)) close_natively(window);
}

void FakePlatform::user_focuses(WindowId window, bool focused) {
  // The state changes before the delegate hears of it, so a query from inside the callback gets
  // the new value. Other windows keep their focus flag: passing the focus on takes one call for
  // each window.
  windows.at(window).state.focused = focused;
  delegate_->window_focus_changed(window, focused);
}

void FakePlatform::system_moves(WindowId window, PhysicalPosition position) {
  // Only the report is made; the frame that `window_frame` returns does not move.
  delegate_->window_moved(window, position);
}

// The size is taken as given, without the window's minimum and maximum.
void FakePlatform::user_resizes(WindowId window, LogicalSize size) {
  auto& f = windows.at(window).frame;
  f.outer.width += size.width - f.content.width;
  f.outer.height += size.height - f.content.height;
  f.content.width = size.width;
  f.content.height = size.height;
  delegate_->window_resized(window, size);
}

void FakePlatform::theme_becomes(WindowId window, Theme theme) {
  windows.at(window).theme = theme;
  delegate_->window_theme_changed(window, theme);
}

void FakePlatform::scale_becomes(WindowId window, double scale) {
  auto& w = windows.at(window);
  w.scale = scale;
  // Sizes are logical, so a new scale leaves them alone and the unchanged content size is
  // reported.
  delegate_->window_scale_changed(window, scale, inner_size(window));
}

void FakePlatform::page_commits(WebviewId webview, const std::string& url) {
  delegate_->page_load(webview, LoadEvent::Committed, url);
}

// No load comes here by itself: even with `commits_loads` on, only the commit is reported, and a
// test finishes the page.
void FakePlatform::page_finishes(WebviewId webview, const std::string& url) {
  delegate_->page_load(webview, LoadEvent::Finished, url);
}

void FakePlatform::side_button(WebviewId webview, const SideButtonEvent& event) {
  delegate_->side_button(webview, event);
}

void FakePlatform::file_drag(WebviewId webview, const DragEvent& event) {
  delegate_->file_drag(webview, event);
}

void FakePlatform::system_terminates() { delegate_->will_terminate(); }

bool FakePlatform::system_reopens(bool has_visible_windows) { return delegate_->reopen(has_visible_windows); }

void FakePlatform::system_opens_urls(std::vector<std::string> urls) {
  delegate_->urls_opened(std::move(urls));
}

void FakePlatform::menu_item_chosen(std::uint64_t key) { delegate_->menu_item_activated(key); }

namespace {

// Every node under `nodes` (at any depth) for which `pick` holds.
template <class Nodes, class Pick, class Out>
void collect(Nodes& nodes, const Pick& pick, Out& out) {
  // A parent comes before its children. The pointers lead into the tree itself and hold only until
  // the list that contains the node changes.
  for (auto& n : nodes) {
    if (pick(n)) out.push_back(&n);
    collect(n.children, pick, out);
  }
}

// Every node of the bar and the context menu for which `pick` holds.
template <class Fake, class Pick>
auto shown_where(Fake& fake, const Pick& pick) {
  // The element type follows the constness of `fake`: read-only pointers for the const queries,
  // writable ones for the updates. The expression is never evaluated, so `popup` may be empty
  // here.
  std::vector<decltype(&fake.popup->menu)> out;
  if (fake.menu) collect(fake.menu->submenus, pick, out);
  if (fake.popup) {
    // The context menu's root is a node and can match, whereas the bar has none of its own and
    // only its submenus are searched.
    if (pick(fake.popup->menu)) out.push_back(&fake.popup->menu);
    collect(fake.popup->menu.children, pick, out);
  }
  return out;
}

}  // namespace

std::vector<const MenuNode*> FakePlatform::shown(std::uint64_t key) const {
  return shown_where(*this, [key](const MenuNode& n) { return n.key == key; });
}

const MenuNode* FakePlatform::shown_labelled(std::string_view label) const {
  auto found = shown_where(*this, [label](const MenuNode& n) { return n.label == label; });
  // The bar is searched first, so its entry wins over one with the same label in the context menu.
  return found.empty() ? nullptr : found.front();
}

void FakePlatform::update_menu_node(const MenuNode& node) {
  calls.push_back("update_menu_node");
  for (MenuNode* n : shown_where(*this, [&](const MenuNode& m) { return m.key == node.key; })) {
    // Children given in `node` are ignored: the present ones are set aside before the assignment
    // would replace them, then put back.
    auto children = std::move(n->children);
    *n = node;
    n->children = std::move(children);
    ++menu_entries_made;
  }
}

std::vector<std::vector<MenuNode>*> FakePlatform::shown_children(std::uint64_t key) {
  // A container never holds itself: changing one copy's children moves no other copy.
  std::vector<std::vector<MenuNode>*> out;
  // The bar is not a `MenuNode`, so its key has to be compared separately.
  if (menu && menu->key == key) out.push_back(&menu->submenus);
  for (MenuNode* n : shown_where(*this, [key](const MenuNode& m) { return m.key == key; }))
    out.push_back(&n->children);
  return out;
}

void FakePlatform::set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) {
  calls.push_back("set_menu_children");
  for (std::vector<MenuNode>* shown : shown_children(key)) {
    *shown = children;
    // Counted for each copy: three childless nodes set in a container shown in both the bar and
    // the context menu add 6.
    menu_entries_made += count_nodes(children);
  }
}

void FakePlatform::insert_menu_children(std::uint64_t key, std::size_t position,
                                        const std::vector<MenuNode>& nodes) {
  calls.push_back("insert_menu_children");
  for (std::vector<MenuNode>* shown : shown_children(key)) {
    // A position past the end appends: 10 in a list of three becomes 3.
    const std::size_t at = std::min(position, shown->size());
    shown->insert(shown->begin() + static_cast<std::ptrdiff_t>(at), nodes.begin(), nodes.end());
    menu_entries_made += count_nodes(nodes);
  }
}

void FakePlatform::remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) {
  calls.push_back("remove_menu_children");
  for (std::vector<MenuNode>* shown : shown_children(key)) {
    // Nothing lies there to remove, and the unsigned subtraction below would wrap around.
    if (position >= shown->size()) continue;
    // Limited to what is left, so a large count removes up to the end: position 3 and count 10 in
    // a list of five remove 2.
    const std::size_t n = std::min(count, shown->size() - position);
    const auto from = shown->begin() + static_cast<std::ptrdiff_t>(position);
    shown->erase(from, from + static_cast<std::ptrdiff_t>(n));
  }
}

void FakePlatform::popup_menu(WindowId window, const MenuNode& node, std::optional<LogicalPosition> at) {
  calls.push_back("popup_menu");
  // Replaces the previous context menu with a copy, which later changes by key then update in
  // place.
  popup = Popup{window, node, at};
  // The extra one is the root node, which `count_nodes` does not see.
  menu_entries_made += 1 + count_nodes(node.children);
}

void FakePlatform::register_system_menu(SystemMenu role, std::uint64_t submenu_key) {
  calls.push_back("register_system_menu");
  system_menus.emplace_back(role, submenu_key);
}

void FakePlatform::show_about_panel(const AboutPanel& panel) {
  calls.push_back("show_about_panel");
  about_panels.push_back(panel);
}

namespace {
// Shares the slot with the test, so the core can keep the responder and answer long after
// `request` has returned. A second answer would replace the first.
class StoringResponder final : public SchemeResponder {
 public:
  explicit StoringResponder(std::shared_ptr<std::optional<SchemeResponse>> slot) : slot_(std::move(slot)) {}
  void respond(SchemeResponse response) override { *slot_ = std::move(response); }
  // Recorded as status 0, the way a page sees a network error.
  void fail() override { *slot_ = SchemeResponse{.status = 0}; }

 private:
  std::shared_ptr<std::optional<SchemeResponse>> slot_;
};
}  // namespace

std::shared_ptr<std::optional<SchemeResponse>> FakePlatform::request(WebviewId webview,
                                                                     SchemeRequest request) {
  auto slot = std::make_shared<std::optional<SchemeResponse>>();
  delegate_->scheme_request(webview, std::move(request), std::make_unique<StoringResponder>(slot));
  // Already filled if the core answered during the call, otherwise empty until it does.
  return slot;
}

void FakePlatform::post_message(WebviewId webview, const PostingDocument& poster, std::string text) {
  delegate_->script_message(webview, poster, text);
}

void FakePlatform::post_message(WebviewId webview, std::string_view url, std::string text) {
  post_message(webview, main_frame_document(url), std::move(text));
}

}  // namespace morvel::platform
