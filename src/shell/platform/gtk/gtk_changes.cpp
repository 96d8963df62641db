// What GTK can do, and the changes of windows, web views and the application
// that the core asks for. Each table and each change names every change of
// the seam: one added there does not compile here until it is decided on.
// Positions go to the X server (GTK 4 has no API for them) in device pixels:
// points times the scale GDK applies.
#include <gtk/gtkunixprint.h>

#include <cmath>

#include "shell/platform/gtk/gtk_internal.hpp"
#include "util/overload.hpp"

namespace morvel::platform::gtk {

namespace {

// GTK's factor is a whole number and can change when the window moves to another monitor, so it is
// read when needed, not kept.
double scale_of(GtkWindow* window) {
  return static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

const char* css_cursor(CursorIcon icon) {
  // There is no default label, so a compiler that checks switches over enums can report an
  // enumerator left out. The return after the switch covers values outside the enumeration.
  switch (icon) {
    case CursorIcon::Default:
      // A null name clears the cursor set on the widget, which then shows what it inherits.
      // `Arrow` differs: it sets the named arrow explicitly.
      return nullptr;  // the widget's own
    case CursorIcon::Crosshair:
      return "crosshair";
    case CursorIcon::Hand:
      return "pointer";
    case CursorIcon::Arrow:
      return "default";
    case CursorIcon::Move:
      return "move";
    case CursorIcon::Text:
      return "text";
    case CursorIcon::Wait:
      return "wait";
    case CursorIcon::Help:
      return "help";
    case CursorIcon::Progress:
      return "progress";
    case CursorIcon::NotAllowed:
      return "not-allowed";
    case CursorIcon::ContextMenu:
      return "context-menu";
    case CursorIcon::Cell:
      return "cell";
    case CursorIcon::VerticalText:
      return "vertical-text";
    case CursorIcon::Alias:
      return "alias";
    case CursorIcon::Copy:
      return "copy";
    case CursorIcon::NoDrop:
      return "no-drop";
    case CursorIcon::Grab:
      return "grab";
    case CursorIcon::Grabbing:
      return "grabbing";
    case CursorIcon::AllScroll:
      return "all-scroll";
    case CursorIcon::ZoomIn:
      return "zoom-in";
    case CursorIcon::ZoomOut:
      return "zoom-out";
    case CursorIcon::EResize:
      return "e-resize";
    case CursorIcon::NResize:
      return "n-resize";
    case CursorIcon::NeResize:
      return "ne-resize";
    case CursorIcon::NwResize:
      return "nw-resize";
    case CursorIcon::SResize:
      return "s-resize";
    case CursorIcon::SeResize:
      return "se-resize";
    case CursorIcon::SwResize:
      return "sw-resize";
    case CursorIcon::WResize:
      return "w-resize";
    case CursorIcon::EwResize:
      return "ew-resize";
    case CursorIcon::NsResize:
      return "ns-resize";
    case CursorIcon::NeswResize:
      return "nesw-resize";
    case CursorIcon::NwseResize:
      return "nwse-resize";
    case CursorIcon::ColResize:
      return "col-resize";
    case CursorIcon::RowResize:
      return "row-resize";
  }
  return nullptr;
}

GdkSurfaceEdge edge_of(ResizeEdge e) {
  switch (e) {
    case ResizeEdge::East:
      return GDK_SURFACE_EDGE_EAST;
    case ResizeEdge::North:
      return GDK_SURFACE_EDGE_NORTH;
    case ResizeEdge::NorthEast:
      return GDK_SURFACE_EDGE_NORTH_EAST;
    case ResizeEdge::NorthWest:
      return GDK_SURFACE_EDGE_NORTH_WEST;
    case ResizeEdge::South:
      return GDK_SURFACE_EDGE_SOUTH;
    case ResizeEdge::SouthEast:
      return GDK_SURFACE_EDGE_SOUTH_EAST;
    case ResizeEdge::SouthWest:
      return GDK_SURFACE_EDGE_SOUTH_WEST;
    case ResizeEdge::West:
      return GDK_SURFACE_EDGE_WEST;
  }
  return GDK_SURFACE_EDGE_EAST;
}

// The toplevel surface and the pointer where it is: what a move or resize
// started by the window manager needs.
template <class Start>
void begin_with_pointer(GtkWindow* window, Start start) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  // A window has no surface until it is realized, and the cast to GdkToplevel below needs a
  // surface of that kind. Otherwise the request is dropped without a sign to the caller.
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return;
  GdkDevice* device =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window))));
  if (device == nullptr) return;
  double x = 0, y = 0;
  // The position is relative to the surface, which is the form the toplevel's move and resize
  // calls expect.
  gdk_surface_get_device_position(surface, device, &x, &y, nullptr);
  // `start` runs before this function returns and is not kept, so it may safely capture the
  // caller's locals by reference.
  start(GDK_TOPLEVEL(surface), device, x, y);
}

