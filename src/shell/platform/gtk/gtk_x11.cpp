// What GTK 4 no longer offers on X11 and the backend still needs: placing a
// window, reading its frame position and hearing that it moved. GTK 4 has no
// move API and no move signal; the X server's configure notifications carry both.
// Our own header first: Xlib defines macros (Status, None, Bool) that clash with C++ names.
#include "shell/platform/gtk/gtk_internal.hpp"

#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace morvel::platform::gtk::x11 {

bool is_x11(GdkDisplay* display) { return display != nullptr && GDK_IS_X11_DISPLAY(display); }

unsigned long surface_xid(GdkSurface* surface) {
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return 0;
  return gdk_x11_surface_get_xid(surface);
}

void move_window(GdkDisplay* display, unsigned long xid, int x, int y) {
  if (!is_x11(display) || xid == 0) return;
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  // Say that the position is the program's wish so that window managers keep it.
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy, xid, &hints, &supplied) == 0) hints.flags = 0;
  hints.flags |= PPosition | USPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(dpy, xid, &hints);
  XMoveWindow(dpy, xid, x, y);
  XFlush(dpy);
}

std::optional<PhysicalPosition> outer_position(GdkDisplay* display, unsigned long xid) {
  if (!is_x11(display) || xid == 0) return std::nullopt;
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  // A window manager reparents the toplevel into its frame: walk up to the child
  // of the root window, whose position is the frame's.
  Window current = xid;
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, current, &root, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) {
      XWindowAttributes attrs{};
      if (XGetWindowAttributes(dpy, current, &attrs) == 0) return std::nullopt;
      return PhysicalPosition{attrs.x, attrs.y};
    }
    current = parent;
  }
  return std::nullopt;
}

void set_max_size(GdkDisplay* display, unsigned long xid, int width, int height) {
  if (!is_x11(display) || xid == 0) return;
  Display* dpy = gdk_x11_display_get_xdisplay(display);
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy, xid, &hints, &supplied) == 0) hints.flags = 0;
  if ((hints.flags & PMaxSize) != 0 && hints.max_width == width && hints.max_height == height)
    return;
  hints.flags |= PMaxSize;
  hints.max_width = width;
  hints.max_height = height;
  XSetWMNormalHints(dpy, xid, &hints);
  XFlush(dpy);
}

namespace {

struct ConfigureWatch {
  std::function<void(unsigned long)> moved;
  std::function<void(unsigned long)> hints;
};

gboolean on_xevent(GdkDisplay*, gpointer event, gpointer data) {
  const auto* xev = static_cast<const XEvent*>(event);
  auto* watch = static_cast<ConfigureWatch*>(data);
  if (xev->type == ConfigureNotify) {
    watch->moved(xev->xconfigure.window);
  } else if (xev->type == ReparentNotify) {
    watch->moved(xev->xreparent.window);
  } else if (xev->type == PropertyNotify && xev->xproperty.atom == XA_WM_NORMAL_HINTS) {
    watch->hints(xev->xproperty.window);
  }
  return FALSE;  // GDK goes on handling the event
}

}  // namespace

gulong watch_configure(GdkDisplay* display, std::function<void(unsigned long)> moved,
                       std::function<void(unsigned long)> hints) {
  if (!is_x11(display)) return 0;
  auto* watch = new ConfigureWatch{std::move(moved), std::move(hints)};
  return g_signal_connect_data(display, "xevent", reinterpret_cast<GCallback>(&on_xevent), watch,
                        [](gpointer data, GClosure*) { delete static_cast<ConfigureWatch*>(data); },
                        GConnectFlags{});
}

}  // namespace morvel::platform::gtk::x11
