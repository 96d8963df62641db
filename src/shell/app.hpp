#pragma once
// The running application: the shell core. It owns the application context,
// the platform, the window and web-view tables, the application menu, the
// resource tables and the task pool, and it answers the platform's callbacks
// (it is the platform delegate). The bridge reaches it through `Hooks`.
#include <atomic>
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
#include "shell/platform/platform.hpp"
#include "shell/resources.hpp"
#include "shell/task_pool.hpp"
#include "util/result.hpp"

namespace morvel::shell {

inline constexpr std::string_view kEventLoopClosed = "runtime error: the event loop has been closed";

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
};

class Webview {
 public:
  Webview(std::string label, std::string window_label, platform::WebviewId native)
      : label(std::move(label)), window_label(std::move(window_label)), native(native) {}
  const std::string label;
  const std::string window_label;
  const platform::WebviewId native;
  ResourceTable resources;

  // Main thread only. Scripts handed over before the first page committed run
  // after that commit, in order.
  bool committed = false;
  bool loading = false;
  std::vector<std::string> pending_scripts;
};
using WindowPtr = std::shared_ptr<Window>;
using WebviewPtr = std::shared_ptr<Webview>;

class App;
using SetupHook = std::function<Status(App&)>;

// Installed by the bridge; every member is optional.
struct Hooks {
  // A request to the bridge scheme.
  std::function<void(const WebviewPtr&, platform::SchemeRequest, platform::SchemeResponderPtr)> bridge_request;
  // A text posted to the message handler, with the posting frame's address.
  std::function<void(const WebviewPtr&, std::string frame_url, std::string text)> script_message;
  // Window, web-view and drag events.
  std::function<void(const ShellEvent&)> event;
  // Whether a page holds this window's close request.
  std::function<bool(std::string_view window_label)> close_held;
  // Scripts placed into every page of a new web view, at document start.
  std::function<std::vector<platform::UserScript>(const context::WindowRecord&, std::string_view webview_label)>
      init_scripts;
  // The final exit event, before resources are released.
  std::function<void()> exit;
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
  // there. Fails with "runtime error: the event loop has been closed" when the
  // loop no longer runs.
  template <class F>
  auto run_on_main(F&& f) -> Result<std::invoke_result_t<F&>>;
  // Posts `f` to the main thread; false when the loop no longer runs.
  bool post(std::function<void()> f) { return platform_->post(std::move(f)); }

  // Tables (any thread).
  [[nodiscard]] WindowPtr window(std::string_view label) const;
  [[nodiscard]] WindowPtr window_of(platform::WindowId native) const;
  [[nodiscard]] std::vector<WindowPtr> windows() const;
  [[nodiscard]] WebviewPtr webview(std::string_view label) const;
  [[nodiscard]] WebviewPtr webview_of(platform::WebviewId native) const;
  [[nodiscard]] std::vector<WebviewPtr> webviews() const;

  // Hands a script to a web view, from any thread. Scripts given before the
  // first page commits run right after it, in order.
  Status evaluate_script(std::string_view webview_label, std::string script);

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

  // PlatformDelegate.
  void launched() override;
  void will_terminate() override;
  bool reopen(bool has_visible_windows) override;
  void window_close_requested(platform::WindowId) override;
  void window_destroyed(platform::WindowId) override;
  void window_focus_changed(platform::WindowId, bool focused) override;
  void window_moved(platform::WindowId, platform::PhysicalPosition) override;
  void window_resized(platform::WindowId, platform::LogicalSize) override;
  void window_theme_changed(platform::WindowId, platform::Theme) override;
  void window_scale_changed(platform::WindowId, double scale, platform::LogicalSize) override;
  void menu_item_activated(std::uint64_t key) override;
  void scheme_request(platform::WebviewId, platform::SchemeRequest, platform::SchemeResponderPtr) override;
  void script_message(platform::WebviewId, std::string frame_url, std::string text) override;
  void page_load(platform::WebviewId, platform::LoadEvent, const std::string& url) override;
  void side_button(platform::WebviewId, const platform::SideButtonEvent&) override;
  void file_drag(platform::WebviewId, const platform::DragEvent&) override;

  // Choices of page items (normal, check, icon) go here with the item's
  // identifier, after a check item toggled its mark (the menu family listens).
  std::function<void(const std::string& id)> on_menu_item;

 private:
  // Creates every configured window whose create flag is set, then calls the
  // setup hook. The failure text, if any.
  Status ready();
  void raise(ShellEvent event);
  void forget_window(const WindowPtr& window);

  context::AppContext context_;
  std::unique_ptr<platform::Platform> platform_;
  std::string invoke_key_;
  SetupHook setup_;
  Hooks hooks_;
  std::unique_ptr<TaskPool> tasks_;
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
  bool exit_requested_ = false;
  std::atomic<bool> finished_{false};
};

template <class F>
auto App::run_on_main(F&& f) -> Result<std::invoke_result_t<F&>> {
  using R = std::invoke_result_t<F&>;
  static_assert(!std::is_void_v<R>, "return a value (Unit for none)");
  if (on_main_thread()) return f();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  // A task that the loop drops without running destroys the promise, which
  // the waiting side sees as a broken promise.
  bool posted = post([promise, &f]() mutable { promise->set_value(f()); });
  if (!posted) return err(std::string(kEventLoopClosed));
  try {
    return future.get();
  } catch (const std::future_error&) {
    return err(std::string(kEventLoopClosed));
  }
}

}  // namespace morvel::shell
