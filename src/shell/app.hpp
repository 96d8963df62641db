#pragma once
// The running application: the shell core. It owns the application context,
// the platform, the window and web-view tables, the application menu, the
// resource tables and the task pool, and it answers the platform's callbacks
// (it is the platform delegate). The bridge reaches it through `Hooks`.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "context/app_context.hpp"
#include "shell/events.hpp"
#include "shell/menu.hpp"
#include "shell/page_recovery.hpp"
#include "shell/page_scripts.hpp"
#include "shell/platform/platform.hpp"
#include "shell/resources.hpp"
#include "shell/task_pool.hpp"
#include "util/result.hpp"

namespace morvel::shell {

// What a command that needs the main thread answers when it cannot get there.
inline constexpr std::string_view kEventLoopClosed = "runtime error: the event loop has been closed";
inline constexpr std::string_view kFailedToReceive = "runtime error: failed to receive message from webview";
inline constexpr std::string_view kFailedToSend = "runtime error: failed to send message to the webview";

class Window {
 public:
  Window(std::string label, platform::WindowId native) : label(std::move(label)), native(native) {}
  const std::string label;
  const platform::WindowId native;
  ResourceTable resources;

  // Main thread only: what was last reported, so only real changes are raised.
  std::optional<platform::Theme> theme;
  double scale_factor = 1.0;
  std::optional<platform::PhysicalPosition> position;
  // The window's own menu, as a page recorded it (nothing shows it on macOS).
  std::shared_ptr<Menu> menu;
  // Main thread only: its close was allowed; it goes away with its pages.
  bool closing = false;
};

class Webview {
 public:
  Webview(std::string label, std::string window_label, platform::WebviewId native)
      : label(std::move(label)), native(native), window_label_(std::move(window_label)) {}
  const std::string label;
  const platform::WebviewId native;
  // The label of the window that holds it (any thread); it changes only when
  // the web view is moved into another window.
  [[nodiscard]] std::string window_label() const {
    std::lock_guard lock(mutex_);
    return window_label_;
  }
  void set_window_label(std::string label) {
    std::lock_guard lock(mutex_);
    window_label_ = std::move(label);
  }
  ResourceTable resources;

  // The page the web view shows, as a serial that changes whenever that page
  // is gone (any thread): an answer or a message for one page carries its
  // serial and goes nowhere once the page is gone.
  [[nodiscard]] std::uint64_t page() const { return page_.load(); }

  // Main thread only. Scripts handed over before the first page committed run
  // after that commit, in order.
  bool committed = false;
  bool loading = false;
  std::vector<PageScript> pending_scripts;
  // Main thread only. The first script of a main-loop turn goes to the engine
  // at once; those that follow in the same turn wait here and go together at
  // the turn's end (see App::send_script).
  bool script_turn_open = false;
  std::vector<PageScript> turn_scripts;
  std::size_t turn_bytes = 0;

  // Main thread only: what the web view shows, and how it recovers when the
  // page cannot be shown (App::content_process_ended, App::load_failed).
  enum class Showing : std::uint8_t {
    Page,       // a page of its own (or one loading)
    Offline,    // the shell's offline page, retrying with a back-off
    NotSecure,  // the shell's not-secure page
    Crashed,    // the shell's page for a page whose process kept ending
  };
  Showing showing = Showing::Page;
  std::string opened_url;         // the address it was opened on
  std::string page_url;           // the main frame's last committed page (not the shell's own)
  std::string failed_url;         // the page the shell's own page stands for
  bool own_page_pending = false;  // the shell's page was asked for and has not committed
  ReloadBudget reloads;
  RetryBackoff backoff;
  std::optional<platform::TimerId> retry;

