#pragma once
// Internal declarations of the GTK backend, shared by its source files only.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "shell/platform/geometry.hpp"
#include "shell/platform/gtk/gtk_platform.hpp"
#include "shell/platform/main_queue.hpp"

namespace morvel::platform::gtk {

// Connects a plain function (or a capture-less lambda turned into one) to a signal.
template <class Fn>
gulong connect(gpointer instance, const char* signal, Fn* fn, gpointer data) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(fn), data, nullptr,
                               GConnectFlags{});
}

// Owns one reference of a GObject.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* adopted) : p_(adopted) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  ~Ref() { reset(); }
  static Ref retain(T* p) {
    if (p != nullptr) g_object_ref(p);
    return Ref(p);
  }
  void reset() {
    if (p_ != nullptr) g_object_unref(std::exchange(p_, nullptr));
  }
  [[nodiscard]] T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class GtkPlatform;
struct ShownMenu;   // gtk_menu.cpp
struct ShownEntry;  // gtk_menu.cpp

struct WindowRec {
  GtkPlatform* platform = nullptr;
  WindowId id{};
  GtkWindow* window = nullptr;       // owned by the application's window list
  GtkWidget* content = nullptr;      // the container of the web views
  WebKitWebView* webview = nullptr;  // the first web view: editing actions go there
  std::string title;
  std::optional<Theme> fixed_theme;
  std::optional<LogicalPosition> position;
  std::optional<LogicalSize> max_size;
  LogicalSize last_size{-1, -1};
  std::optional<PhysicalPosition> last_position;
  unsigned long xid = 0;
  bool placed = false;
  bool destroying = false;
  bool menubar_pending = true;  // the bar is filled when the window is first shown
  gulong frame_handler = 0;
  // Set by changes; applied again when the window is realized.
  std::optional<OwnedImage> icon;
  CursorIcon cursor = CursorIcon::Default;
  bool cursor_hidden = false;
  Ref<GtkCssProvider> background;
};

struct WebviewRec {
  GtkPlatform* platform = nullptr;
  WebviewId id{};
  WindowId window{};
  WebKitWebView* view = nullptr;
  WebviewPolicy policy;
  // Side buttons: the ones held, and the click counting of the last press.
  int side_held = 0;
  int last_press_button = 0;
  guint32 last_press_time = 0;
  double last_press_x = 0, last_press_y = 0;
  int click_count = 0;
  // File drags: the enter report waits for the dragged paths.
  bool drag_entered = false;
  bool drag_active = false;
  bool dropping = false;  // a drop is being read: a leave now is part of it
  std::uint64_t drag_serial = 0;
  std::optional<LogicalPosition> pending_over;
  // The history entry the last back or forward navigation went to, until its
  // response is decided on (where the engine first names the frame).
  std::string back_forward_to;
  // Our print dialog while it is up (it goes with the window).
  GtkWidget* print_dialog = nullptr;
  // The open panel of a file input while it is up, and the engine's request
  // it answers (both go with the web view).
  Ref<GtkFileChooserNative> file_chooser;
  Ref<WebKitFileChooserRequest> file_request;
};

class GtkPlatform final : public Platform {
 public:
  explicit GtkPlatform(GtkPlatformOptions options);
  ~GtkPlatform() override;

