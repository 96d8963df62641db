// Native windows: creation from a WindowSpec, their events and queries (size,
// frame, state).
#include <cctype>
#include <cmath>

#include "shell/platform/gtk/gtk_internal.hpp"

namespace morvel::platform::gtk {

namespace {

int to_request(double v) { return v > 0 ? static_cast<int>(std::lround(v)) : -1; }

double surface_scale(GtkWindow* window) {
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

// The window's menu bar sits above the content in a vertical box; both are ours
// so that the content's size is known exactly.
GtkWidget* menubar_of(GtkWindow* window) {
  GtkWidget* box = gtk_window_get_child(window);
  return box != nullptr ? gtk_widget_get_first_child(box) : nullptr;
}

int menubar_height(GtkWidget* menubar) {
  if (menubar == nullptr || !gtk_widget_get_visible(menubar)) return 0;
  int natural = 0;
  gtk_widget_measure(menubar, GTK_ORIENTATION_VERTICAL, -1, nullptr, &natural, nullptr, nullptr);
  return natural;
}

}  // namespace

// GTK 4 has no maximum size; on X11 it goes into the size hints, which GDK
// rewrites whenever it lays the window out, so this runs again each time it does.
void GtkPlatform::apply_max_size(WindowRec* rec) {
  if (!rec->max_size || rec->xid == 0 || rec->destroying) return;
  GtkWindow* window = rec->window;
  const double scale = surface_scale(window);
  const int extra = menubar_height(menubar_of(window));
  // A dimension of 0 has no limit of its own.
  constexpr int kNoLimit = 32767;  // the X protocol's largest window size
  const auto limit = [&](double points, int more) {
    return points > 0 ? static_cast<int>(std::lround((points + more) * scale)) : kNoLimit;
  };
  x11::set_max_size(gtk_widget_get_display(GTK_WIDGET(window)), rec->xid, limit(rec->max_size->width, 0),
                    limit(rec->max_size->height, extra));
}

namespace {

void place_window(WindowRec* rec) {
  GtkWindow* window = rec->window;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  rec->xid = x11::surface_xid(surface);
  if (rec->xid == 0) return;  // not X11: the compositor places the window
  rec->platform->apply_max_size(rec);
  if (rec->icon) x11::set_icon(display, rec->xid, &*rec->icon);
  LogicalPosition at;
  if (rec->position) {
    at = *rec->position;
  } else {
    // Centred in the primary screen's usable area. The window manager's frame
    // is not known before the window is mapped: the client area counts as
    // the window.
    const auto desktop = rec->platform->desktop();
    if (!desktop || desktop->screens.empty()) return;
    int width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    at = geometry::centred({static_cast<double>(width), static_cast<double>(height)},
                           desktop->screens.front().visible_frame);
  }
  const PhysicalPosition device = geometry::to_physical(at, surface_scale(window));
  x11::move_window(display, rec->xid, device.x, device.y);
  rec->placed = true;
}

gboolean on_close_request(GtkWindow*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  rec->platform->request_close(rec);
  return TRUE;  // closed above when the core allowed it, else kept open
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  rec->platform->window_gone(rec);
}

void on_active(GObject*, GParamSpec*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  if (rec->destroying || rec->platform->delegate() == nullptr) return;
  rec->platform->delegate()->window_focus_changed(rec->id, gtk_window_is_active(rec->window) != 0);
}

void on_scale(GObject*, GParamSpec*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  if (rec->destroying || rec->platform->delegate() == nullptr) return;
  rec->platform->delegate()->window_scale_changed(rec->id, surface_scale(rec->window),
                                                  rec->platform->inner_size(rec->id));
}

void on_after_paint(GdkFrameClock*, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  rec->platform->check_window_size(rec);
}

// GTK's own inspector (Ctrl+Shift+I, Ctrl+Shift+D) is a developer tool that can
// change any widget, the web view's settings included; like the web inspector,
// the application never offers it: the key signal is stopped before GTK's own
// handler runs.
gboolean on_enable_debugging(GtkWindow* window, gboolean, gpointer) {
  g_signal_stop_emission_by_name(window, "enable-debugging");
  return TRUE;
}

void on_realize(GtkWidget* widget, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  place_window(rec);
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
    rec->frame_handler = connect(clock, "after-paint", &on_after_paint, rec);
}

// A Wayland toplevel exists once the window is mapped, named after the
// program; it is renamed after the application at once.
void on_map(GtkWidget* widget, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  wayland::set_application_id(gtk_native_get_surface(GTK_NATIVE(widget)), rec->platform->application_id());
}

void on_unrealize(GtkWidget* widget, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  if (rec->frame_handler != 0) {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
      g_signal_handler_disconnect(clock, rec->frame_handler);
    rec->frame_handler = 0;
  }
  rec->xid = 0;
}

bool contains_dark(const char* name) {
  if (name == nullptr) return false;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("dark") != std::string::npos;
}

}  // namespace

Result<WindowId> GtkPlatform::create_window(const WindowSpec& options) {
  if (!launched_) return err("windows can be created only after launch");
  auto rec = std::make_unique<WindowRec>();
  rec->platform = this;
  rec->id = WindowId{next_id_++};
  rec->title = options.title;
  rec->fixed_theme = options.theme;
  rec->position = options.position;
  rec->max_size = options.max_size;
  if (options.icon &&
      options.icon->rgba.size() == std::size_t{options.icon->width} * options.icon->height * 4)
    rec->icon = OwnedImage{
        {options.icon->rgba.begin(), options.icon->rgba.end()}, options.icon->width, options.icon->height};

  GtkWidget* widget = gtk_application_window_new(app_);
  auto* window = GTK_WINDOW(widget);
  rec->window = window;
  // The menu bar is our own widget (see menubar_of), not the built-in one.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_resizable(window, options.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, options.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, options.closable ? TRUE : FALSE);

  // The bar stays empty until the window is first shown (fill_menubar): the
  // core creates the window's web view in this turn, whose load should not
  // wait for menu widgets, and its setup may still replace the menu.
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  Ref<GMenu> empty(g_menu_new());
  GtkWidget* menubar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(empty.get()));
  gtk_widget_set_visible(menubar, FALSE);
  gtk_box_append(GTK_BOX(box), menubar);
  rec->content = gtk_overlay_new();
  gtk_widget_set_hexpand(rec->content, TRUE);
  gtk_widget_set_vexpand(rec->content, TRUE);
  gtk_box_append(GTK_BOX(box), rec->content);
  gtk_window_set_child(window, box);