 private:
  friend class App;
  std::atomic<std::uint64_t> page_{0};
  mutable std::mutex mutex_;
  std::string window_label_;
};
using WindowPtr = std::shared_ptr<Window>;
using WebviewPtr = std::shared_ptr<Webview>;

class App;
using SetupHook = std::function<Status(App&)>;

// Installed by the bridge; every member is optional.
struct Hooks {
  // A request to the bridge scheme.
  std::function<void(const WebviewPtr&, platform::SchemeRequest, platform::SchemeResponderPtr)> bridge_request;
  // A text posted to the message handler by the web view's page, with the
  // page's address as the posting document's origin gives it
  // (platform::page_address_of).
  // The text is borrowed for the call.
  std::function<void(const WebviewPtr&, std::string page_address, std::string_view text)> script_message;
  // Window, web-view and drag events.
  std::function<void(const ShellEvent&)> event;
  // Whether a page holds this window's close request.
  std::function<bool(std::string_view window_label)> close_held;
  // Scripts placed into every page of a new web view, at document start.
  std::function<std::vector<platform::UserScript>(const context::WindowRecord&, std::string_view webview_label)>
      init_scripts;
  // The final exit event, before resources are released.
  std::function<void()> exit;
  // The page of a web view is gone: its content process ended, or the web view
  // was closed (main thread). Whatever is kept for that page (calls in flight,
  // held requests, parked data, listeners) is dropped. Listeners chain: each
  // installer calls the one installed before it.
  std::function<void(const WebviewPtr&)> page_gone;
  // One script that runs the callbacks of [identifier, value] pairs handed to
  // evaluate_callback, in order.
  std::function<std::string(const std::vector<std::string>& pairs)> callbacks_script;
};

// A unit registered while the shell is built (the bridge, then each command
// family in order).
struct Plugin {
  std::string name;
  std::function<Status(App&)> init;
};

class App final : public platform::PlatformDelegate {
 public:
  App(context::AppContext context, std::unique_ptr<platform::Platform> platform, std::string invoke_key,
      SetupHook setup);
  ~App() override;

  // Building: installs the standard menu as a placeholder, then runs every
  // plugin's init in order. The first failure is returned.
  Status build(const std::vector<Plugin>& plugins);
  // Runs the event loop until the exit request stops it, then sends the exit
  // event and releases every resource table.
  Status run();
  // Sends the exit event and releases every resource table; once.
  void finish();

  [[nodiscard]] const context::AppContext& context() const { return context_; }
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] platform::Platform& platform() { return *platform_; }
  [[nodiscard]] Hooks& hooks() { return hooks_; }
  [[nodiscard]] TaskPool& tasks() { return *tasks_; }
  [[nodiscard]] ResourceTable& resources() { return resources_; }
  [[nodiscard]] bool on_main_thread() const { return platform_->on_main_thread(); }

  // Runs `f` on the main thread and waits for its result; at once when called
  // there. Fails, without running `f`, with the text of `unposted()` when the
  // loop refuses the task, and with "runtime error: failed to receive message
  // from webview" when the loop drops it unrun or has not started it within
  // `main_thread_wait()`. A task that has started is waited for, so `f` may
  // refer to the caller's locals.
  template <class F>
  auto run_on_main(F&& f) -> Result<std::invoke_result_t<F&>>;
  // Posts `f` to the main thread; false when the loop no longer runs.
  bool post(std::function<void()> f) { return platform_->post(std::move(f)); }
  // The same with the page-visible failure: see `unposted()`.
  [[nodiscard]] Status post_to_main(std::function<void()> f);
  // Why the loop refused a task: "the event loop has been closed" once the
  // application is ending, "failed to send message to the webview" before.
  [[nodiscard]] Error unposted() const;
  // The application is ending: the exit was requested or the loop has ended.
  [[nodiscard]] bool ending() const { return exit_requested_.load() || finished_.load(); }
  [[nodiscard]] std::chrono::milliseconds main_thread_wait() const { return main_thread_wait_.load(); }
  void set_main_thread_wait(std::chrono::milliseconds wait) { main_thread_wait_ = wait; }

  // Tables (any thread).
  [[nodiscard]] WindowPtr window(std::string_view label) const;
  [[nodiscard]] WindowPtr window_of(platform::WindowId native) const;
  [[nodiscard]] std::vector<WindowPtr> windows() const;
  [[nodiscard]] WebviewPtr webview(std::string_view label) const;
  [[nodiscard]] WebviewPtr webview_of(platform::WebviewId native) const;
  [[nodiscard]] std::vector<WebviewPtr> webviews() const;

