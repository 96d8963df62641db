#pragma once
// The one seam between the shell core and a native toolkit.
//
// A backend (fake, gtk, later cocoa) implements `Platform`; the shell core
// implements `PlatformDelegate`. The backend translates native callbacks into
// delegate calls and carries out what the core asks; it decides nothing. Every
// decision a backend needs is handed to it as data (WebviewPolicy, WindowSpec,
// MenuSnapshot) computed by the core.
//
// Threads: every method of both interfaces is called on the main thread, except
// `Platform::post`, which any thread may call, and `SchemeResponder::respond`,
// which may be called on any thread (the backend hops to the main thread).
//
// The shape follows what an AppKit + WKWebView backend needs: launch is driven
// by the application delegate (`launched`), menu items send first-responder
// actions with no target (`StandardAction`), the custom scheme handler answers
// asynchronously (`SchemeResponder`), a script message handler reports the
// posting document (`PostingDocument`), user scripts run at document start in
// the main frame only, and each web view gets a persistent data store chosen
// as data.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "shell/platform/posting_frame.hpp"
#include "util/result.hpp"

namespace morvel::platform {

enum class WindowId : std::uint64_t {};
enum class WebviewId : std::uint64_t {};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

enum class Theme : std::uint8_t { Light, Dark };
enum class TitleBarStyle : std::uint8_t { Visible, Transparent, Overlay };

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Pixels borrowed from constant data or from a resource the caller keeps alive.
struct ImageView {
  std::span<const std::uint8_t> rgba;  // 8-bit RGBA, straight alpha, top row first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// ---------------------------------------------------------------- windows

struct WindowSpec {
  std::string title;
  LogicalSize size;                     // content size
  std::optional<LogicalSize> min_size;  // each dimension applies on its own: 0 = none
  std::optional<LogicalSize> max_size;
  std::optional<LogicalPosition> position;  // absent: centre on the screen
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool shadow = true;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  bool hidden_title = false;
  std::optional<Theme> theme;  // absent: follow the system
  std::optional<Rgba> background;
  std::optional<ImageView> icon;
};

// ---------------------------------------------------------------- web views

struct UserScript {
  std::string source;
  bool main_frame_only = true;  // always injected at document start
};

// What the web view does with requests of the page; computed by the core.
struct WebviewPolicy {
  bool allow_downloads = false;    // false: every download is cancelled
  bool allow_new_windows = false;  // false: window.open / target=_blank open nothing
  bool media_capture = true;  // a page may ask for camera and microphone (each ask: media_capture_requested)
  bool silent_script_dialogs = true;   // alert returns, confirm false, prompt null
  bool engine_print_dialog = false;    // false: a page's own print(), in any frame, opens nothing
  bool follow_page_title = false;      // false: the window keeps its own title
  bool intercept_side_buttons = true;  // back/forward buttons reported, not handled natively
  bool take_file_drags = true;         // every drag over the view is reported, none reaches the page
  bool zoom_hotkeys = false;           // false: Ctrl+plus/minus/0 do not zoom
  bool swipe_navigation = false;
  bool developer_tools = false;
  bool tab_focuses_links = true;
  bool picture_in_picture = true;
  bool link_preview = true;
  bool javascript = true;
  bool accept_first_mouse = false;
};

// Where a web view keeps its website data (cookies, local storage, caches)
// between runs; chosen by the core.
struct DefaultDataStore {  // the system's default persistent store
  friend bool operator==(const DefaultDataStore&, const DefaultDataStore&) = default;
};
struct DataStoreFolder {  // a folder of its own (WebKitGTK; AppKit's WebKit has no such store)
  std::filesystem::path path;
  friend bool operator==(const DataStoreFolder&, const DataStoreFolder&) = default;
};
struct DataStoreIdentifier {  // a store of its own named by 16 bytes (WebKit on macOS 14)
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const DataStoreIdentifier&, const DataStoreIdentifier&) = default;
};
using DataStore = std::variant<DefaultDataStore, DataStoreFolder, DataStoreIdentifier>;

struct WebviewSpec {
  std::string label;
  std::string url;                       // absolute address to load
  std::vector<UserScript> user_scripts;  // in order, each at document start
  DataStore data_store;                  // unused when incognito: a non-persistent store serves
  bool incognito = false;
  std::optional<std::string> user_agent;
  std::optional<Rgba> background;
  WebviewPolicy policy;
};

// The body of a scheme request, read only when the core asks for it: the core
// refuses some requests on their headers alone and never reads their bodies.
// `read` hands the whole body to `done`, once, on the main thread, without
// blocking it: at once when it is in memory or small, else when the backend
// has read it in slices between other work of the loop. `read` is called on
// the main thread.
//
// `fits` (optional) is asked, with the number of bytes read so far, each time
// that number grows, and once with the whole size when the backend knows it
// before reading; a backend reading on another thread asks it there. Once it
// answers false the read stops: `done` is never called and is destroyed, and
// nothing more of the body is read or kept.
class SchemeBody {
 public:
  using Done = std::function<void(std::vector<std::uint8_t>)>;
  using Fits = std::function<bool(std::size_t bytes_so_far)>;
  using Reader = std::function<void(Fits, Done)>;