// Whole points for margins and size requests: 2.5 gives 3, while -10 and NaN both fail the
// comparison and give 0.
int margin(double points) { return points > 0 ? static_cast<int>(std::lround(points)) : 0; }

}  // namespace

// ---------------------------------------------------------------- what GTK can do

bool GtkPlatform::supports(const WindowChange& change) const {
  namespace c = window_change;
  // Read once, so that one call answers from one value. The lambdas below capture this local by
  // reference, which holds because the visit ends before the function returns.
  const bool x11 = x11_.load();
  return exhaustive_visit(
      Overload{
          Answer<true, c::SetTitle, c::SetVisible, c::SetMaximized, c::SetMinimized, c::SetFullscreen,
                 c::SetSimpleFullscreen, c::Focus, c::SetContentSize, c::SetMinSize, c::StartDrag,
                 c::StartResizeDrag, c::SetCursorIcon, c::SetBackgroundColor>{},
          // Through the X server: GTK 4 neither moves windows nor limits their size.
          [&](const c::SetOrigin&) { return x11; },
          [&](const c::SetMaxSize&) { return x11; },
          [&](const c::RequestAttention&) { return x11; },
          [&](const c::SetIcon&) { return x11; },
          [&](const c::SetFlag& f) {
            // The flags fall into three groups: those GTK sets itself, those set through the X
            // server, and those not supported. This must agree with the switch in `change_window`,
            // where the last group does nothing.
            switch (f.flag) {
              case WindowFlag::Resizable:
              case WindowFlag::Closable:
              case WindowFlag::Decorations:
              case WindowFlag::CursorVisible:
              case WindowFlag::IgnoreCursorEvents:
              case WindowFlag::Enabled:
                return true;
              case WindowFlag::AlwaysOnTop:
              case WindowFlag::AlwaysOnBottom:
              case WindowFlag::VisibleOnAllWorkspaces:
              case WindowFlag::SkipTaskbar:
              case WindowFlag::CursorGrab:
                return x11;
              case WindowFlag::Maximizable:
              case WindowFlag::Minimizable:
              case WindowFlag::ContentProtected:
              case WindowFlag::Shadow:
              case WindowFlag::Focusable:
                return false;
            }
            return false;
          },
          // One appearance for the whole display; no effects, badges, progress
          // or title-bar styles of a window's own.
          Answer<false, c::SetTheme, c::SetEffects, c::SetBadgeCount, c::SetBadgeLabel, c::SetProgress,
                 c::SetTitleBarStyle>{},
      },
      change);
}

bool GtkPlatform::supports(const WebviewChange& change) const {
  namespace c = webview_change;
  // Support for web view changes does not depend on the X server: they all go through GTK or
  // WebKit, so the answer is fixed for each type.
  return exhaustive_visit(
      Overload{
          Answer<true, c::Close, c::SetVisible, c::Focus, c::SetBounds, c::SetZoom, c::SetBackgroundColor,
                 c::SetAutoResize, c::MoveTo, c::ClearBrowsingData, c::Print>{},
      },
      change);
}

bool GtkPlatform::supports(const AppChange& change) const {
  namespace c = app_change;
  return exhaustive_visit(
      Overload{
          Answer<true, c::SetVisible, c::SetTheme>{},
          // No Dock; the pointer is moved through the X server.
          Answer<false, c::SetDockVisible>{},
          [&](const c::SetPointerPosition&) { return x11_.load(); },
      },
      change);
}

