#pragma once
// An in-process, deterministic platform for unit tests. It records what the
// core asks of it and lets a test play the user and the system ("user clicks
// close", "theme becomes dark", "side button 3 pressed").
//
// `run` calls `launched()`, then runs posted tasks in order until `stop`.
// Tests act inside the loop by posting closures, or from `on_launched`.
// Like every backend it queues tasks on the shared main queue (tasks posted
// before `run` wait for launch; nothing runs after `stop`), and reports a
// window's destruction on a later turn of the loop than the call that closed
// it. It carries out every window, web view and app change by recording it
// (and updating the state its queries report where it has any).
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/platform/main_queue.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::platform {

class FakePlatform final : public Platform {
 public:
  struct FakeWindow {
    WindowSpec options;
    bool alive = true;
    double scale = 1.0;
    Theme theme = Theme::Light;
    WindowFrame frame;  // desktop coordinates of `desktop_model`
    WindowState state;
    std::vector<WindowChange> changes;  // applied, in order
  };
  struct FakeWebview {
    WindowId window{};
    WebviewSpec options;
    // Each evaluation as the engine was handed it, in order.
    std::vector<std::string> evaluations;
    // The scripts those evaluations ran, in order: an evaluation of scripts
    // the shell joined counts each of them.
    std::vector<std::string> scripts;
    Rect bounds;  // in the window's content area
    bool closed = false;
    std::vector<WebviewChange> changes;  // applied, in order
    // Addresses handed to `load_url` that the core's navigation decision let
    // through, in order, and those it refused.
    std::vector<std::string> loads;
    std::vector<std::string> refused_loads;
    // The shell's own pages shown, in order.
    struct ErrorPage {
      std::string html;
      std::string url;
    };
    std::vector<ErrorPage> error_pages;
  };
  // Height of the title bar a new window gets above its content.
  static constexpr double kTitleBarHeight = 28;

  // Test seams: failures a real toolkit could report.
  bool fail_create_window = false;
  bool fail_create_webview = false;
  // What `user_folders` reports (set it on the loop's thread once running).
  UserFolders folders = [] {
    UserFolders f;
    f.home = "/fake/home";
    f.temporary = "/fake/tmp";
    f.executable = "/fake/bin/morvel";
    return f;
  }();
  // The desktop; `desktop()` reports nothing while `desktop_unavailable`.
  Desktop desktop_model{YAxis::Down, {Screen{"Fake Screen", {0, 0, 1440, 900}, {0, 25, 1440, 875}, 1.0}}};
  bool desktop_unavailable = false;
  // Whether the desktop tells where windows and the pointer are (Wayland does not).
  bool positions_known = true;
  std::optional<LogicalPosition> pointer = LogicalPosition{100, 100};
  // Which changes the fake says it can carry out (unset: every one its own
  // table supports, which is all of them).
  std::function<bool(const WindowChange&)> window_support;
  std::function<bool(const WebviewChange&)> webview_support;
  std::function<bool(const AppChange&)> app_support;
  bool identified_data_stores = true;
  std::vector<DataStoreId> data_stores;
  // One process per user: what `register_instance` answers, and what
  // `hand_over` does after `Second` (before, it finds nobody).
  Result<InstanceRole> instance_role = InstanceRole::First;
  Status hand_over_status = ok_status();
  // What `user_data_dir` reports. Start-up takes a lock in a folder under it:
  // a test that runs start-up gives it a folder of its own.
  std::filesystem::path data_dir = "/fake/data";
  // Runs right after `launched()` returns, inside the loop.
  std::function<void(FakePlatform&)> on_launched;
  // The engine's part in page loads, for the platform contract: with it on,
  // each load (a web view's first, `load_url`, `show_error_page`) commits its
  // new document on a later turn of the loop, as an engine reports it; a
  // script runs no navigation here, so nothing same-document ever commits.
  // Off (the unit tests), a test commits pages itself (`page_commits`).
  bool commits_loads = false;

  // Platform.
  Status run(PlatformDelegate& delegate) override;
  void stop() override;
  bool post(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override;
  [[nodiscard]] Result<InstanceRole> register_instance() override {
    calls.push_back("register_instance");
    return instance_role;
  }
  [[nodiscard]] Status hand_over() override {
    calls.push_back("hand_over");
    if (!instance_role.ok() || *instance_role != InstanceRole::Second)
      return err("no other process of the application was found");
    return hand_over_status;
  }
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
  void set_invoke_key(std::string_view key) override;
  Result<WebviewId> create_webview(WindowId window, const WebviewSpec& options) override;
  void evaluate_script(WebviewId webview, std::string script) override;
  void load_url(WebviewId webview, const std::string& url) override;
  void show_error_page(WebviewId webview, const std::string& html, const std::string& url) override;
  TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel_timer(TimerId timer) override;
  [[nodiscard]] std::chrono::steady_clock::time_point now() const override { return now_; }
  [[nodiscard]] std::filesystem::path user_data_dir() const override { return data_dir; }
  [[nodiscard]] UserFolders user_folders() const override { return folders; }
  [[nodiscard]] std::string_view name() const override { return "Fake"; }
  [[nodiscard]] bool knows_positions() const override { return positions_known; }
  [[nodiscard]] std::optional<Desktop> desktop() const override;
  [[nodiscard]] std::optional<LogicalPosition> pointer_position() const override { return pointer; }
  [[nodiscard]] WindowFrame window_frame(WindowId window) const override { return windows.at(window).frame; }
  [[nodiscard]] WindowState window_state(WindowId window) const override { return windows.at(window).state; }
  [[nodiscard]] Rect webview_bounds(WebviewId webview) const override { return webviews.at(webview).bounds; }
  [[nodiscard]] bool supports(const WindowChange& change) const override;
  [[nodiscard]] bool supports(const WebviewChange& change) const override;
  [[nodiscard]] bool supports(const AppChange& change) const override;
  void change_window(WindowId window, const WindowChange& change) override;
  void change_webview(WebviewId webview, const WebviewChange& change) override;
  void change_app(const AppChange& change) override;
  [[nodiscard]] bool has_identified_data_stores() const override { return identified_data_stores; }
  void data_store_identifiers(std::function<void(std::vector<DataStoreId>)> done) override {
    done(data_stores);
  }
  void remove_data_store(const DataStoreId& id, std::function<void(Status)> done) override;
  void update_menu_node(const MenuNode& node) override;
  void set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) override;
  void insert_menu_children(std::uint64_t key, std::size_t position,
                            const std::vector<MenuNode>& nodes) override;
  void remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) override;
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
  // A Dock click; returns the core's answer to the system.
  bool system_reopens(bool has_visible_windows);
  void system_opens_urls(std::vector<std::string> urls);
  // The web view's content process ends.
  void content_process_ends(WebviewId webview, ContentEnd reason = ContentEnd::Crashed);
  // A main-frame load fails; the core's answer (whether it shows its own page).
  bool load_fails(WebviewId webview, LoadFailure failure);
  void network_returns();
  // What a page asks for, as the engine would report it; the core's answer.
  bool page_asks_media(WebviewId webview, const RequestingDocument& requester);
  bool page_asks_files(WebviewId webview, const RequestingDocument& requester);
  bool server_asks_credentials(WebviewId webview, const CredentialChallenge& challenge);
  bool frame_navigates(WebviewId webview, const Navigation& navigation);
  // Moves the timers' clock on, running each timer as it falls due, in order.
  void advance(std::chrono::milliseconds by);
  // Timers started and not yet run or cancelled.
  [[nodiscard]] std::size_t timers_pending() const { return timers_.size(); }
  // The user chooses the entry of that key (MenuNode::key).
  void menu_item_chosen(std::uint64_t key);
  // A scheme request; the response is stored when the core answers (status 0
  // when it ends the request with a network error).
  std::shared_ptr<std::optional<SchemeResponse>> request(WebviewId webview, SchemeRequest request);
  // A text posted by a document, as the engine would report it.
  void post_message(WebviewId webview, const PostingDocument& poster, std::string text);
  // The same from the main frame's document at `url`, whose origin is the URL's own.
  void post_message(WebviewId webview, std::string_view url, std::string text);

  // What the core did.
  std::vector<std::string> calls;  // coarse log of platform calls, in order
  std::map<WindowId, FakeWindow> windows;
  std::map<WebviewId, FakeWebview> webviews;
  std::vector<std::string> schemes;
  std::string invoke_key;
  std::optional<MenuSnapshot> menu;  // the installed menu bar, kept up to date by the changes in place
  std::vector<StandardAction> actions;
  std::vector<AppChange> app_changes;
  struct Popup {
    WindowId window{};
    MenuNode menu;  // kept up to date by the changes in place
    std::optional<LogicalPosition> at;
  };
  std::optional<Popup> popup;  // the open context menu
  std::vector<std::pair<SystemMenu, std::uint64_t>> system_menus;
  std::vector<AboutPanel> about_panels;
  // Menu entries the fake has taken in (each node of a bar, of a context menu,
  // of children set or inserted, each node updated), as a backend makes native ones.
  std::size_t menu_entries_made = 0;
  // Every shown node of that key (in the bar and the context menu).
  [[nodiscard]] std::vector<const MenuNode*> shown(std::uint64_t key) const;
  // The first shown node with that label.
  [[nodiscard]] const MenuNode* shown_labelled(std::string_view label) const;

  [[nodiscard]] PlatformDelegate& delegate() { return *delegate_; }

 private:
  // The child lists of every shown copy of the container `key`, the bar's included.
  std::vector<std::vector<MenuNode>*> shown_children(std::uint64_t key);
  // Closes the native window and reports its destruction on the next turn.
  void close_natively(WindowId window);
  // With `commits_loads`: the new document at `url` commits on a later turn.
  void load(WebviewId webview, const std::string& url);

  PlatformDelegate* delegate_ = nullptr;
  std::thread::id loop_thread_;
  mutable std::mutex mutex_;
  // The loop sleeps on `wake_` until the queue has tasks for it or has ended.
  std::condition_variable wake_;
  bool woken_ = false;
  bool running_ = false;
  MainQueue queue_{[this] {
    std::lock_guard lock(mutex_);
    woken_ = true;
    wake_.notify_one();
  }};
  std::uint64_t next_id_ = 1;
  // Timers on a clock of their own, moved on by `advance`.
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
  struct Timer {
    std::chrono::steady_clock::time_point due;
    std::uint64_t order = 0;
    std::function<void()> task;
  };
  std::map<std::uint64_t, Timer> timers_;
};

}  // namespace morvel::platform