  SchemeBody() = default;                                                    // no body
  SchemeBody(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}  // NOLINT(implicit): in memory
  explicit SchemeBody(Reader reader) : reader_(std::move(reader)) {}

  void read(Done done) { read(nullptr, std::move(done)); }
  void read(Fits fits, Done done) {
    if (reader_) {
      auto reader = std::move(reader_);
      reader_ = nullptr;
      return reader(std::move(fits), std::move(done));
    }
    if (fits && !fits(bytes_.size())) {
      bytes_ = {};
      return;
    }
    done(std::move(bytes_));
  }

 private:
  std::vector<std::uint8_t> bytes_;
  Reader reader_;
};

// A request to one of the schemes the shell serves (the bridge scheme and the
// shell's own scheme). The URI keeps its percent-encoding.
struct SchemeRequest {
  std::string method;
  std::string uri;
  std::vector<std::pair<std::string, std::string>> headers;
  SchemeBody body;
};

struct SchemeResponse {
  int status = 200;
  std::string content_type;  // empty: none
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers one scheme request, once, from any thread. Destroying it unanswered
// leaves the page's request pending for the life of the web view. The GTK and
// Cocoa backends hand out the one of shell/platform/main_thread_responder.hpp.
class SchemeResponder {
 public:
  virtual ~SchemeResponder() = default;
  virtual void respond(SchemeResponse response) = 0;
  // Ends the request with a network error instead of a response: the page's
  // request fails as if the connection had broken, and the engine lets go of
  // what it holds for it.
  virtual void fail() = 0;
};
using SchemeResponderPtr = std::unique_ptr<SchemeResponder>;

// A press or release of the pointer's back (3) or forward (4) side button.
struct SideButtonEvent {
  int button = 3;       // 3 back, 4 forward (the macOS numbering)
  bool pressed = true;  // false: released
  int buttons = 0;      // buttons held after this event, DOM "buttons" bit set
  int click_count = 1;
  LogicalPosition position;              // in the web view, origin top-left
  LogicalPosition window_screen_origin;  // the window's position on the screen
  bool ctrl = false, meta = false, shift = false, alt = false;
};

enum class DragKind : std::uint8_t { Enter, Over, Drop, Leave };
struct DragEvent {
  DragKind kind = DragKind::Enter;
  std::vector<std::string> paths;  // Enter and Drop
  LogicalPosition position;        // in the web view, origin top-left, whole points
};

// What a web view's main frame reports of its loads.
//   Committed: the main frame committed a new document, and the one before it
//     is gone: the first load, a reload, a link, a form, a script setting the
//     location, a history step to another document (whether or not the engine
//     kept that one in its back-forward cache), `load_url`, `show_error_page`.
//     A same-document navigation (a fragment, pushState, replaceState, a
//     history step between such entries) is no commit and is not reported,
//     nor is anything a subframe loads. The core ends a page at each commit.
//   Finished: the main frame's load finished.
enum class LoadEvent : std::uint8_t { Committed, Finished };

// Why the content process of a web view ended.
enum class ContentEnd : std::uint8_t {
  Crashed,      // it crashed, or something outside killed it
  MemoryLimit,  // the engine ended it for using too much memory
  Requested,    // it was ended on purpose (the view closing, the application ending)
};

// What made a main-frame load fail. Each backend sorts its toolkit's error
// domains and codes into one of these with a table of its own beside the seam
// (appkit/load_errors.*, webkitgtk/load_errors.*); the core decides what to show.
enum class LoadFailureKind : std::uint8_t {
  // The server could not be reached or gave no answer: offline, no route, the
  // name not found, refused, reset, timed out, closed before an answer or
  // before a secure connection was set up.
  Network,
  Certificate,  // the engine rejected the server's certificate
  Cancelled,    // stopped, or replaced by another load
  Other,        // a policy decision, a download, an address the engine cannot load
};

struct LoadFailure {
  std::string url;  // the address that failed to load
  LoadFailureKind kind = LoadFailureKind::Other;
  std::string message;  // the engine's own text, for people
};

enum class TimerId : std::uint64_t {};

// ---------------------------------------------------------------- what a page asks for
//
// Requests of a page that reach beyond its document (camera and microphone,
// the open panel, a credential dialog, where a frame goes next), with what the
// engine reports about them. The core answers each at once (shell/page_rights.hpp).

enum class FrameKind : std::uint8_t {
  Main,     // the web view's main frame
  Sub,      // a frame inside it
  Unknown,  // the engine does not say
};

// The document behind a request.
struct RequestingDocument {
  FrameKind frame = FrameKind::Unknown;
  // Its security origin as the engine reports it. Nothing: the engine reports
  // none (WebKitGTK), and the core takes the page its main frame shows.
  std::optional<DocumentOrigin> origin;
  friend bool operator==(const RequestingDocument&, const RequestingDocument&) = default;
};

// A server's (or a proxy's) request for credentials, which the engine would
// answer with a dialog of its own.
struct CredentialChallenge {
  DocumentOrigin origin;  // the server that asks (scheme, host, port)
  bool proxy = false;     // a proxy between the view and the server asks
  friend bool operator==(const CredentialChallenge&, const CredentialChallenge&) = default;
};

// A navigation of one of the web view's frames, asked about before the frame
// shows what it brings. A backend whose engine names the frame only once the
// response is in (WebKitGTK) asks then, with the response's address.
struct Navigation {
  std::string url;  // where the frame goes (after any redirect the engine has followed)
  FrameKind frame = FrameKind::Unknown;
  bool back_forward = false;  // to an entry of the view's own history
  friend bool operator==(const Navigation&, const Navigation&) = default;
};

// ---------------------------------------------------------------- menus

// Native actions of the standard items; each goes to the first responder
// (editing actions to the focused web content, window actions to the key window).
enum class StandardAction : std::uint8_t {
  None,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
  Zoom,
  CloseWindow,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  About,
  Services,
};

enum Modifier : std::uint8_t { kCommand = 1, kShift = 2, kOption = 4, kControl = 8 };

struct Accelerator {
  std::uint8_t modifiers = 0;  // Modifier bits
  std::string key;             // lower-case character ("z") or a key name ("F11", see kNamedKeys)
  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// Pixels a backend may keep: 8-bit RGBA, straight alpha, top row first, exactly
// width × height × 4 bytes (checked by the core), shared and never changed.
struct SharedImage {
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The image of a menu entry: one of the system's standard images by name (the
// 56 names of shell/menu.hpp), or pixels.
struct MenuImage {
  std::string native_name;  // empty: `pixels`
  std::optional<SharedImage> pixels;
};

struct MenuNode {
  enum class Kind : std::uint8_t { Submenu, Separator, Standard, Item, Check, Icon };
  Kind kind = Kind::Item;
  std::string id;     // the model's identifier (pages choose it; not unique)
  std::string label;  // mnemonics already stripped
  bool enabled = true;
  bool checked = false;
  // The item's shortcut: shown in the menu and served by every backend.
  std::optional<Accelerator> accelerator;
  // Further keys for the same item (F11 for full screen), served only where a
  // menu item may answer several keys (GTK). An AppKit item has one key
  // equivalent, so the Cocoa backend serves `accelerator` alone.
  std::vector<Accelerator> extra_accelerators;
  StandardAction action = StandardAction::None;
  std::vector<MenuNode> children;  // Submenu only
  std::optional<MenuImage> icon;   // Submenu and Icon
  // The model object this node shows, unique in the process; one object may be
  // shown by several nodes. Reported back on activation and used by the
  // in-place changes of page menus.
  std::uint64_t key = 0;
};

// A menu bar as the backend renders it: its submenus in order.
struct MenuSnapshot {
  std::string id;
  std::vector<MenuNode> submenus;
  std::optional<std::string> windows_menu_id;  // submenu registered as the system's windows menu
  std::optional<std::string> help_menu_id;
  std::uint64_t key = 0;  // of the menu bar itself (see MenuNode::key)
};

// ---------------------------------------------------------------- user folders

// Folders as the system reports them, as absolute paths; an empty text where
// it reports none. The core turns them into the base directories of the path
// commands; a backend only asks the system.
struct UserFolders {
  std::string home;
  std::string temporary;
  std::string executable;  // the running program's own file, symbolic links resolved
  // The freedesktop.org base folders and user folders (Linux; empty elsewhere).
  std::string config, data, cache, state, runtime;
  std::string music, documents, downloads, pictures, public_share, videos, desktop, templates;
};

// ---------------------------------------------------------------- desktop, window state and changes
//
// Geometry crosses the seam in points, in the backend's own desktop
// coordinates; `Desktop::axis` says which. With `YAxis::Down` (X11) y grows
// downward from the top-left corner of the primary screen and a rectangle's
// origin is its top-left corner; with `YAxis::Up` (AppKit) y grows upward from
// the bottom-left corner of the primary screen and a rectangle's origin is its
// bottom-left corner. The core converts to physical pixels and to top-down
// coordinates (shell/platform/geometry.hpp); backends pass their toolkit's
// values as they are. One value crosses already converted: the position of
// `window_moved`, in top-down physical pixels of the outer frame, by the
// window's own scale at the moment it moved (X11 reports device pixels as they
// are; the Cocoa backend converts AppKit's points with the geometry module).

enum class YAxis : std::uint8_t { Down, Up };

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Screen {
  std::optional<std::string> name;  // absent when the system gives none
  Rect frame;                       // the whole screen
  Rect visible_frame;               // without the system's bars (menu bar, Dock, panels)
  double scale = 1.0;               // physical pixels per point
};

struct Desktop {
  YAxis axis = YAxis::Down;
  std::vector<Screen> screens;  // the primary screen first
};

struct WindowFrame {
  Rect outer;    // the whole window, title bar and borders included
  Rect content;  // the area its web views fill
};

struct WindowState {
  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;  // the maximise (zoom) control is enabled
  bool minimizable = true;
  bool closable = true;
  bool enabled = true;  // the window accepts input
  bool always_on_top = false;
};

enum class ResizeEdge : std::uint8_t { East, North, NorthEast, NorthWest, South, SouthEast, SouthWest, West };
enum class AttentionKind : std::uint8_t { Critical, Informational };
enum class ProgressStatus : std::uint8_t { None, Normal, Indeterminate, Paused, Error };
struct ProgressState {
  std::optional<ProgressStatus> status;   // absent: unchanged
  std::optional<std::uint32_t> progress;  // 0 to 100; absent: unchanged
};

// Pointer shapes, as the CSS cursor keywords name them.
enum class CursorIcon : std::uint8_t {
  Default,
  Crosshair,
  Hand,
  Arrow,
  Move,
  Text,
  Wait,
  Help,
  Progress,
  NotAllowed,
  ContextMenu,
  Cell,
  VerticalText,
  Alias,
  Copy,
  NoDrop,
  Grab,
  Grabbing,
  AllScroll,
  ZoomIn,
  ZoomOut,
  EResize,
  NResize,
  NeResize,
  NwResize,
  SResize,
  SeResize,
  SwResize,
  WResize,
  EwResize,
  NsResize,
  NeswResize,
  NwseResize,
  ColResize,
  RowResize,
};

// Materials of the visual effect behind a window's content (NSVisualEffectMaterial).
enum class EffectMaterial : std::uint8_t {
  AppearanceBased,
  Light,
  Dark,
  MediumLight,
  UltraDark,
  Titlebar,
  Selection,
  Menu,
  Popover,
  Sidebar,
  HeaderView,
  Sheet,
  WindowBackground,
  HudWindow,
  FullScreenUI,
  Tooltip,
  ContentBackground,
  UnderWindowBackground,
  UnderPageBackground,
};
enum class EffectState : std::uint8_t { FollowsWindowActiveState, Active, Inactive };
struct Effects {
  std::vector<EffectMaterial> materials;  // the first one is used
  std::optional<EffectState> state;
  std::optional<double> radius;  // corner radius, points
  std::optional<Rgba> color;
};

// Pixels the backend keeps (a change may run after its command has answered).
struct OwnedImage {
  std::vector<std::uint8_t> rgba;  // 8-bit RGBA, straight alpha, top row first; width * height * 4 bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class WindowFlag : std::uint8_t {
  Resizable,
  Maximizable,
  Minimizable,
  Closable,
  Decorations,
  AlwaysOnTop,
  AlwaysOnBottom,
  VisibleOnAllWorkspaces,
  ContentProtected,
  Shadow,
  SkipTaskbar,
  CursorGrab,
  CursorVisible,
  IgnoreCursorEvents,
  Focusable,
  Enabled,
};

// Changes of a window, computed by the core.
namespace window_change {
struct SetTitle {
  std::string title;
};
struct SetVisible {
  bool visible = true;
};
struct SetMaximized {
  bool maximized = true;
};
struct SetMinimized {
  bool minimized = true;
};
struct SetFullscreen {
  bool fullscreen = true;
};
struct SetSimpleFullscreen {
  bool fullscreen = true;
};  // without a space of its own (pre-Lion style)
struct Focus {};
struct SetContentSize {
  LogicalSize size;
};
struct SetOrigin {
  LogicalPosition origin;
};  // of the outer frame, desktop coordinates
struct SetMinSize {
  std::optional<LogicalSize> size;
};  // absent: none; a dimension of 0: none in it
struct SetMaxSize {
  std::optional<LogicalSize> size;
};
struct SetFlag {
  WindowFlag flag = WindowFlag::Resizable;
  bool on = true;
};
struct StartDrag {};  // with the pressed pointer
struct StartResizeDrag {
  ResizeEdge edge = ResizeEdge::East;
};
struct RequestAttention {
  std::optional<AttentionKind> kind;
};  // absent: cancel the request
struct SetCursorIcon {
  CursorIcon icon = CursorIcon::Default;
};
struct SetTheme {
  std::optional<Theme> theme;
};  // absent: follow the system
struct SetBackgroundColor {
  std::optional<Rgba> color;
};  // absent: the toolkit's default
struct SetEffects {
  std::optional<Effects> effects;
};  // absent: none
struct SetIcon {
  std::optional<OwnedImage> icon;
};  // absent: the default icon
struct SetBadgeCount {
  std::optional<std::uint64_t> count;
};  // absent: no badge
struct SetBadgeLabel {
  std::optional<std::string> label;
};  // absent: no badge
struct SetProgress {
  ProgressState state;
};
struct SetTitleBarStyle {
  TitleBarStyle style = TitleBarStyle::Visible;
};
}  // namespace window_change
using WindowChange =
    std::variant<window_change::SetTitle, window_change::SetVisible, window_change::SetMaximized,
                 window_change::SetMinimized, window_change::SetFullscreen,
                 window_change::SetSimpleFullscreen, window_change::Focus, window_change::SetContentSize,
                 window_change::SetOrigin, window_change::SetMinSize, window_change::SetMaxSize,
                 window_change::SetFlag, window_change::StartDrag, window_change::StartResizeDrag,
                 window_change::RequestAttention, window_change::SetCursorIcon, window_change::SetTheme,
                 window_change::SetBackgroundColor, window_change::SetEffects, window_change::SetIcon,
                 window_change::SetBadgeCount, window_change::SetBadgeLabel, window_change::SetProgress,
                 window_change::SetTitleBarStyle>;

// Changes of a web view, computed by the core.
namespace webview_change {
struct Close {};  // the web view is destroyed; no callback follows
struct SetVisible {
  bool visible = true;
};
struct Focus {};
struct SetBounds {
  Rect bounds;
};  // in the window's content area, points, the desktop's axis
struct SetZoom {
  double factor = 1.0;
};
struct SetBackgroundColor {
  std::optional<Rgba> color;
};  // absent: the engine's default
struct SetAutoResize {
  bool on = true;
};  // follows the content area's size
struct MoveTo {
  WindowId window{};
};  // into another window's content area
struct ClearBrowsingData {};
// The print dialog for the page, at most one at a time for a web view (a Print
// while one is up brings nothing new); it goes with its window, and it never
// holds up the loop or the window's close.
struct Print {};
}  // namespace webview_change
using WebviewChange =
    std::variant<webview_change::Close, webview_change::SetVisible, webview_change::Focus,
                 webview_change::SetBounds, webview_change::SetZoom, webview_change::SetBackgroundColor,
                 webview_change::SetAutoResize, webview_change::MoveTo, webview_change::ClearBrowsingData,
                 webview_change::Print>;

// Changes of the whole application, computed by the core.
namespace app_change {
struct SetVisible {
  bool visible = true;
};  // hide or show every window of the application
struct SetTheme {
  std::optional<Theme> theme;
};  // absent: follow the system
struct SetDockVisible {
  bool visible = true;
};
// Top-left origin of the primary screen, y down, points, whatever the
// desktop's axis (the coordinates CGWarpMouseCursorPosition takes).
struct SetPointerPosition {
  LogicalPosition position;
};
}  // namespace app_change
using AppChange = std::variant<app_change::SetVisible, app_change::SetTheme, app_change::SetDockVisible,
                               app_change::SetPointerPosition>;

// Identifier of a web view data store (a UUID's 16 bytes).
using DataStoreId = std::array<std::uint8_t, 16>;

// ---------------------------------------------------------------- page menus

// The key names an Accelerator may carry; every other key is one character.
inline constexpr std::string_view kNamedKeys[] = {
    "Enter",
    "Tab",
    "Backspace",
    "Delete",
    "Escape",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "Up",
    "Down",
    "Left",
    "Right",
    "CapsLock",
    "NumLock",
    "ScrollLock",
    "PrintScreen",
    "Pause",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "F21",
    "F22",
    "F23",
    "F24",
    "Numpad0",
    "Numpad1",
    "Numpad2",
    "Numpad3",
    "Numpad4",
    "Numpad5",
    "Numpad6",
    "Numpad7",
    "Numpad8",
    "Numpad9",
    "NumpadAdd",
    "NumpadSubtract",
    "NumpadMultiply",
    "NumpadDivide",
    "NumpadDecimal",
    "NumpadEnter",
    "NumpadEqual",
    "AudioVolumeUp",
    "AudioVolumeDown",
    "AudioVolumeMute",
};

// What the about panel shows; absent fields are left out.
struct AboutPanel {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::vector<std::string> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<SharedImage> icon;
};

enum class SystemMenu : std::uint8_t { Windows, Help };

// ---------------------------------------------------------------- one process per user

// Whether another process of the application already runs for the user, as
// the system knows it.
enum class InstanceRole : std::uint8_t {
  First,   // none does (or the system cannot tell): later launches hand over to this one
  Second,  // one does: this launch hands over to it
};

// How long a launch that hands over waits for the running process to take it.
inline constexpr std::chrono::seconds kHandOverTimeout{10};

// ---------------------------------------------------------------- interfaces

class PlatformDelegate {
 public:
  virtual ~PlatformDelegate() = default;