// ---------------------------------------------------------------- windows

void GtkPlatform::apply_cursor(WindowRec* rec) {
  // Hiding overrides the shape without erasing it: `rec->cursor` is kept, so clearing
  // `cursor_hidden` and calling this again brings the last chosen shape back.
  const char* name = rec->cursor_hidden ? "none" : css_cursor(rec->cursor);
  gtk_widget_set_cursor_from_name(GTK_WIDGET(rec->window), name);
  // The web view shows its own pointer shapes: it gets the window's until the
  // page's pointer shape changes again.
  for (auto& [id, v] : webviews_)
    if (v->window == rec->id) gtk_widget_set_cursor_from_name(GTK_WIDGET(v->view), name);
}

void GtkPlatform::change_window(WindowId id, const WindowChange& change) {
  WindowRec* rec = find_window(id);
  // Changes to an unknown window, or to one already being destroyed, are dropped silently.
  // Everything below relies on a live record and GtkWindow.
  if (rec == nullptr || rec->destroying) return;
  GtkWindow* w = rec->window;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  const double scale = scale_of(w);
  namespace c = window_change;
  exhaustive_visit(
      Overload{
          [&](const c::SetTitle& v) {
            // The record keeps its own copy of the title beside the one handed to GTK.
            rec->title = v.title;
            gtk_window_set_title(w, v.title.c_str());
          },
          [&](const c::SetVisible& v) { gtk_widget_set_visible(GTK_WIDGET(w), v.visible ? TRUE : FALSE); },
          [&](const c::SetMaximized& v) { v.maximized ? gtk_window_maximize(w) : gtk_window_unmaximize(w); },
          [&](const c::SetMinimized& v) { v.minimized ? gtk_window_minimize(w) : gtk_window_unminimize(w); },
          [&](const c::SetFullscreen& v) {
            v.fullscreen ? gtk_window_fullscreen(w) : gtk_window_unfullscreen(w);
          },
          // GTK has one kind of full screen.
          [&](const c::SetSimpleFullscreen& v) {
            v.fullscreen ? gtk_window_fullscreen(w) : gtk_window_unfullscreen(w);
          },
          [&](const c::Focus&) { gtk_window_present(w); },
          [&](const c::SetContentSize& v) {
            // The menu bar comes on top of the content.
            const int extra = gtk_widget_get_height(rec->content) > 0
                                  ? gtk_widget_get_height(GTK_WIDGET(w)) - gtk_widget_get_height(rec->content)
                                  : 0;
            // The default size covers the whole window, so the height outside the content is
            // added: a window 630 tall with content 600 tall has 30 extra, and a wanted 500
            // becomes 530. Before the first layout the content's height is 0 and nothing is added.
            // The size is in points, so the scale plays no part here.
            gtk_window_set_default_size(w, static_cast<int>(std::lround(v.size.width)),
                                        static_cast<int>(std::lround(v.size.height)) + extra);
          },
          [&](const c::SetOrigin& v) {
            // Rounded after scaling, so that half points survive on a scaled display: 10.5 at
            // scale 2 is 21, where rounding first would give 22.
            x11::move_window(display, rec->xid, static_cast<int>(std::lround(v.origin.x * scale)),
                             static_cast<int>(std::lround(v.origin.y * scale)));
          },
          [&](const c::SetMinSize& v) {
            // -1 lifts GTK's size request, so no size at all, or a dimension not above 0, means no
            // minimum there. Width and height are decided separately: 400 by 0 limits the width
            // alone. The request sits on the content, not the window, so the menu bar's height is
            // not counted in it.
            const auto request = [](double d) { return d > 0 ? static_cast<int>(std::lround(d)) : -1; };
            gtk_widget_set_size_request(rec->content, v.size ? request(v.size->width) : -1,
                                        v.size ? request(v.size->height) : -1);
          },
          [&](const c::SetMaxSize& v) {
            // Stored before the limit is applied, because `apply_max_size` is handed nothing but
            // the record. Clearing it stores the empty value too, so the record does not keep an
            // old limit.
            rec->max_size = v.size;
            if (v.size) {
              apply_max_size(rec);
            } else {
              x11::clear_max_size(display, rec->xid);
            }
          },
          [&](const c::SetFlag& v) {
            // GTK's setters take a gboolean, the X helpers the plain bool.
            const gboolean on = v.on ? TRUE : FALSE;
            switch (v.flag) {
              case WindowFlag::Resizable:
                gtk_window_set_resizable(w, on);
                break;
              case WindowFlag::Closable:
                gtk_window_set_deletable(w, on);
                break;
              case WindowFlag::Decorations:
                gtk_window_set_decorated(w, on);
                break;
              case WindowFlag::Enabled:
                gtk_widget_set_sensitive(GTK_WIDGET(w), on);
                break;
              case WindowFlag::AlwaysOnTop:
                // The window manager keeps these states as atoms on the X window, addressed by its
                // XID. Above and below are separate atoms, and setting one here does not clear the
                // other.
                x11::set_wm_state(display, rec->xid, "_NET_WM_STATE_ABOVE", v.on);
                break;
              case WindowFlag::AlwaysOnBottom:
                x11::set_wm_state(display, rec->xid, "_NET_WM_STATE_BELOW", v.on);
                break;
              case WindowFlag::VisibleOnAllWorkspaces:
                x11::set_wm_state(display, rec->xid, "_NET_WM_STATE_STICKY", v.on);
                break;
              case WindowFlag::SkipTaskbar:
                x11::set_wm_state(display, rec->xid, "_NET_WM_STATE_SKIP_TASKBAR", v.on);
                // Two atoms for one flag: the window leaves the pager as well as the taskbar, and
                // both are set back together.
                x11::set_wm_state(display, rec->xid, "_NET_WM_STATE_SKIP_PAGER", v.on);
                break;
              case WindowFlag::CursorGrab:
                x11::confine_pointer(display, rec->xid, v.on);
                break;
              case WindowFlag::CursorVisible:
                // The flag says visible, the record says hidden, hence the negation.
                // `apply_cursor` reads the record, so the field has to be set first.
                rec->cursor_hidden = !v.on;
                apply_cursor(rec);
                break;
              case WindowFlag::IgnoreCursorEvents:
                if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(w))) {
                  // An empty region lets every pointer event pass through the window; a null one
                  // gives the whole surface its input back. So `none` is created when the flag
                  // goes on and stays null when it goes off.
                  cairo_region_t* none = v.on ? cairo_region_create() : nullptr;
                  gdk_surface_set_input_region(surface, none);
                  // The surface does not take over this reference, so it is released here, and a
                  // null region is skipped.
                  if (none != nullptr) cairo_region_destroy(none);
                }
                break;
              case WindowFlag::Maximizable:
              case WindowFlag::Minimizable:
              case WindowFlag::ContentProtected:
              case WindowFlag::Shadow:
              case WindowFlag::Focusable:
                break;  // not supported
            }
          },
          [&](const c::StartDrag&) {
            // The move is given to the window manager as a drag with the primary button, starting
            // from the pointer's present place; GTK reports no result to the caller.
            begin_with_pointer(w, [](GdkToplevel* t, GdkDevice* d, double x, double y) {
              gdk_toplevel_begin_move(t, d, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
            });
          },
          [&](const c::StartResizeDrag& v) {
            // The edge is translated before the call and captured by value, so the callback does
            // not depend on `v`.
            begin_with_pointer(w, [edge = edge_of(v.edge)](GdkToplevel* t, GdkDevice* d, double x, double y) {
              gdk_toplevel_begin_resize(t, edge, d, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
            });
          },
          [&](const c::RequestAttention& v) { x11::set_urgency(display, rec->xid, v.kind.has_value()); },
          [&](const c::SetCursorIcon& v) {
            // While the pointer is hidden this changes nothing on screen: the new shape is
            // remembered and appears when the pointer is shown again.
            rec->cursor = v.icon;
            apply_cursor(rec);
          },
          [&](const c::SetBackgroundColor& v) {
            GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(w));
            // The old provider has to leave the style context while there is still a pointer to
            // it. Resetting the reference first would leave the old rule in force, and each new
            // colour would add another provider.
            if (rec->background)
              gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(rec->background.get()));
            rec->background.reset();
            // No colour means the theme's background again: the old provider is already gone and
            // none replaces it.
            if (!v.color) return;
            rec->background = Ref<GtkCssProvider>(gtk_css_provider_new());
            const std::string css = "window { background-color: rgba(" + std::to_string(v.color->r) + "," +
                                    std::to_string(v.color->g) + "," + std::to_string(v.color->b) + "," +
                                    std::to_string(v.color->a / 255.0) + "); }";
            gtk_css_provider_load_from_data(rec->background.get(), css.c_str(),
                                            static_cast<gssize>(css.size()));
            // Application priority ranks above the theme, so this rule wins over the theme's
            // window background. The provider is added to this window's own context, not to the
            // display, so other windows keep theirs.
            gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(rec->background.get()),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
          },
          [&](const c::SetIcon& v) {
            // The helper gets a pointer into the record's copy rather than into the change, so the
            // image stays valid for as long as the record holds it. Null stands for no icon.
            rec->icon = v.icon;
            x11::set_icon(display, rec->xid, rec->icon ? &*rec->icon : nullptr);
          },
          // Not supported (see `supports`).
          Ignore<c::SetTheme, c::SetEffects, c::SetBadgeCount, c::SetBadgeLabel, c::SetProgress,
                 c::SetTitleBarStyle>{},
      },
      change);
}