  // Hands a script to a web view, from any thread. Scripts given before the
  // first page commits run right after it, in order. A web view that has
  // been closed gets nothing, even when a new one has taken its label.
  Status evaluate_script(const WebviewPtr& view, std::string script);
  // The same for the open web view of that label.
  Status evaluate_script(std::string_view webview_label, std::string script);
  // Runs a callback of the page with a value: `pair` is the JSON array text
  // [identifier, value expression]. The pairs of one main-loop turn reach the
  // page as one script (the callbacks_script hook makes it).
  Status evaluate_callback(const WebviewPtr& view, std::string pair);
  // The same for one page of the web view (Webview::page()): nothing reaches a
  // page that replaced it.
  Status evaluate_callback(const WebviewPtr& view, std::string pair, std::uint64_t page);
  Status evaluate_script(const WebviewPtr& view, std::string script, std::uint64_t page);
  // Whether this web view is still open (not replaced by another of its label).
  [[nodiscard]] bool is_open(const WebviewPtr& view) const;

  // Opens a window and its web view from a record (main thread).
  Result<WindowPtr> open_window(const context::WindowRecord& record);

  // Menus (main thread).
  // Installs `menu` as the application menu; returns the previous one.
  std::shared_ptr<Menu> set_app_menu(std::shared_ptr<Menu> menu);
  [[nodiscard]] std::shared_ptr<Menu> app_menu() const { return app_menu_; }
  // Re-renders the installed menu after a change of the model.
  void refresh_app_menu();

  // Page menus (main thread). After a change of the model, what is shown of it
  // (the installed bar, the open context menu) changes in place.
  void menu_item_changed(const MenuObject& object);
  void menu_items_changed(const MenuContainer& container);
  // Shows `menu` as a context menu over the window (see Platform::popup_menu).
  void popup_menu(platform::WindowId window, std::shared_ptr<MenuContainer> menu,
                  std::optional<platform::LogicalPosition> at);
  // Registers `submenu` as the system's windows or help menu if the installed
  // bar shows it; whether it did.
  bool register_system_menu(platform::SystemMenu role, const Submenu& submenu);
  // Whether the installed bar or the open context menu shows `object`.
  [[nodiscard]] bool menu_shown(const MenuObject& object) const;
  // The application's name and the About record of the standard menu.
  [[nodiscard]] std::string app_name() const;
  [[nodiscard]] AboutRecord default_about() const;

  // Raises the exit request; the loop stops unless something cancels it.
  void request_exit();

  // Window and web-view actions that keep the tables right (main thread).
  // The close request as the user's close button makes it: unless a page
  // holds it, the window is then destroyed.
  void request_close(const WindowPtr& window) {
    if (window_close_requested(window->native)) platform_->destroy_window(window->native);
  }
  // Adds a web view, made from `record` (its label, address, bounds and web
  // view settings), to an open window.
  Result<WebviewPtr> open_webview(const WindowPtr& window, const context::WindowRecord& record);
  // Destroys a web view and forgets it.
  void close_webview(const WebviewPtr& webview);
  // Moves a web view into another open window.
  void move_webview(const WebviewPtr& webview, const WindowPtr& window);

  // PlatformDelegate.
  void launched() override;
  void will_terminate() override;
  bool reopen(bool has_visible_windows) override;
  bool window_close_requested(platform::WindowId) override;
  void window_destroyed(platform::WindowId) override;
  void window_focus_changed(platform::WindowId, bool focused) override;
  void window_moved(platform::WindowId, platform::PhysicalPosition) override;
  void window_resized(platform::WindowId, platform::LogicalSize) override;
  void window_theme_changed(platform::WindowId, platform::Theme) override;
  void window_scale_changed(platform::WindowId, double scale, platform::LogicalSize) override;
  void menu_item_activated(std::uint64_t key) override;
  void scheme_request(platform::WebviewId, platform::SchemeRequest, platform::SchemeResponderPtr) override;
  void script_message(platform::WebviewId, const platform::PostingDocument& poster,
                      std::string_view text) override;
  void page_load(platform::WebviewId, platform::LoadEvent, const std::string& url) override;
  void side_button(platform::WebviewId, const platform::SideButtonEvent&) override;
  void file_drag(platform::WebviewId, const platform::DragEvent&) override;
  void urls_opened(std::vector<std::string> urls) override;
  void content_process_ended(platform::WebviewId, platform::ContentEnd reason) override;
  bool load_failed(platform::WebviewId, const platform::LoadFailure& failure) override;
  void network_available() override;

  // Choices of page items (normal, check, icon) go here with the item's
  // identifier, after a check item toggled its mark (the menu family listens).
  std::function<void(const std::string& id)> on_menu_item;
  // URLs the system handed to the application. Nothing in this application
  // listens: they are reported and nothing is opened.
  std::function<void(const std::vector<std::string>& urls)> on_urls_opened;