  // The system finished launching; called once, from inside `run`.
  virtual void launched() = 0;
  // The system is about to end the process (log-out, Dock quit, SIGTERM).
  virtual void will_terminate() = 0;
  // The user opened the application again while it runs: a Dock click, the
  // application opened again from the Finder, or (GTK) a later launch handed
  // over to this process (`Platform::hand_over`). The answer is passed back to the system:
  // true lets it do its usual activation (AppKit's; GTK brings the shown
  // window the user was in last to the front, else restores a minimized
  // one), false does nothing more.
  virtual bool reopen(bool has_visible_windows) = 0;

  // The user or the system asked the window to close (close button, the Close
  // Window entry, the window manager). The answer is the decision, given at
  // once: true lets the backend close the window natively (`window_destroyed`
  // follows), false keeps it open. (AppKit asks `windowShouldClose:` and
  // expects the answer there; a refusal answered later would sound the alert.)
  [[nodiscard]] virtual bool window_close_requested(WindowId) = 0;
  // The native window is gone: reported once per window, on a later turn of
  // the loop than the call or the close request that closed it, never from
  // inside a call of the core.
  virtual void window_destroyed(WindowId) = 0;
  virtual void window_focus_changed(WindowId, bool focused) = 0;
  // Raw notifications; the core reports only real changes.
  // Already physical and top-down (see "desktop" above).
  virtual void window_moved(WindowId, PhysicalPosition outer_position) = 0;
  virtual void window_resized(WindowId, LogicalSize inner_size) = 0;
  virtual void window_theme_changed(WindowId, Theme) = 0;
  virtual void window_scale_changed(WindowId, double scale_factor, LogicalSize inner_size) = 0;