// ---------------------------------------------------------------- web views

void GtkPlatform::change_webview(WebviewId id, const WebviewChange& change) {
  WebviewRec* rec = find_webview(id);
  // A web view that is already closed has no record, and the change is dropped.
  if (rec == nullptr) return;
  WebKitWebView* view = rec->view;
  GtkWidget* widget = GTK_WIDGET(view);
  namespace c = webview_change;
  // Takes the view out of its overlay. An overlay holds one main child and any number of overlays
  // above it, and each kind has its own removal call. Removal drops the overlay's reference, which
  // may be the last one, so callers hold their own around this.
  auto detach = [&] {
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (parent == nullptr || !GTK_IS_OVERLAY(parent)) return;
    if (gtk_overlay_get_child(GTK_OVERLAY(parent)) == widget) {
      gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
    } else {
      gtk_overlay_remove_overlay(GTK_OVERLAY(parent), widget);
    }
  };
  // On, the view stretches over the content area and follows its size. Off, it is aligned to the
  // top-left corner and keeps the size it has now.
  auto fill = [&](bool on) {
    gtk_widget_set_halign(widget, on ? GTK_ALIGN_FILL : GTK_ALIGN_START);
    gtk_widget_set_valign(widget, on ? GTK_ALIGN_FILL : GTK_ALIGN_START);
    if (on) {
      gtk_widget_set_margin_start(widget, 0);
      gtk_widget_set_margin_top(widget, 0);
      // A size request acts as a minimum. One left from earlier bounds would keep the window from
      // shrinking below it, so it is lifted together with the margins.
      gtk_widget_set_size_request(widget, -1, -1);
    } else if (gtk_widget_get_width(widget) > 0) {
      // Without a request the view would fall back to its natural size once it no longer fills. A
      // width of 0 means it has not been laid out yet, so there is no size to hold.
      gtk_widget_set_size_request(widget, gtk_widget_get_width(widget), gtk_widget_get_height(widget));
    }
  };
  exhaustive_visit(
      Overload{
          [&](const c::Close&) {
            // The extra reference keeps the view alive through both steps below. After
            // `webview_gone` the record must not be used, and `detach` works from the widget alone
            // for that reason.
            g_object_ref(view);
            webview_gone(rec);  // forgets the record; its signals are disconnected
            detach();
            g_object_unref(view);
          },
          [&](const c::SetVisible& v) { gtk_widget_set_visible(widget, v.visible ? TRUE : FALSE); },
          [&](const c::Focus&) { gtk_widget_grab_focus(widget); },
          [&](const c::SetBounds& v) {
            // Placed inside the content area (margins cannot be negative).
            gtk_widget_set_halign(widget, GTK_ALIGN_START);
            // With start alignment on both axes the margins act as the position and the size
            // request as the size. The view stops following the window until auto-resize is
            // switched on again. Values are in points, which GTK scales itself, unlike the
            // positions sent to the X server.
            gtk_widget_set_valign(widget, GTK_ALIGN_START);
            gtk_widget_set_margin_start(widget, margin(v.bounds.x));
            gtk_widget_set_margin_top(widget, margin(v.bounds.y));
            gtk_widget_set_size_request(widget, margin(v.bounds.width), margin(v.bounds.height));
          },
          [&](const c::SetZoom& v) { webkit_web_view_set_zoom_level(view, v.factor); },
          [&](const c::SetBackgroundColor& v) {
            // No colour given means opaque white. GdkRGBA takes fractions of 1, so a channel of 51
            // becomes 0.2.
            const Rgba color = v.color.value_or(Rgba{255, 255, 255, 255});
            const GdkRGBA rgba{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
            webkit_web_view_set_background_color(view, &rgba);
          },
          [&](const c::SetAutoResize& v) { fill(v.on); },
          [&](const c::MoveTo& v) {
            WindowRec* target = find_window(v.window);
            // A move to the window the view is already in changes nothing, and a target being
            // destroyed would take the view down with it.
            if (target == nullptr || target->destroying || target->id == rec->window) return;
            // If the view was the old window's main one, that window must forget it before it
            // leaves, or its record would point at a view it no longer contains. Other views there
            // keep their places; none is promoted.
            if (WindowRec* from = find_window(rec->window); from != nullptr && from->webview == view)
              from->webview = nullptr;
            // Between leaving one overlay and entering the next the view has no parent to keep it
            // alive; this reference spans the gap.
            g_object_ref(view);
            detach();
            // The first view a window receives becomes the overlay's main child; later ones are
            // stacked above it. `target->webview` records whether the main place is taken, so it
            // changes together with the child.
            if (target->webview == nullptr) {
              target->webview = view;
              gtk_overlay_set_child(GTK_OVERLAY(target->content), widget);
            } else {
              gtk_overlay_add_overlay(GTK_OVERLAY(target->content), widget);
            }
            g_object_unref(view);
            // Later lookups go by this id: `apply_cursor` uses it to find a window's views, and
            // the next move uses it to find the window to leave.
            rec->window = target->id;
          },
          [&](const c::ClearBrowsingData&) {
            // The data belongs to the network session, so other views sharing that session lose
            // theirs too. A timespan of 0 covers data of any age. The clearing is asynchronous and
            // has no callback: this returns before it is done and its result is not reported.
            WebKitNetworkSession* session = webkit_web_view_get_network_session(view);
            webkit_website_data_manager_clear(webkit_network_session_get_website_data_manager(session),
                                              WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
          },
          [&](const c::Print&) { show_print_dialog(rec); },
      },
      change);
}

// ---------------------------------------------------------------- printing

namespace {

// One print dialog, and the web view it prints.
struct PrintJob {
  // Not owned: both signal handlers go through this pointer, so the platform has to outlive the
  // dialog.
  GtkPlatform* platform;
  // An id rather than a pointer, since the web view can be closed while the dialog is up; the
  // handlers look it up again when they run.
  WebviewId webview;
  Ref<WebKitPrintOperation> operation;
};

void on_print_response(GtkDialog* dialog, int response, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  // Any other response, or a web view that has gone in the meantime, prints nothing and just
  // closes the dialog.
  if (response == GTK_RESPONSE_OK && job->platform->find_webview(job->webview) != nullptr) {
    auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    // The dialog returns a new reference to the settings, released below once the operation has
    // them. The page setup is borrowed and must not be released.
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(unix_dialog);
    if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix_dialog))
      gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    webkit_print_operation_set_print_settings(job->operation.get(), settings);
    webkit_print_operation_set_page_setup(job->operation.get(),
                                          gtk_print_unix_dialog_get_page_setup(unix_dialog));
    g_object_unref(settings);
    webkit_print_operation_print(job->operation.get());  // without a dialog of its own
  }
  // Destroying the dialog runs the handler below and leads to the job being deleted, so `job` must
  // not be touched after this line.
  gtk_window_destroy(GTK_WINDOW(dialog));
}

// Clears the web view's pointer to the dialog, so that the next print request opens a new one
// instead of presenting a destroyed widget. The comparison leaves the field alone if it names
// another dialog.
void on_print_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  if (WebviewRec* rec = job->platform->find_webview(job->webview);
      rec != nullptr && rec->print_dialog == dialog)
    rec->print_dialog = nullptr;
}

}  // namespace