 private:
  // Creates every configured window whose create flag is set, then calls the
  // setup hook. The failure text, if any.
  Status ready();
  void raise(ShellEvent event);
  void forget_window(const WindowPtr& window);
  // The page of `view` is gone: what was kept for it goes (see Hooks::page_gone).
  void page_gone(const WebviewPtr& view);
  // Shows one of the shell's own pages in place of `url` (main thread).
  void show_own_page(const WebviewPtr& view, Webview::Showing showing, const std::string& url,
                     const std::string& detail);
  // Tries the failed page again after the back-off's next wait.
  void schedule_retry(const WebviewPtr& view);
  void retry_now(const WebviewPtr& view);
  void cancel_retry(Webview& view);
  Status evaluate(const WebviewPtr& view, PageScript script);
  // Hands a script to the engine, in order with every other script of the
  // web view (main thread).
  void send_script(const WebviewPtr& view, PageScript script);
  void end_script_turn(const WebviewPtr& view);
  void send_turn_scripts(Webview& view);
  // The text of scripts that go to the engine as one evaluation.
  std::string evaluation_text(std::vector<PageScript> scripts) const;

  // Members are destroyed in the reverse of this order. The task pool comes
  // last, so it goes first: commands still running use the tables, the
  // menus, the hooks and the platform, which all outlive it. The destructor
  // also drains and joins it explicitly before anything else, and whatever
  // the hooks call into (the bridge) must outlive the App.
  context::AppContext context_;
  std::unique_ptr<platform::Platform> platform_;
  std::string invoke_key_;
  SetupHook setup_;
  Hooks hooks_;
  ResourceTable resources_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, WindowPtr, std::less<>> windows_;
  mutable std::mutex webviews_mutex_;
  std::map<std::string, WebviewPtr, std::less<>> webviews_;

  // Main thread only.
  std::shared_ptr<Menu> app_menu_;
  std::shared_ptr<MenuContainer> context_menu_;  // the last one shown
  std::vector<std::shared_ptr<Menu>> known_menus_;
  bool menu_on_system_ = false;  // the installed menu has been handed to the system
  std::atomic<bool> exit_requested_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::chrono::milliseconds> main_thread_wait_{std::chrono::seconds(10)};

  std::unique_ptr<TaskPool> tasks_;  // last: see above
};

template <class F>
auto App::run_on_main(F&& f) -> Result<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "return a value (Unit for none)");
  if (on_main_thread()) return f();
  enum class Stage : std::uint8_t { Queued, Running, Done, Dropped, Abandoned };
  struct Call {
    std::mutex mutex;
    std::condition_variable changed;
    Stage stage = Stage::Queued;
    std::optional<R> value;
  };
  // Destroyed with the last copy of the task: a task the loop drops unrun
  // marks the call dropped.
  struct Ticket {
    std::shared_ptr<Call> call;
    ~Ticket() {
      if (!call) return;
      std::lock_guard lock(call->mutex);
      if (call->stage != Stage::Queued) return;
      call->stage = Stage::Dropped;
      call->changed.notify_all();
    }
  };
  auto call = std::make_shared<Call>();
  auto ticket = std::make_shared<Ticket>();
  ticket->call = call;
  auto* fn = &f;
  bool posted = post([ticket, fn] {
    Call& c = *ticket->call;
    {
      std::lock_guard lock(c.mutex);
      if (c.stage != Stage::Queued) return;  // the caller gave up waiting
      c.stage = Stage::Running;
    }
    R r = (*fn)();
    std::lock_guard lock(c.mutex);
    c.value.emplace(std::move(r));
    c.stage = Stage::Done;
    c.changed.notify_all();
  });
  ticket.reset();
  if (!posted) return unposted();
  std::unique_lock lock(call->mutex);
  auto settled = [&] { return call->stage == Stage::Done || call->stage == Stage::Dropped; };
  if (!call->changed.wait_for(lock, main_thread_wait(), settled)) {
    if (call->stage == Stage::Queued) {
      call->stage = Stage::Abandoned;
      return err(std::string(kFailedToReceive));
    }
    call->changed.wait(lock, settled);  // running: it ends
  }
  if (call->stage == Stage::Dropped) return err(std::string(kFailedToReceive));
  return std::move(*call->value);
}

}  // namespace morvel::shell