  // An entry of the installed or popped-up menu was chosen, by the pointer or
  // by its shortcut: the node's key. A backend may send a standard node's
  // action natively instead (AppKit sends it to the first responder), except
  // `StandardAction::About`, which is always reported: the core shows the panel.
  // A check mark is never toggled natively: the core changes it.
  virtual void menu_item_activated(std::uint64_t key) = 0;

  virtual void scheme_request(WebviewId, SchemeRequest, SchemeResponderPtr) = 0;
  // A text posted to the "ipc" message handler, with what the engine reports
  // about the document that posted it (taken natively, never from the page).
  // The text is borrowed for the call: most posts are refused on their first
  // bytes, and only what is kept is copied.
  // The core decides from it which page the text speaks for
  // (`page_address_of`); a backend may drop what that rule drops before it
  // reads the text (a subframe's post), and a text longer than any call may
  // be (limits::kMaxMessageBytes), and nothing else.
  virtual void script_message(WebviewId, const PostingDocument& poster, std::string_view text) = 0;
  // A main-frame load, with the main frame's address (see LoadEvent).
  virtual void page_load(WebviewId, LoadEvent, const std::string& url) = 0;
  virtual void side_button(WebviewId, const SideButtonEvent&) = 0;
  virtual void file_drag(WebviewId, const DragEvent&) = 0;