  Status run(PlatformDelegate& delegate) override;
  void stop() override;
  bool post(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override;

  // One process per user (gtk_platform.cpp).
  [[nodiscard]] Result<InstanceRole> register_instance() override;
  [[nodiscard]] Status hand_over() override;

  void set_activation_policy_regular() override {}
  void activate_ignoring_other_apps() override {}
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
  void set_invoke_key(std::string_view key) override { invoke_key_ = key; }
  Result<WebviewId> create_webview(WindowId window, const WebviewSpec& options) override;
  void evaluate_script(WebviewId webview, std::string script) override;
  void load_url(WebviewId webview, const std::string& url) override;
  void show_error_page(WebviewId webview, const std::string& html, const std::string& url) override;

  TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel_timer(TimerId timer) override;
  [[nodiscard]] std::chrono::steady_clock::time_point now() const override {
    return std::chrono::steady_clock::now();
  }

  [[nodiscard]] std::filesystem::path user_data_dir() const override;

  // ---- user folders (gtk_folders.cpp)
  [[nodiscard]] UserFolders user_folders() const override;
  [[nodiscard]] std::string_view name() const override { return "GTK"; }
  // X11 tells where windows and the pointer are; Wayland keeps it from programs.
  [[nodiscard]] bool knows_positions() const override { return x11_.load(); }
  // The desktop (gtk_screens.cpp).
  [[nodiscard]] std::optional<Desktop> desktop() const override;
  [[nodiscard]] std::optional<LogicalPosition> pointer_position() const override;
  // Window and web view geometry and state (gtk_window.cpp, gtk_webview.cpp).
  [[nodiscard]] WindowFrame window_frame(WindowId window) const override;
  [[nodiscard]] WindowState window_state(WindowId window) const override;
  [[nodiscard]] Rect webview_bounds(WebviewId webview) const override;
  // What GTK can do, and the changes (gtk_changes.cpp).
  [[nodiscard]] bool supports(const WindowChange& change) const override;
  [[nodiscard]] bool supports(const WebviewChange& change) const override;
  [[nodiscard]] bool supports(const AppChange& change) const override;
  void change_window(WindowId window, const WindowChange& change) override;
  void change_webview(WebviewId webview, const WebviewChange& change) override;
  void change_app(const AppChange& change) override;
  // WebKitGTK keeps data in folders, never in stores named by identifier.
  [[nodiscard]] bool has_identified_data_stores() const override { return false; }
  void data_store_identifiers(std::function<void(std::vector<DataStoreId>)> done) override { done({}); }
  void remove_data_store(const DataStoreId&, std::function<void(Status)> done) override {
    done(err("GTK has no data stores named by identifier"));
  }
  void update_menu_node(const MenuNode& node) override;
  void set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) override;
  void insert_menu_children(std::uint64_t key, std::size_t position,
                            const std::vector<MenuNode>& nodes) override;
  void remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) override;
  void popup_menu(WindowId window, const MenuNode& menu, std::optional<LogicalPosition> at) override;
  void register_system_menu(SystemMenu role, std::uint64_t submenu_key) override;
  void show_about_panel(const AboutPanel& panel) override;

  // ---- used by the backend's own callbacks
  PlatformDelegate* delegate() const { return delegate_; }
  const std::string& application_id() const { return options_.application_id; }
  GtkApplication* app() const { return app_; }
  std::shared_ptr<MainQueue> queue() const { return queue_; }
  WindowRec* find_window(WindowId id) const;
  WindowRec* find_window(GtkWindow* window) const;
  WebviewRec* find_webview(WebviewId id) const;
  WebviewRec* find_webview(WebKitWebView* view) const;
  WindowRec* active_window() const;

  // Windows (gtk_window.cpp).
  // Asks the core; closes the window when it allows.
  void request_close(WindowRec* rec);
  void window_gone(WindowRec* rec);
  void report_theme_to_all();
  Theme system_theme() const;
  // Reports the content size if it changed; true when it did.
  bool check_window_size(WindowRec* rec);
  void check_window_position(WindowRec* rec);
  void apply_max_size(WindowRec* rec);
  // Gives a window's bar the application menu; the first time, also grows the
  // window by the bar's height so that its content keeps the size asked for.
  void fill_menubar(WindowRec* rec);

  // Menus (gtk_menu.cpp).
  void activate_menu_node(std::uint64_t key);
  // How many menu entries have been made (a GMenu item each) since the start:
  // the platform contract checks with it that a change makes only what it changes.
  [[nodiscard]] std::size_t menu_entries_made() const { return menu_entries_made_; }
  void close_popup();

  // Web views (gtk_webview.cpp).
  void webview_gone(WebviewRec* rec);
  // Whether the web-process extension is loaded: it gives a subframe no
  // camera or microphone, so every such request comes from the main frame.
  [[nodiscard]] bool has_web_extension() const { return web_extension_; }
  // The print dialog for a web view (gtk_changes.cpp); one at a time.
  void show_print_dialog(WebviewRec* rec);
  [[nodiscard]] std::filesystem::path store_folder(const DataStore& store) const;
  // Applies the pointer shape of a window to it and its web views.
  void apply_cursor(WindowRec* rec);

  // Scheme requests (gtk_scheme.cpp).
  void handle_scheme_request(WebKitURISchemeRequest* request);
  // Answers a parked request; nothing: ends it with a network error.
  void finish_scheme_request(std::uint64_t token, std::optional<SchemeResponse> answer);
  void drop_requests_of(WebviewId id);

 private:
  void ensure_web_context();
  // Reports the network's return to the core (GNetworkMonitor).
  void watch_network();
  // A later launch handed over: reports it as a reopen and, when the core
  // answers yes, brings the window the user was last in to the front.
  void reopened();
  // Menus (gtk_menu.cpp).
  ShownEntry make_entry(const MenuNode& node);
  // Puts the entry's GMenu item into `section` at `at` (-1: at the end).
  void append_item(GMenu* section, const ShownEntry& entry, bool in_bar, int at);
  void fill_menu(ShownMenu& menu, const std::vector<MenuNode>& nodes);
  void insert_child(ShownMenu& menu, std::size_t index, const MenuNode& node);
  void remove_child(ShownMenu& menu, std::size_t index);
  std::vector<ShownMenu*> shown_copies(std::uint64_t key);
  void sync_menu_actions();
  void show_action(const MenuNode& node);
  void entry_actions(const ShownEntry& entry, bool shown);
  void sync_shortcuts();

  GtkPlatformOptions options_;
  std::thread::id main_thread_;
  std::shared_ptr<MainQueue> queue_;
  // Drains the queue; ready (ready time 0) when the queue wakes it.
  GSource* queue_source_ = nullptr;
  GtkApplication* app_ = nullptr;
  PlatformDelegate* delegate_ = nullptr;
  bool launched_ = false;
  bool running_ = false;
  std::atomic<bool> x11_{true};                  // the display is an X11 one (known once started)
  std::optional<gboolean> system_prefers_dark_;  // before the application set a theme
  guint sigterm_source_ = 0;

  std::uint64_t next_id_ = 1;
  GdkDisplay* display_watched_ = nullptr;  // configure and settings watches, set once
  gulong configure_watch_ = 0;
  GtkSettings* settings_watched_ = nullptr;
  std::map<std::uint64_t, std::unique_ptr<WindowRec>> windows_;
  std::map<std::uint64_t, std::unique_ptr<WebviewRec>> webviews_;

  // Web context set-up, done once before the first web view.
  std::vector<std::string> schemes_;
  std::string invoke_key_;  // handed to the web-process extension
  bool context_ready_ = false;
  bool web_extension_ = false;
  std::map<std::string, Ref<WebKitNetworkSession>> sessions_;
  Ref<WebKitNetworkSession> ephemeral_session_;

  // Scheme requests waiting for their responder, by token.
  struct Pending {
    WebviewId webview{};
    Ref<WebKitURISchemeRequest> request;
  };
  std::uint64_t next_token_ = 1;
  std::unordered_map<std::uint64_t, Pending> pending_;

  // Menus: the installed bar and the open context menu as shown, one
  // application action per shown object ("m<key>").
  std::shared_ptr<ShownMenu> bar_;
  std::shared_ptr<ShownMenu> popup_;
  GtkWidget* popover_ = nullptr;  // weak: the open context menu
  GtkWindow* about_ = nullptr;    // weak: the about dialog
  Ref<GMenu> menubar_;            // bar_'s model, given to every window
  struct MenuAction {
    StandardAction action = StandardAction::None;  // None: not a standard entry
    std::size_t shown = 0;                         // entries that show it
  };
  std::map<std::uint64_t, MenuAction> menu_actions_;  // by model key
  std::size_t menu_entries_made_ = 0;
  // The bar's keyboard shortcuts, shared by every window's shortcut controller.
  Ref<GListStore> shortcuts_;
  Ref<GListStore> text_shortcuts_;  // ones that would type text: before the page
  std::vector<std::pair<std::string, std::uint64_t>> shortcut_list_;  // what the stores hold
  std::optional<MenuSnapshot> deferred_menu_;                         // set before the application started

  // Timers: their main-context sources, by timer.
  std::uint64_t next_timer_ = 1;
  std::map<std::uint64_t, guint> timers_;
  gulong network_watch_ = 0;
};