  // The content gets exactly the requested size; the menu bar comes on top of it.
  if (options.min_size) {
    gtk_widget_set_size_request(rec->content, to_request(options.min_size->width),
                                to_request(options.min_size->height));
  }
  gtk_window_set_default_size(window, static_cast<int>(std::lround(options.size.width)),
                              static_cast<int>(std::lround(options.size.height)));

  // Menu shortcuts act on keys the page did not consume: they sit in the bubble
  // phase of the window, which WebKit re-sends unhandled keys through. (GTK's
  // application accelerators would run in the capture phase, before the page.)
  // Shortcuts that WebKit would type as text (no Ctrl or Alt) come first instead.
  GtkEventController* keys = gtk_shortcut_controller_new_for_model(G_LIST_MODEL(shortcuts_.get()));
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_BUBBLE);
  gtk_widget_add_controller(widget, keys);
  GtkEventController* text_keys = gtk_shortcut_controller_new_for_model(G_LIST_MODEL(text_shortcuts_.get()));
  gtk_event_controller_set_propagation_phase(text_keys, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(widget, text_keys);
  connect(window, "close-request", &on_close_request, rec.get());
  connect(window, "enable-debugging", &on_enable_debugging, rec.get());
  connect(window, "destroy", &on_destroy, rec.get());
  connect(window, "notify::is-active", &on_active, rec.get());
  connect(window, "notify::scale-factor", &on_scale, rec.get());
  g_signal_connect_data(window, "realize", reinterpret_cast<GCallback>(&on_realize), rec.get(), nullptr,
                        G_CONNECT_AFTER);
  connect(window, "unrealize", &on_unrealize, rec.get());
  g_signal_connect_data(window, "map", reinterpret_cast<GCallback>(&on_map), rec.get(), nullptr,
                        G_CONNECT_AFTER);

  if (display_watched_ == nullptr) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    display_watched_ = display;
    configure_watch_ = x11::watch_configure(
        display,
        [this](unsigned long xid) {
          for (auto& [id, w] : windows_)
            if (w->xid == xid && !w->destroying) check_window_position(w.get());
        },
        [this](unsigned long xid) {
          for (auto& [id, w] : windows_)
            if (w->xid == xid) apply_max_size(w.get());
        });
    GtkSettings* settings = gtk_settings_get_for_display(display);
    settings_watched_ = settings;
    auto theme_changed =
        +[](GObject*, GParamSpec*, gpointer self) { static_cast<GtkPlatform*>(self)->report_theme_to_all(); };
    connect(settings, "notify::gtk-application-prefer-dark-theme", theme_changed, this);
    connect(settings, "notify::gtk-theme-name", theme_changed, this);
  }