  // ---- URLs handed to the application by the system
  // The system asked the application to open these URLs (a link to a scheme
  // the bundle claims, a browsing activity continued from another device).
  virtual void urls_opened(std::vector<std::string> urls) = 0;

  // ---- page loads that go wrong
  // The content process of the web view's main frame ended. The page is gone;
  // the view shows nothing of it until something is loaded again.
  virtual void content_process_ended(WebviewId, ContentEnd reason) = 0;
  // A load of the main frame failed, before or after it committed. Never
  // reported for subframes or resources, nor for an HTTP error status (the
  // server's page is shown). The answer: true when the core shows a page of its
  // own, so the backend shows none of the engine's.
  [[nodiscard]] virtual bool load_failed(WebviewId, const LoadFailure& failure) = 0;
  // The system reports that the network can be reached (again).
  virtual void network_available() = 0;

  // ---- what a page asks for (see "what a page asks for" above); each answer
  // is given at once: true lets the engine go on, false refuses.
  // Camera or microphone for a document: true grants it without a prompt of
  // the engine's own, false denies it.
  [[nodiscard]] virtual bool media_capture_requested(WebviewId, const RequestingDocument& requester) = 0;
  // A file input's open panel: true shows it, false answers the page with no file.
  [[nodiscard]] virtual bool file_chooser_requested(WebviewId, const RequestingDocument& requester) = 0;
  // Credentials: true lets the engine ask the user its own way, false cancels
  // the challenge (the load goes on without them).
  [[nodiscard]] virtual bool credentials_requested(WebviewId, const CredentialChallenge& challenge) = 0;
  // true lets the frame go there, false keeps it on its page.
  [[nodiscard]] virtual bool navigation_requested(WebviewId, const Navigation& navigation) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Runs the event loop on the calling (main) thread until `stop`; calls
  // `delegate.launched()` once the loop is up.
  virtual Status run(PlatformDelegate& delegate) = 0;
  // Stops the loop after the current turn; from the call on, nothing queued
  // runs (see `post`).
  virtual void stop() = 0;
  // Runs `task` on the main thread, in posting order, from any thread. Tasks
  // posted before `run` wait and run once the loop is up, after `launched` has
  // returned. Once `stop` has been called (or the loop has ended) `post`
  // returns false and drops the task unrun; tasks still queued then are
  // dropped unrun too. Every backend keeps this with the one queue of
  // shell/platform/main_queue.hpp, and adds only how its loop is woken.
  virtual bool post(std::function<void()> task) = 0;
  [[nodiscard]] virtual bool on_main_thread() const = 0;

