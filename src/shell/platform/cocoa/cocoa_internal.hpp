#pragma once
// Internal declarations of the Cocoa backend, shared by its sources only
// (Objective-C++, ARC). One source per concern: the application and its loop
// (cocoa_app.mm), windows (cocoa_window.mm), web views (cocoa_webview.mm),
// scheme requests (cocoa_scheme.mm), menus (cocoa_menu.mm), screens
// (cocoa_screens.mm), the user's folders (cocoa_folders.mm). A new seam call goes to the source of its concern.
#import <AppKit/AppKit.h>
#import <WebKit/WebKit.h>
#include <dispatch/dispatch.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/cocoa/cocoa_platform.hpp"
#include "shell/platform/geometry.hpp"

namespace morvel::platform::cocoa {
class CocoaPlatform;
}

// ---------------------------------------------------------------- Objective-C classes

// The application delegate: launch, termination, reopen, URLs to open.
@interface MorvelAppDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform;
@end

// One per window: close decision, destruction, focus, moves, sizes, scale, theme.
@interface MorvelWindowObserver : NSObject <NSWindowDelegate>
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform
                          window:(morvel::platform::WindowId)window;
@end

// The web view: side buttons, file drags and the first click are taken here.
@interface MorvelWebView : WKWebView
- (void)attachToPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform
                 webview:(morvel::platform::WebviewId)webview
                  policy:(const morvel::platform::WebviewPolicy&)policy;
@end

// One per web view: navigation and interface decisions, posted messages, title.
@interface MorvelWebviewDelegate : NSObject <WKNavigationDelegate, WKUIDelegate, WKScriptMessageHandler>
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform
                         webview:(morvel::platform::WebviewId)webview
                          policy:(const morvel::platform::WebviewPolicy&)policy;
@end

// A user content controller keeps its message handler alive; this proxy holds
// the real handler weakly, so a web view and its delegate never keep each
// other alive through it.
@interface MorvelScriptMessageProxy : NSObject <WKScriptMessageHandler>
@property(nonatomic, weak) id<WKScriptMessageHandler> target;
@end

// Serves the shell's schemes for every web view.
@interface MorvelSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform;
@end

// The target of the page's own menu items.
@interface MorvelMenuTarget : NSObject
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform;
- (void)pageItemChosen:(NSMenuItem*)sender;
@end

namespace morvel::platform::cocoa {

// ---------------------------------------------------------------- text

// nil when the bytes are not valid UTF-8.
NSString* ns_string(std::string_view text);
// The empty string when the bytes are not valid UTF-8.
NSString* ns_text(std::string_view text);
std::string utf8(NSString* text);

// ---------------------------------------------------------------- main-thread tasks

// A locked FIFO drained on the main queue. It takes tasks at once but drains
// them only once started (after launch), and drops them when ended.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
 public:
  bool post(std::function<void()> task);
  void start();
  void end();

 private:
  void schedule_locked();
  void drain();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool started_ = false;
  bool scheduled_ = false;
  bool ended_ = false;
};

// ---------------------------------------------------------------- records

struct WindowRec {
  WindowId handle{};
  NSWindow* window = nil;
  MorvelWindowObserver* observer = nil;
  std::optional<Theme> fixed_theme;
  bool closing = false;
};

struct WebviewRec {
  WebviewId handle{};
  WindowId window{};
  MorvelWebView* view = nil;
  MorvelWebviewDelegate* delegate = nil;
  bool follows_title = false;
};

struct PendingTask {
  WebviewId webview{};
  id<WKURLSchemeTask> task = nil;
};

// ---------------------------------------------------------------- the platform

class CocoaPlatform final : public Platform {
 public:
  CocoaPlatform();
  ~CocoaPlatform() override;

  Status run(PlatformDelegate& delegate) override;
  void stop() override;
  bool post(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override;

  void set_activation_policy_regular() override;
  void activate_ignoring_other_apps() override;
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

  [[nodiscard]] std::filesystem::path user_data_dir() const override;
  [[nodiscard]] UserFolders user_folders() const override;  // cocoa_folders.mm

  // ---- the backend's own callbacks
  [[nodiscard]] PlatformDelegate* delegate() const { return delegate_; }
  [[nodiscard]] std::shared_ptr<TaskQueue> queue() const { return queue_; }
  [[nodiscard]] WindowRec* find_window(WindowId id) const;
  [[nodiscard]] WebviewRec* find_webview(WebviewId id) const;

  // Application (cocoa_app.mm).
  void did_finish_launching();

  // Windows (cocoa_window.mm).
  [[nodiscard]] bool close_requested(WindowId id);
  void window_closing(WindowId id);
  void window_moved(WindowId id);
  void window_resized(WindowId id);
  void window_backing_changed(WindowId id);
  void window_appearance_changed(WindowId id);

  // Web views (cocoa_webview.mm).
  void webview_gone(WebviewRec& rec);

  // Scheme requests (cocoa_scheme.mm).
  void start_scheme_task(WKWebView* view, id<WKURLSchemeTask> task);
  void stop_scheme_task(id<WKURLSchemeTask> task);
  // Answers a parked task; nothing: ends it with a network error.
  void finish_scheme_task(std::uint64_t token, std::optional<SchemeResponse> answer);
  void drop_tasks_of(WebviewId id);

  // Menus (cocoa_menu.mm).
  void page_item_chosen(NSMenuItem* item);

 private:
  PlatformDelegate* delegate_ = nullptr;
  std::shared_ptr<TaskQueue> queue_ = std::make_shared<TaskQueue>();
  MorvelAppDelegate* app_delegate_ = nil;
  MorvelSchemeHandler* scheme_handler_ = nil;
  MorvelMenuTarget* menu_target_ = nil;
  NSMutableArray<NSString*>* schemes_ = nil;
  bool running_ = false;
  bool launched_ = false;

  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::unique_ptr<WindowRec>> windows_;
  std::map<std::uint64_t, std::unique_ptr<WebviewRec>> webviews_;
  std::uint64_t next_token_ = 1;
  std::map<std::uint64_t, PendingTask> pending_;
};

// ---------------------------------------------------------------- screens (cocoa_screens.mm)

[[nodiscard]] Rect to_rect(NSRect rect);
// The height of the primary screen (the first one), against which AppKit's
// bottom-up desktop is flipped.
[[nodiscard]] double primary_height();
// The screen a new window opens on.
[[nodiscard]] NSScreen* screen_for_new_window();
// A window's theme as its effective appearance says.
[[nodiscard]] Theme theme_of(NSWindow* window);

// ---------------------------------------------------------------- menus (cocoa_menu.mm)

// The first-responder action of a standard item; none for Services and None.
[[nodiscard]] SEL action_of(StandardAction action);

}  // namespace morvel::platform::cocoa
