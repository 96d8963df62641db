#pragma once
// Internal declarations of the Cocoa backend, shared by its sources only
// (Objective-C++, ARC). One source per concern: the application, its loop and
// its changes (cocoa_app.mm), windows and their queries (cocoa_window.mm), the
// changes of windows and the Dock tile (cocoa_window_changes.mm), web views
// and their changes (cocoa_webview.mm), web view data stores
// (cocoa_data_stores.mm), scheme requests (cocoa_scheme.mm), menus, context
// menus and the about panel (cocoa_menu.mm), screens and the pointer
// (cocoa_screens.mm), the user's folders (cocoa_folders.mm). A new seam call
// goes to the source of its concern.
//
// Not carried out on macOS (`supports` answers false): resize dragging (no
// AppKit call starts one), leaving the taskbar (the Dock lists applications,
// not windows), window icons (a window has none) and window effects (the web
// view paints an opaque background over anything behind it). Applied only from the
// macOS version that has the API: page zoom and printing (11), a web view's
// background colour (12), stores named by identifier (14).
#import <AppKit/AppKit.h>
#include <Network/Network.h>
#import <WebKit/WebKit.h>
#include <dispatch/dispatch.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/appkit/dock.hpp"
#include "shell/platform/appkit/window_style.hpp"
#include "shell/platform/cocoa/cocoa_platform.hpp"
#include "shell/platform/geometry.hpp"
#include "shell/platform/main_queue.hpp"
#include "util/overload.hpp"

// The oldest macOS this slice of the program runs on, as clang gives it
// (101500, 110000): code for systems older than a slice's target is left out
// of that slice, so that no slice uses API deprecated at its own target. The
// Linux type check, which targets no macOS, compiles every branch.
#ifdef __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#define MORVEL_DEPLOYMENT_TARGET __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#else
#define MORVEL_DEPLOYMENT_TARGET 0
#endif

namespace morvel::platform::cocoa {
class CocoaPlatform;
}

// ---------------------------------------------------------------- Objective-C classes

// The application delegate: launch, termination, reopen, URLs to open.
@interface MorvelAppDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform;
@end

// The window. Whether it may become the key window and whether it takes
// input at all are its own settings (a borderless window may be key too).
@interface MorvelWindow : NSWindow
@property(nonatomic) BOOL refusesFocus;
@property(nonatomic) BOOL refusesInput;  // clicks, keys, scrolling and gestures are dropped
// The window's last left mouse-down while the left button is still held, else
// nil: a window drag that a page asks for starts from it (by then the current
// event is another one).
- (NSEvent*)heldLeftMouseDown;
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
// Answers every script dialog still up as cancelled and takes its sheet away
// (the web view is going).
- (void)dismissDialogs;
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

// The responder chain's Edit > Undo and Redo actions (NSTextView and WebKit
// answer them), which no public AppKit header declares: declared here once,
// so that @selector(undo:) and @selector(redo:) pass -Wundeclared-selector on
// the Mac as in the Linux check.
@protocol MorvelEditActions
- (void)undo:(id)sender;
- (void)redo:(id)sender;
@end

// The target of the menu items whose choice the core hears of (the page's
// items and About).
@interface MorvelMenuTarget : NSObject
- (instancetype)initWithPlatform:(morvel::platform::cocoa::CocoaPlatform*)platform;
- (void)itemChosen:(NSMenuItem*)sender;
@end

namespace morvel::platform::cocoa {

// ---------------------------------------------------------------- text

// nil when the bytes are not valid UTF-8.
NSString* ns_string(std::string_view text);
// The empty string when the bytes are not valid UTF-8.
NSString* ns_text(std::string_view text);
std::string utf8(NSString* text);

// ---------------------------------------------------------------- colours and images

// sRGB.
NSColor* ns_color(const Rgba& color);
// Pixels at one point per pixel (sRGB, straight alpha); nil without pixels.
NSImage* ns_image(const SharedImage& pixels);

// ---------------------------------------------------------------- records

// What a window was before it filled its screen without a space of its own.
struct SimpleFullscreen {
  NSRect frame{};
  NSApplicationPresentationOptions presentation{};
};

struct WindowRec {
  WindowId handle{};
  MorvelWindow* window = nil;
  MorvelWindowObserver* observer = nil;
  appkit::WindowLook look;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool cursor_hidden = false;          // this window asked NSCursor to hide
  bool cursor_grabbed = false;         // the pointer is held while the window is key
  std::optional<NSInteger> attention;  // the pending user-attention request
  std::optional<SimpleFullscreen> simple_fullscreen;
  bool closing = false;
};

struct WebviewRec {
  WebviewId handle{};
  WindowId window{};
  MorvelWebView* view = nil;
  MorvelWebviewDelegate* delegate = nil;
  bool follows_title = false;
  bool fills_content = true;  // follows the size of its window's content area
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