  // One process per user. Registers this process with the system as the
  // user's instance of the application, once, before `run` and before any web
  // view opens its data store: GTK claims the application's id on the session
  // bus, AppKit looks for another process of the bundle's identifier that has
  // finished launching. `First` when the system cannot tell (no session bus, no
  // bundle identifier); an error, in the system's words, when it failed to
  // register (the backend then runs as if it could not tell). After `Second`,
  // `run` is never called.
  [[nodiscard]] virtual Result<InstanceRole> register_instance() = 0;
  // Hands this launch over to the process that `register_instance` found. GTK
  // activates the application on the session bus, with the launch's startup
  // notification, and that process hears it as a `reopen`; AppKit activates
  // that process with all its windows brought forward. Waits at most
  // kHandOverTimeout for it to take the launch; the error says why it did not.
  [[nodiscard]] virtual Status hand_over() = 0;

  // Application.
  virtual void set_activation_policy_regular() = 0;
  virtual void activate_ignoring_other_apps() = 0;
  // Installs the menu bar (nothing: detach the current one).
  virtual void set_application_menu(const MenuSnapshot* menu) = 0;
  // Sends a standard action to the first responder.
  virtual void perform_action(StandardAction action) = 0;

  // Windows.
  virtual Result<WindowId> create_window(const WindowSpec& options) = 0;
  // Closes the window without a close request; `window_destroyed` follows.
  virtual void destroy_window(WindowId window) = 0;
  [[nodiscard]] virtual std::string window_title(WindowId window) const = 0;
  [[nodiscard]] virtual LogicalSize inner_size(WindowId window) const = 0;
  [[nodiscard]] virtual double scale_factor(WindowId window) const = 0;
  [[nodiscard]] virtual Theme theme(WindowId window) const = 0;
  [[nodiscard]] virtual bool is_focused(WindowId window) const = 0;