// GTK's print dialog, answered by a signal: nothing waits for it (WebKit's
// own dialog runs a loop of its own until it is answered, which holds the
// window's close and the application's end). It is transient for the window
// and goes with it.
void GtkPlatform::show_print_dialog(WebviewRec* rec) {
  // One dialog per web view: a second request brings the open one forward.
  if (rec->print_dialog != nullptr) {
    gtk_window_present(GTK_WINDOW(rec->print_dialog));
    return;
  }
  WindowRec* win = find_window(rec->window);
  if (win == nullptr || win->destroying) return;
  // The job belongs to the dialog from here on. The notify on the "destroy" connection deletes it;
  // the "response" connection shares the pointer without a notify, since a second one would delete
  // it twice. A return added between here and that connection would leak it.
  auto* job = new PrintJob{this, rec->id, Ref<WebKitPrintOperation>(webkit_print_operation_new(rec->view))};
  GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, win->window);
  auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  gtk_print_unix_dialog_set_embed_page_setup(unix_dialog, TRUE);
  // These are the options the printing side handles itself, so the dialog can offer them whatever
  // the printer supports. The cast is needed because combining C enum values yields an integer in
  // C++.
  gtk_print_unix_dialog_set_manual_capabilities(
      unix_dialog,
      static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                        GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                        GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                        GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
  // Not modal: GTK hands a modal dialog's parent's close requests to the
  // dialog, so the window could not be closed while it is up.
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  // When the window is destroyed the dialog goes too, which also runs the destroy handler and
  // frees the job.
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_signal_connect_data(dialog, "response", G_CALLBACK(&on_print_response), job, nullptr, GConnectFlags{});
  g_signal_connect_data(
      dialog, "destroy", G_CALLBACK(&on_print_dialog_destroyed), job,
      [](gpointer data, GClosure*) { delete static_cast<PrintJob*>(data); }, GConnectFlags{});
  // A borrowed pointer, valid until the destroy handler clears it.
  rec->print_dialog = dialog;
  gtk_window_present(GTK_WINDOW(dialog));
}