  // One process per user (cocoa_app.mm).
  [[nodiscard]] Result<InstanceRole> register_instance() override;
  [[nodiscard]] Status hand_over() override;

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
  // WebKit on macOS runs none of our code in the web process: every post
  // crosses to this process, and the core's key check on arrival is the first.
  void set_invoke_key(std::string_view) override {}
  Result<WebviewId> create_webview(WindowId window, const WebviewSpec& options) override;
  void evaluate_script(WebviewId webview, std::string script) override;
  void load_url(WebviewId webview, const std::string& url) override;  // cocoa_webview.mm
  void show_error_page(WebviewId webview, const std::string& html, const std::string& url) override;

  // cocoa_app.mm
  TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel_timer(TimerId timer) override;
  [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::now();
  }

  [[nodiscard]] std::filesystem::path user_data_dir() const override;
  [[nodiscard]] UserFolders user_folders() const override;  // cocoa_folders.mm

  // cocoa_app.mm
  [[nodiscard]] std::string_view name() const override { return "macOS"; }
  [[nodiscard]] bool knows_positions() const override { return true; }
  [[nodiscard]] bool supports(const AppChange& change) const override;
  void change_app(const AppChange& change) override;
  // cocoa_screens.mm
  [[nodiscard]] std::optional<Desktop> desktop() const override;
  [[nodiscard]] std::optional<LogicalPosition> pointer_position() const override;
  // cocoa_window.mm
  [[nodiscard]] WindowFrame window_frame(WindowId window) const override;
  [[nodiscard]] WindowState window_state(WindowId window) const override;
  // cocoa_window_changes.mm
  [[nodiscard]] bool supports(const WindowChange& change) const override;
  void change_window(WindowId window, const WindowChange& change) override;
  // cocoa_webview.mm
  [[nodiscard]] Rect webview_bounds(WebviewId webview) const override;
  [[nodiscard]] bool supports(const WebviewChange& change) const override;
  void change_webview(WebviewId webview, const WebviewChange& change) override;
  // cocoa_data_stores.mm
  [[nodiscard]] bool has_identified_data_stores() const override;
  void data_store_identifiers(std::function<void(std::vector<DataStoreId>)> done) override;
  void remove_data_store(const DataStoreId& id, std::function<void(Status)> done) override;
  // cocoa_menu.mm
  void update_menu_node(const MenuNode& node) override;
  void set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) override;
  void insert_menu_children(std::uint64_t key, std::size_t position,
                            const std::vector<MenuNode>& nodes) override;
  void remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) override;
  void popup_menu(WindowId window, const MenuNode& menu, std::optional<LogicalPosition> at) override;
  void register_system_menu(SystemMenu role, std::uint64_t submenu_key) override;
  void show_about_panel(const AboutPanel& panel) override;

  // ---- the backend's own callbacks
  [[nodiscard]] PlatformDelegate* delegate() const { return delegate_; }
  [[nodiscard]] std::shared_ptr<MainQueue> queue() const { return queue_; }
  [[nodiscard]] WindowRec* find_window(WindowId id) const;
  [[nodiscard]] WebviewRec* find_webview(WebviewId id) const;

  // Application (cocoa_app.mm).
  void did_finish_launching();
  void fire_timer(std::uint64_t id);
  // Reports the network's return to the core (Network.framework's path monitor).
  void watch_network();

  // Windows (cocoa_window.mm).
  [[nodiscard]] bool close_requested(WindowId id);
  void window_closing(WindowId id);
  void window_moved(WindowId id);
  void window_resized(WindowId id);
  void window_backing_changed(WindowId id);
  void window_appearance_changed(WindowId id);
  void window_key_changed(WindowId id, bool key);

  // Window changes (cocoa_window_changes.mm).
  void apply_look(WindowRec& rec);
  void apply_level(WindowRec& rec);
  void apply_cursor_grab(WindowRec& rec);
  void set_cursor_hidden(WindowRec& rec, bool hidden);
  void set_flag(WindowRec& rec, WindowFlag flag, bool on);
  void set_simple_fullscreen(WindowRec& rec, bool on);
  void set_dock_progress(const ProgressState& change);
  // What a closing window leaves behind: a hidden or held pointer, a request
  // for attention.
  void release_window(WindowRec& rec);

  // Web views (cocoa_webview.mm).
  void webview_gone(WebviewRec& rec);

  // Scheme requests (cocoa_scheme.mm).
  void start_scheme_task(WKWebView* view, id<WKURLSchemeTask> task);
  void stop_scheme_task(id<WKURLSchemeTask> task);
  // Answers a parked task; nothing: ends it with a network error.
  void finish_scheme_task(std::uint64_t token, std::optional<SchemeResponse> answer);
  // Whether the task is still parked (not answered, stopped or dropped with its web view).
  [[nodiscard]] bool scheme_task_open(std::uint64_t token) const;
  void drop_tasks_of(WebviewId id);

  // Menus (cocoa_menu.mm).
  void menu_item_chosen(NSMenuItem* item);
  void register_system_menus();
  void close_popup();
  // The menus that show the container `key`: the bar, its submenus, the context menu.
  [[nodiscard]] NSArray<NSMenu*>* shown_copies(std::uint64_t key) const;

 private:
  PlatformDelegate* delegate_ = nullptr;
  std::shared_ptr<MainQueue> queue_ = std::make_shared<MainQueue>();
  MorvelAppDelegate* app_delegate_ = nil;
  MorvelSchemeHandler* scheme_handler_ = nil;
  MorvelMenuTarget* menu_target_ = nil;
  NSMutableArray<NSString*>* schemes_ = nil;
  bool running_ = false;
  bool launched_ = false;
  // The process of the same bundle that this launch hands over to.
  NSRunningApplication* other_instance_ = nil;

  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::unique_ptr<WindowRec>> windows_;
  std::map<std::uint64_t, std::unique_ptr<WebviewRec>> webviews_;
  std::uint64_t next_token_ = 1;
  std::map<std::uint64_t, PendingTask> pending_;

  // Menus shown: the installed bar, the system's menus among its submenus
  // (by node key), the context menu.
  std::optional<std::uint64_t> bar_key_;
  std::optional<std::uint64_t> windows_menu_key_;
  std::optional<std::uint64_t> help_menu_key_;
  NSMenu* popup_ = nil;
  std::uint64_t popup_key_ = 0;

  // Timers not yet run, by identifier (main thread).
  std::uint64_t next_timer_ = 1;
  std::map<std::uint64_t, std::function<void()>> timers_;
  nw_path_monitor_t network_monitor_ = nil;

  // The Dock tile's progress bar (one tile for the application).
  appkit::DockProgress dock_progress_;
  NSProgressIndicator* dock_bar_ = nil;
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
// The appearance of a theme; nil (follow the system) without one.
[[nodiscard]] NSAppearance* appearance_of(const std::optional<Theme>& theme);
// Starts observing the window's effective appearance (`observer` hears of it).
void observe_appearance(NSWindow* window, NSObject* observer, void* context);
void stop_observing_appearance(NSWindow* window, NSObject* observer, void* context);

// ---------------------------------------------------------------- windows (cocoa_window.mm)

// The size of a window's content area: its content view, which the web view
// fills (with a title bar over the page, the whole frame). inner_size reads it
// and a size set is given to it, so the two agree.
[[nodiscard]] LogicalSize content_size(NSWindow* window);
void set_content_size(NSWindow* window, LogicalSize size);
// Gives the window the frame `wanted` (bottom-up), its content area held
// within the window's minimum and maximum: the one place that sizes a window.
void set_frame(NSWindow* window, const Rect& wanted);

// A window's largest content size; a dimension of 0, or no size, is no limit.
[[nodiscard]] NSSize content_max_size(const std::optional<LogicalSize>& size);

// ---------------------------------------------------------------- web views (cocoa_data_stores.mm)

// The store a new web view keeps its data in.
[[nodiscard]] WKWebsiteDataStore* data_store_for(const WebviewSpec& options);

// ---------------------------------------------------------------- menus (cocoa_menu.mm)

// The first-responder action of a standard item; none for Services and None.
[[nodiscard]] SEL action_of(StandardAction action);

}  // namespace morvel::platform::cocoa