  // Web views. The schemes that the shell serves are passed once, before the
  // first web view; requests to them arrive as `scheme_request`.
  virtual void register_schemes(std::span<const std::string> schemes) = 0;
  // The run's invoke key, passed once, before the first web view: every call a
  // page posts to the message handler ends with it (util/invoke_key.hpp). A
  // backend with code of its own in the web process drops there, unsent, each
  // post that does not, so that a flood of them never crosses to this process;
  // one without (Cocoa) has nothing to do. `script_message` is checked again
  // on arrival either way: this is a saving, not the decision.
  virtual void set_invoke_key(std::string_view key) = 0;
  virtual Result<WebviewId> create_webview(WindowId window, const WebviewSpec& options) = 0;
  virtual void evaluate_script(WebviewId webview, std::string script) = 0;
  // Loads an address into the main frame; a load of the address the view
  // shows takes the place of its history entry.
  virtual void load_url(WebviewId webview, const std::string& url) = 0;
  // Shows `html` as the document of `url` in place of a page that could not be
  // shown: it takes the history entry of `url` (none of its own) and `url`'s
  // origin. `html` loads nothing from outside itself.
  virtual void show_error_page(WebviewId webview, const std::string& html, const std::string& url) = 0;

  // ---- timers (main thread)
  // Runs `task` on the main thread once `delay` has passed on `now()`'s
  // clock, unless cancelled first. Timers that are due run in the order of
  // their due times; none runs once the loop has ended.
  virtual TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Cancels a timer that has not run; nothing for one that has run or is unknown.
  virtual void cancel_timer(TimerId timer) = 0;
  // The clock of the timers; any thread.
  [[nodiscard]] virtual std::chrono::steady_clock::time_point now() const = 0;