  if (options.maximized) gtk_window_maximize(window);
  if (options.fullscreen) gtk_window_fullscreen(window);
  const WindowId id = rec->id;
  windows_.emplace(static_cast<std::uint64_t>(id), std::move(rec));
  if (options.visible) {
    // Shown on the next turn of the loop: the web view that the core creates
    // right after the window then starts its web process and its load first,
    // and mapping the window overlaps with them instead of delaying them.
    struct Show {
      GtkPlatform* platform;
      WindowId id;
      bool focus;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          auto* show = static_cast<Show*>(data);
          auto it = show->platform->windows_.find(static_cast<std::uint64_t>(show->id));
          if (it != show->platform->windows_.end() && !it->second->destroying) {
            show->platform->fill_menubar(it->second.get());
            if (show->focus)
              gtk_window_present(it->second->window);
            else
              gtk_widget_set_visible(GTK_WIDGET(it->second->window), TRUE);
          }
          return G_SOURCE_REMOVE;
        },
        new Show{this, id, options.focus}, +[](gpointer data) { delete static_cast<Show*>(data); });
  } else {
    fill_menubar(find_window(id));
    gtk_widget_realize(widget);
  }
  return id;
}

void GtkPlatform::fill_menubar(WindowRec* rec) {
  GtkWidget* bar = menubar_of(rec->window);
  if (bar == nullptr) return;
  Ref<GMenu> empty(g_menu_new());
  gtk_popover_menu_bar_set_menu_model(GTK_POPOVER_MENU_BAR(bar),
                                      G_MENU_MODEL(menubar_ ? menubar_.get() : empty.get()));
  gtk_widget_set_visible(bar, menubar_ ? TRUE : FALSE);
  if (!std::exchange(rec->menubar_pending, false)) return;
  int width = 0, height = 0;
  gtk_window_get_default_size(rec->window, &width, &height);
  gtk_window_set_default_size(rec->window, width, height + menubar_height(bar));
}

void GtkPlatform::request_close(WindowRec* rec) {
  if (rec->destroying || delegate_ == nullptr) return;
  if (delegate_->window_close_requested(rec->id)) gtk_window_destroy(rec->window);
}

void GtkPlatform::destroy_window(WindowId id) {
  WindowRec* rec = find_window(id);
  if (rec == nullptr || rec->destroying) return;
  gtk_window_destroy(rec->window);
}

void GtkPlatform::window_gone(WindowRec* rec) {
  if (rec->destroying) return;
  rec->destroying = true;
  const WindowId id = rec->id;
  g_signal_handlers_disconnect_by_data(rec->window, rec);
  if (rec->frame_handler != 0) {
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(rec->window)))
      g_signal_handler_disconnect(clock, rec->frame_handler);
    rec->frame_handler = 0;
  }
  windows_.erase(static_cast<std::uint64_t>(id));
  // Reported on the next turn: the core may be inside destroy_window right now.
  queue_->post([this, id] {
    if (delegate_ != nullptr) delegate_->window_destroyed(id);
  });
}

bool GtkPlatform::check_window_size(WindowRec* rec) {
  if (rec->destroying) return false;
  const int width = gtk_widget_get_width(rec->content);
  const int height = gtk_widget_get_height(rec->content);
  if (width <= 0 || height <= 0) return false;
  const LogicalSize size{static_cast<double>(width), static_cast<double>(height)};
  if (size == rec->last_size) return false;
  rec->last_size = size;
  if (delegate_ != nullptr) delegate_->window_resized(rec->id, size);
  return true;
}

void GtkPlatform::check_window_position(WindowRec* rec) {
  if (delegate_ == nullptr) return;
  auto pos = x11::outer_position(gtk_widget_get_display(GTK_WIDGET(rec->window)), rec->xid);
  if (!pos || pos == rec->last_position) return;
  rec->last_position = pos;
  delegate_->window_moved(rec->id, *pos);
}

Theme GtkPlatform::system_theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return Theme::Light;
  gboolean prefer_dark = FALSE;
  char* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  const bool dark = prefer_dark != 0 || contains_dark(name);
  g_free(name);
  return dark ? Theme::Dark : Theme::Light;
}