// ---------------------------------------------------------------- the application

void GtkPlatform::change_app(const AppChange& change) {
  namespace c = app_change;
  exhaustive_visit(Overload{
                       [&](const c::SetVisible& v) {
                         // Hiding is minimising every window, as the Hide menu item does.
                         for (auto& [id, rec] : windows_) {
                           // A window on its way out is neither raised nor minimised.
                           if (rec->destroying) continue;
                           if (v.visible) {
                             gtk_window_present(rec->window);
                           } else {
                             gtk_window_minimize(rec->window);
                           }
                         }
                       },
                       [&](const c::SetTheme& v) {
                         GtkSettings* settings = gtk_settings_get_default();
                         if (settings == nullptr) return;
                         // The desktop's preference is read before the first override and then
                         // kept. Read later, the property would return the value set here: with a
                         // light desktop, Dark writes TRUE, and a later change without a theme
                         // must still find FALSE.
                         if (!system_prefers_dark_) {
                           gboolean dark = FALSE;
                           g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
                           system_prefers_dark_ = dark;
                         }
                         const gboolean dark =
                             v.theme ? (*v.theme == Theme::Dark ? TRUE : FALSE) : *system_prefers_dark_;
                         g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
                       },
                       [&](const c::SetPointerPosition& v) {
                         // The change names no window, so the scale comes from the display through
                         // `pointer_scale`. Rounding follows scaling: 150.25 at scale 2 is 300.5
                         // and becomes 301.
                         GdkDisplay* display = gdk_display_get_default();
                         const double scale = pointer_scale(display);
                         x11::warp_pointer(display, static_cast<int>(std::lround(v.position.x * scale)),
                                           static_cast<int>(std::lround(v.position.y * scale)));
                       },
                       Ignore<c::SetDockVisible>{},  // not supported
                   },
                   change);
}

}  // namespace morvel::platform::gtk
