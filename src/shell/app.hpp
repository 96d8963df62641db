#pragma once
// The running application: the shell core. It owns the application context,
// the platform, the window and web-view tables and the lifecycle (launch,
// close requests, exit, and how a page that cannot be shown recovers), and it
// answers the platform's callbacks (it is the platform delegate). Its other
// jobs have types of their own that it holds: the way to the main thread
// (MainThread), script delivery (ScriptDelivery), the menus (MenuHost), the
// callbacks the bridge and the families install (Hooks), the resource tables
// and the task pool.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.hpp"
#include "shell/events.hpp"
#include "shell/hooks.hpp"
#include "shell/main_thread.hpp"
#include "shell/menu.hpp"
#include "shell/menu_host.hpp"
#include "shell/page_recovery.hpp"
#include "shell/page_rights.hpp"
#include "shell/platform/platform.hpp"
#include "shell/resources.hpp"
#include "shell/script_delivery.hpp"
#include "shell/single_instance.hpp"
#include "shell/task_pool.hpp"
#include "util/folder_lock.hpp"
#include "util/result.hpp"

namespace morvel::shell {

class Window {
 public:
  Window(std::string label, platform::WindowId native) : label(std::move(label)), native(native) {}
  const std::string label;
  const platform::WindowId native;
  ResourceTable resources;

  // Main thread only: what was last reported, so only real changes are emitted.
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
  // ends (any thread): a new document commits in its place, its content
  // process ends, or the web view closes. What is kept or sent for one page
  // carries its serial and goes nowhere once the page has ended.
  [[nodiscard]] std::uint64_t page() const { return scripts.page(); }
  // Its scripts on their way to the page (App::scripts() delivers them).
  ScriptQueue scripts;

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
  mutable std::mutex mutex_;
  std::string window_label_;
};
using WindowPtr = std::shared_ptr<Window>;
using WebviewPtr = std::shared_ptr<Webview>;

class App;
using SetupHook = std::function<Status(App&)>;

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
  // One process per user (shell/single_instance.cpp), asked once, before
  // `run`: registers the process with the system as the user's instance of
  // the application. When another already runs, the launch is handed over to
  // it and does not run (status 0; kNotStartedStatus when that process did
  // not take it). Otherwise the process takes the lock of its data folder
  // (the platform's user data folder, then the identifier) and keeps it for
  // its life; when another process holds it, the launch does not run either
  // (kNotStartedStatus). A folder that cannot be locked at all is said, and the
  // launch runs.
  [[nodiscard]] LaunchDecision claim_instance();
  // Runs the event loop until the exit request stops it, then sends the exit
  // event and releases every resource table.
  Status run();
  // Sends the exit event and releases every resource table; once.
  void finish();

  [[nodiscard]] const context::AppContext& context() const { return context_; }
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] platform::Platform& platform() { return *platform_; }
  [[nodiscard]] Hooks& hooks() { return hooks_; }
  [[nodiscard]] MainThread& main_thread() { return main_thread_; }
  [[nodiscard]] ScriptDelivery& scripts() { return scripts_; }
  [[nodiscard]] MenuHost& menus() { return menus_; }
  [[nodiscard]] TaskPool& tasks() { return *tasks_; }
  [[nodiscard]] ResourceTable& resources() { return resources_; }

  // The application is ending: the exit was requested or the loop has ended.
  [[nodiscard]] bool ending() const { return exit_requested_.load() || finished_.load(); }

  // Tables (any thread).
  [[nodiscard]] WindowPtr window(std::string_view label) const;
  [[nodiscard]] WindowPtr window_of(platform::WindowId native) const;
  [[nodiscard]] std::vector<WindowPtr> windows() const;
  [[nodiscard]] WebviewPtr webview(std::string_view label) const;
  [[nodiscard]] WebviewPtr webview_of(platform::WebviewId native) const;
  [[nodiscard]] std::vector<WebviewPtr> webviews() const;
  // Whether this web view is still open (not replaced by another of its label).
  [[nodiscard]] bool is_open(const WebviewPtr& view) const;

  // Opens a window and its web view from a record (main thread).
  Result<WindowPtr> open_window(const context::WindowRecord& record);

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
  // Page recovery (shell/page_recovery.cpp).
  void content_process_ended(platform::WebviewId, platform::ContentEnd reason) override;
  bool load_failed(platform::WebviewId, const platform::LoadFailure& failure) override;
  void network_available() override;
  // What a page may use (shell/page_rights.cpp).
  bool media_capture_requested(platform::WebviewId, const platform::RequestingDocument& requester) override;
  bool file_chooser_requested(platform::WebviewId, const platform::RequestingDocument& requester) override;
  bool credentials_requested(platform::WebviewId, const platform::CredentialChallenge& challenge) override;
  bool navigation_requested(platform::WebviewId, const platform::Navigation& navigation) override;

 private:
  // Creates every configured window whose create flag is set, then calls the
  // setup hook. The failure text, if any.
  Status ready();
  // Hands a window, web-view or drag event to its listeners (Hooks::event).
  void emit_event(ShellEvent event);
  void forget_window(const WindowPtr& window);
  // The page of `view` has ended (ScriptDelivery moved its serial on): what
  // was kept for it goes, its resources here and whatever the bridge keeps
  // (Hooks::page_gone).
  void page_ended(const WebviewPtr& view);

  // Page recovery (shell/page_recovery.cpp).
  // A document committed: one of the shell's own pages that was asked for
  // (its retries start), or a page of the web view's own (whatever of the
  // shell's stood in for it goes).
  void page_committed(const WebviewPtr& view, const std::string& url);
  // Shows one of the shell's own pages in place of `url` (main thread).
  void show_own_page(const WebviewPtr& view, Webview::Showing showing, const std::string& url,
                     const std::string& detail);
  // Tries the failed page again after the back-off's next wait.
  void schedule_retry(const WebviewPtr& view);
  void retry_now(const WebviewPtr& view);
  void cancel_retry(Webview& view);

  // What the shell knows of the web view's main frame (shell/page_rights.cpp).
  [[nodiscard]] MainFrame main_frame(const Webview& view) const;

  // Members are destroyed in the reverse of this order. The task pool comes
  // last, so it goes first: commands still running use the tables, the
  // menus, the hooks and the platform, which all outlive it. The destructor
  // also drains and joins it explicitly before anything else, and whatever
  // the hooks call into (the bridge) must outlive the App. The data folder's
  // lock comes first, so it goes last: nothing that writes the store outlives it.
  util::FolderLock instance_lock_;
  context::AppContext context_;
  std::unique_ptr<platform::Platform> platform_;
  std::string invoke_key_;
  SetupHook setup_;
  PageRights rights_;
  Hooks hooks_;
  MainThread main_thread_;
  ScriptDelivery scripts_;
  MenuHost menus_;
  ResourceTable resources_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, WindowPtr, std::less<>> windows_;
  mutable std::mutex webviews_mutex_;
  std::map<std::string, WebviewPtr, std::less<>> webviews_;

  std::atomic<bool> exit_requested_{false};
  std::atomic<bool> finished_{false};

  std::unique_ptr<TaskPool> tasks_;  // last: see above
};

}  // namespace morvel::shell