// The kind of a main-frame load failure from the engine's error (its GLib
// domain and code, glib/load_errors.hpp): what the core decides on.
LoadFailureKind load_failure_kind(const GError* error);
// A sentence on what is wrong with a certificate, from its flags.
std::string certificate_problem(GTlsCertificateFlags flags);

// The scale of the whole X display, which pointer positions are in (the first
// monitor's; gtk_screens.cpp).
double pointer_scale(GdkDisplay* display);

// Wayland helpers (gtk_wayland.cpp); no-ops on other GDK backends.
namespace wayland {
// Names the toplevel's application to the compositor (the launcher entry's
// name); GTK would use the program's name.
void set_application_id(GdkSurface* surface, const std::string& id);
}  // namespace wayland

// X11 helpers (gtk_x11.cpp); all are no-ops on other GDK backends.
namespace x11 {
bool is_x11(GdkDisplay* display);
unsigned long surface_xid(GdkSurface* surface);
// Moves the toplevel so that its client area starts at (x, y) physical pixels.
void move_window(GdkDisplay* display, unsigned long xid, int x, int y);
// The outer (frame) top-left corner in physical pixels, root coordinates.
std::optional<PhysicalPosition> outer_position(GdkDisplay* display, unsigned long xid);
// Sets or clears the maximum size hint of the toplevel, physical pixels.
void set_max_size(GdkDisplay* display, unsigned long xid, int width, int height);
// Calls `moved(xid)` on every configure notification of a toplevel, and
// `hints(xid)` whenever its size hints were rewritten.
// Returns the handler to disconnect from the display (0 when not X11).
gulong watch_configure(GdkDisplay* display, std::function<void(unsigned long)> moved,
                       std::function<void(unsigned long)> hints);

// ---- desktop, window state and changes; device pixels, root coordinates.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The window manager's frame around the toplevel (the toplevel itself without one).
std::optional<PixelRect> frame_rect(GdkDisplay* display, unsigned long xid);
// The top-left corner of the toplevel's own area.
std::optional<PhysicalPosition> client_origin(GdkDisplay* display, unsigned long xid);
void clear_max_size(GdkDisplay* display, unsigned long xid);
// The _NET_WM_STATE atom `state` ("_NET_WM_STATE_ABOVE") of a toplevel:
// asked of the window manager, read from the property.
void set_wm_state(GdkDisplay* display, unsigned long xid, const char* state, bool on);
bool has_wm_state(GdkDisplay* display, unsigned long xid, const char* state);
void set_urgency(GdkDisplay* display, unsigned long xid, bool urgent);
// _NET_WM_ICON from straight RGBA pixels; nothing removes it.
void set_icon(GdkDisplay* display, unsigned long xid, const OwnedImage* icon);
std::optional<PhysicalPosition> pointer(GdkDisplay* display);
void warp_pointer(GdkDisplay* display, int x, int y);
// Confines the pointer to the toplevel, or releases it.
void confine_pointer(GdkDisplay* display, unsigned long xid, bool on);
}  // namespace x11

// A menu label as GTK shows it written: "_" escaped (GTK takes it for a mnemonic mark).
std::string menu_label_text(std::string_view label);

// Editing commands and window actions of the standard items.
void perform_standard(GtkPlatform& platform, StandardAction action);

}  // namespace morvel::platform::gtk
