#pragma once
// An in-process, deterministic platform for unit tests. It records what the
// core asks of it and lets a test play the user and the system ("user clicks
// close", "theme becomes dark", "side button 3 pressed").
//
// `run` calls `launched()`, then runs posted tasks in order until `stop`.
// Tests act inside the loop by posting closures, or from `on_launched`.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::platform {

class FakePlatform final : public Platform {
 public:
  struct FakeWindow {
    WindowSpec options;
    bool alive = true;
    bool focused = false;
    LogicalSize inner;
    double scale = 1.0;
    Theme theme = Theme::Light;
  };
  struct FakeWebview {
    WindowId window{};
    WebviewSpec options;
    std::vector<std::string> scripts;  // evaluated, in order
  };

  // Test seams: failures a real toolkit could report.
  bool fail_create_window = false;
  bool fail_create_webview = false;
  // Runs right after `launched()` returns, inside the loop.
  std::function<void(FakePlatform&)> on_launched;

  // Platform.
  Status run(PlatformDelegate& delegate) override;
  void stop() override;
  bool post(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override;
  void set_activation_policy_regular() override { calls.push_back("set_activation_policy_regular"); }
  void activate_ignoring_other_apps() override { calls.push_back("activate_ignoring_other_apps"); }
  void set_application_menu(const MenuSnapshot* menu) override;
  void perform_action(StandardAction action) override;
  Result<WindowId> create_window(const WindowSpec& options) override;
  void destroy_window(WindowId window) override;
  [[nodiscard]] std::string window_title(WindowId window) const override;
  [[nodiscard]] LogicalSize inner_size(WindowId window) const override;
  [[nodiscard]] double scale_factor(WindowId window) const override;
  [[nodiscard]] Theme theme(WindowId window) const override;
  [[nodiscard]] bool is_focused(WindowId window) const override;
  void register_schemes(std::span<const std::string> schemes) override;
  Result<WebviewId> create_webview(WindowId window, const WebviewSpec& options) override;
  void evaluate_script(WebviewId webview, std::string script) override;
  [[nodiscard]] std::filesystem::path user_data_dir() const override { return "/fake/data"; }
  void update_menu_node(const MenuNode& node) override;
  void set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) override;
  void popup_menu(WindowId window, const MenuNode& menu, std::optional<LogicalPosition> at) override;
  void register_system_menu(SystemMenu role, std::uint64_t submenu_key) override;
  void show_about_panel(const AboutPanel& panel) override;

  // The user and the system (call on the loop's thread, e.g. inside a post).
  void user_requests_close(WindowId window);
  void user_focuses(WindowId window, bool focused);
  void system_moves(WindowId window, PhysicalPosition position);
  void user_resizes(WindowId window, LogicalSize size);
  void theme_becomes(WindowId window, Theme theme);
  void scale_becomes(WindowId window, double scale);
  void page_commits(WebviewId webview, const std::string& url = "morvel://localhost/");
  void page_finishes(WebviewId webview, const std::string& url = "morvel://localhost/");
  void side_button(WebviewId webview, const SideButtonEvent& event);
  void file_drag(WebviewId webview, const DragEvent& event);
  void system_terminates();
  // The user chooses the entry of that key (MenuNode::key).
  void menu_item_chosen(std::uint64_t key);
  // A scheme request; the response is stored when the core answers.
  std::shared_ptr<std::optional<SchemeResponse>> request(WebviewId webview, SchemeRequest request);
  void post_message(WebviewId webview, std::string frame_url, std::string text);

  // What the core did.
  std::vector<std::string> calls;  // coarse log of platform calls, in order
  std::map<WindowId, FakeWindow> windows;
  std::map<WebviewId, FakeWebview> webviews;
  std::vector<std::string> schemes;
  std::optional<MenuSnapshot> menu;  // the installed menu bar, kept up to date by the changes in place
  std::vector<StandardAction> actions;
  struct Popup {
    WindowId window{};
    MenuNode menu;  // kept up to date by the changes in place
    std::optional<LogicalPosition> at;
  };
  std::optional<Popup> popup;  // the open context menu
  std::vector<std::pair<SystemMenu, std::uint64_t>> system_menus;
  std::vector<AboutPanel> about_panels;
  // Every shown node of that key (in the bar and the context menu).
  [[nodiscard]] std::vector<const MenuNode*> shown(std::uint64_t key) const;
  // The first shown node with that label.
  [[nodiscard]] const MenuNode* shown_labelled(std::string_view label) const;

  [[nodiscard]] PlatformDelegate& delegate() { return *delegate_; }

 private:
  PlatformDelegate* delegate_ = nullptr;
  std::thread::id loop_thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  bool stopping_ = false;
  std::uint64_t next_id_ = 1;
};

}  // namespace morvel::platform