  // Where persistent data of the user lives (WebKitGTK's default data store
  // goes under it).
  [[nodiscard]] virtual std::filesystem::path user_data_dir() const = 0;

  // ---- user folders
  // Safe from any thread (the path commands ask on the thread that delivers the call).
  [[nodiscard]] virtual UserFolders user_folders() const = 0;

  // ---- desktop, window state and changes (main thread unless said otherwise)

  // The toolkit's name in texts that say what it cannot do ("GTK", "macOS"); any thread.
  [[nodiscard]] virtual std::string_view name() const = 0;
  // Whether the desktop tells a program where its windows and the pointer are
  // (X11 and AppKit do, Wayland does not); any thread. Without it the position
  // queries are not supported, and `window_frame` and `pointer_position` know
  // sizes only.
  [[nodiscard]] virtual bool knows_positions() const = 0;
  // The screens; nothing when the system could not say.
  [[nodiscard]] virtual std::optional<Desktop> desktop() const = 0;
  // The pointer's position in desktop coordinates; nothing when it is unknown.
  [[nodiscard]] virtual std::optional<LogicalPosition> pointer_position() const = 0;
  [[nodiscard]] virtual WindowFrame window_frame(WindowId window) const = 0;
  [[nodiscard]] virtual WindowState window_state(WindowId window) const = 0;
  // The web view's frame in its window's content area, points, the desktop's axis.
  [[nodiscard]] virtual Rect webview_bounds(WebviewId webview) const = 0;
  // Whether the toolkit can carry a change out at all; any thread. The core
  // asks before it posts a change, and never posts one that is not supported.
  [[nodiscard]] virtual bool supports(const WindowChange& change) const = 0;
  [[nodiscard]] virtual bool supports(const WebviewChange& change) const = 0;
  [[nodiscard]] virtual bool supports(const AppChange& change) const = 0;
  virtual void change_window(WindowId window, const WindowChange& change) = 0;
  virtual void change_webview(WebviewId webview, const WebviewChange& change) = 0;
  virtual void change_app(const AppChange& change) = 0;
  // Web view data stores named by identifier; any thread. Without them the
  // two calls below are never made.
  [[nodiscard]] virtual bool has_identified_data_stores() const = 0;
  // Each answer is given once, on the main thread.
  virtual void data_store_identifiers(std::function<void(std::vector<DataStoreId>)> done) = 0;
  virtual void remove_data_store(const DataStoreId& id, std::function<void(Status)> done) = 0;

  // ---- page menus: changes in place, context menus, the about panel
  // Menus already shown (the installed bar and the open context menu) change in
  // place: nothing else is rebuilt, so a menu the user has open stays open.
  // Keys that nothing shown carries are ignored.

  // Every shown node of `node.key` takes the node's label, enabled and checked
  // flags, shortcut and image (its children are left as they are).
  virtual void update_menu_node(const MenuNode& node) = 0;
  // Every shown copy of the container `key` (the bar, a submenu, the context
  // menu) gets these entries in place of its own.
  virtual void set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) = 0;
  // Every shown copy of the container `key` gets `nodes` before its entry at
  // `position` (after its last entry when `position` is past it); its other
  // entries stay as they are, natively too.
  virtual void insert_menu_children(std::uint64_t key, std::size_t position,
                                    const std::vector<MenuNode>& nodes) = 0;
  // Every shown copy of the container `key` loses the `count` entries from
  // `position` on (those it has); the others stay as they are.
  virtual void remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) = 0;
  // Shows `menu` (a Submenu node) as a context menu over the window, its
  // top-left corner at `at` (points from the top-left corner of the window's
  // content area), or at the pointer when absent. Closes a context menu that is
  // open; returns at once (the choice arrives as `menu_item_activated`).
  virtual void popup_menu(WindowId window, const MenuNode& menu, std::optional<LogicalPosition> at) = 0;
  // Registers a submenu of the installed bar as the system's windows or help menu.
  virtual void register_system_menu(SystemMenu role, std::uint64_t submenu_key) = 0;
  // Shows the system's standard about panel (one at a time).
  virtual void show_about_panel(const AboutPanel& panel) = 0;
};

}  // namespace morvel::platform