void GtkPlatform::report_theme_to_all() {
  if (delegate_ == nullptr) return;
  std::vector<WindowId> ids;
  for (auto& [id, rec] : windows_)
    if (!rec->destroying && !rec->fixed_theme) ids.push_back(rec->id);
  const Theme now = system_theme();
  for (WindowId id : ids) delegate_->window_theme_changed(id, now);
}

std::string GtkPlatform::window_title(WindowId id) const {
  const WindowRec* rec = find_window(id);
  return rec != nullptr ? rec->title : std::string();
}

LogicalSize GtkPlatform::inner_size(WindowId id) const {
  const WindowRec* rec = find_window(id);
  if (rec == nullptr) return {};
  const int width = gtk_widget_get_width(rec->content);
  const int height = gtk_widget_get_height(rec->content);
  if (width > 0 && height > 0) return {static_cast<double>(width), static_cast<double>(height)};
  // Not laid out yet: the size it was created with.
  int dw = 0, dh = 0;
  gtk_window_get_default_size(rec->window, &dw, &dh);
  return {static_cast<double>(dw), static_cast<double>(dh - menubar_height(menubar_of(rec->window)))};
}

double GtkPlatform::scale_factor(WindowId id) const {
  const WindowRec* rec = find_window(id);
  return rec != nullptr ? surface_scale(rec->window) : 1.0;
}

Theme GtkPlatform::theme(WindowId id) const {
  const WindowRec* rec = find_window(id);
  if (rec != nullptr && rec->fixed_theme) return *rec->fixed_theme;
  return system_theme();
}

bool GtkPlatform::is_focused(WindowId id) const {
  const WindowRec* rec = find_window(id);
  return rec != nullptr && gtk_window_is_active(rec->window) != 0;
}

// Positions come from the X server (GTK 4 has no API for them) in device
// pixels and are handed over in points: divided by the scale GDK applies.
WindowFrame GtkPlatform::window_frame(WindowId id) const {
  const WindowRec* rec = find_window(id);
  if (rec == nullptr) return {};
  const double scale = surface_scale(rec->window);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(rec->window));
  const LogicalSize size = inner_size(id);
  WindowFrame f;
  // The content area: the client's origin, then the content widget's place in
  // the window's surface.
  Rect client{};
  if (auto origin = x11::client_origin(display, rec->xid))
    client = {origin->x / scale, origin->y / scale, 0, 0};
  graphene_point_t at{};
  const graphene_point_t zero{};
  if (!gtk_widget_compute_point(rec->content, GTK_WIDGET(rec->window), &zero, &at)) at = zero;
  double tx = 0, ty = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(rec->window), &tx, &ty);
  f.content = {client.x + tx + at.x, client.y + ty + at.y, size.width, size.height};
  if (auto frame = x11::frame_rect(display, rec->xid)) {
    f.outer = {frame->x / scale, frame->y / scale, frame->width / scale, frame->height / scale};
  } else {
    f.outer = f.content;
  }
  return f;
}

WindowState GtkPlatform::window_state(WindowId id) const {
  const WindowRec* rec = find_window(id);
  if (rec == nullptr) return {};
  GtkWindow* w = rec->window;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w));
  GdkToplevelState state{};
  if (surface != nullptr && GDK_IS_TOPLEVEL(surface)) state = gdk_toplevel_get_state(GDK_TOPLEVEL(surface));
  WindowState s;
  s.visible = gtk_widget_get_visible(GTK_WIDGET(w)) != 0;
  s.minimized = (state & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  s.maximized = gtk_window_is_maximized(w) != 0;
  s.fullscreen = gtk_window_is_fullscreen(w) != 0;
  s.focused = gtk_window_is_active(w) != 0;
  s.decorated = gtk_window_get_decorated(w) != 0;
  s.resizable = gtk_window_get_resizable(w) != 0;
  // The window manager offers maximising for resizable windows and always
  // offers minimising; GTK cannot change either.
  s.maximizable = s.resizable;
  s.minimizable = true;
  s.closable = gtk_window_get_deletable(w) != 0;
  s.enabled = gtk_widget_get_sensitive(GTK_WIDGET(w)) != 0;
  s.always_on_top = x11::has_wm_state(gtk_widget_get_display(GTK_WIDGET(w)), rec->xid, "_NET_WM_STATE_ABOVE");
  return s;
}

}  // namespace morvel::platform::gtk
