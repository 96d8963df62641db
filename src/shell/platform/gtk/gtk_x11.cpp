// What GTK 4 no longer offers on X11 and the backend still needs: placing a
// window, reading its frame position and hearing that it moved. GTK 4 has no
// move API and no move signal; the X server's configure notifications carry both.
// Our own header first: Xlib defines macros (Status, None, Bool) that clash with C++ names.
#include "shell/platform/gtk/gtk_internal.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

namespace morvel::platform::gtk::x11 {

// Reaches past GTK to the X server with Xlib: it reads where a toplevel and its frame sit, and
// changes its place, hints, icon, state and pointer grab. Each call checks first for an X11
// display, and for a nonzero id where it takes one; otherwise it does nothing or returns an empty
// result, so callers need no Wayland branch. Coordinates are device pixels, which the window code
// converts to and from points. The size hints are one shared property, so writers read it, change
// their own fields and write it back. Events flow the other way: the watch passes bare window ids
// to its callbacks, which look up the details themselves.
bool is_x11(GdkDisplay* display) { return display != nullptr && GDK_IS_X11_DISPLAY(display); }

// The 0 returned for a null or non-X11 surface is the "no window" value that the functions below
// test for.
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
  // Writing the hints replaces the whole property, so limits already stored there must be read
  // first. When nothing can be read, the flags start at 0 and no stale field counts as set.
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
  // With a client inside a wrapper inside a frame, depths 0 and 1 climb and depth 2 finds the root
  // as parent. Each step is a round trip to the server; the bound ends the walk with no position
  // after 16 windows.
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, current, &root, &parent, &children, &count) == 0) return std::nullopt;
    // Only the parent is wanted, but Xlib allocates the child list as well and leaves it to the
    // caller to free.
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
  // Ends a loop: writing the hints raises a PropertyNotify, which on_xevent turns into another
  // apply_max_size and so another call here. Equal values stop it. A limit of 600 points with a 25
  // point menu bar at scale 2 arrives as 1250 each time, and is written again only after something
  // else changed it.
  if ((hints.flags & PMaxSize) != 0 && hints.max_width == width && hints.max_height == height) return;
  hints.flags |= PMaxSize;
  hints.max_width = width;
  hints.max_height = height;
  XSetWMNormalHints(dpy, xid, &hints);
  XFlush(dpy);
}

namespace {

// Owned by the signal connection made in watch_configure, and deleted together with it.
struct ConfigureWatch {
  std::function<void(unsigned long)> moved;
  std::function<void(unsigned long)> hints;
};

gboolean on_xevent(GdkDisplay*, gpointer event, gpointer data) {
  const auto* xev = static_cast<const XEvent*>(event);
  auto* watch = static_cast<ConfigureWatch*>(data);
  if (xev->type == ConfigureNotify) {
    // The event's coordinates may be relative to the frame, so only the id is passed on;
    // check_window_position asks for the outer position and drops repeats.
    watch->moved(xev->xconfigure.window);
  } else if (xev->type == ReparentNotify) {
    // Reparenting changes which ancestor outer_position ends at, so the position may differ
    // without a move by the client.
    watch->moved(xev->xreparent.window);
  } else if (xev->type == PropertyNotify && xev->xproperty.atom == XA_WM_NORMAL_HINTS) {
    watch->hints(xev->xproperty.window);
  }
  return FALSE;  // GDK goes on handling the event
}

}  // namespace

// Returns the handler id, or 0 when the display is not X11 and the callbacks are dropped.
// Disconnecting the handler frees the watch; whatever the callbacks capture must live until then.
gulong watch_configure(GdkDisplay* display, std::function<void(unsigned long)> moved,
                       std::function<void(unsigned long)> hints) {
  if (!is_x11(display)) return 0;
  auto* watch = new ConfigureWatch{std::move(moved), std::move(hints)};
  return g_signal_connect_data(
      display, "xevent", reinterpret_cast<GCallback>(&on_xevent), watch,
      [](gpointer data, GClosure*) { delete static_cast<ConfigureWatch*>(data); }, GConnectFlags{});
}

// ---------------------------------------------------------------- state and changes

namespace {

Display* xdisplay(GdkDisplay* display) {
  return is_x11(display) ? gdk_x11_display_get_xdisplay(display) : nullptr;
}

// Same walk as outer_position, but yields the window itself: xid when there is no frame, 0 when a
// query fails or 16 levels are not enough.
Window frame_of(Display* dpy, Window xid) {
  Window current = xid;
  for (int depth = 0; depth < 16; ++depth) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(dpy, current, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return current;
    current = parent;
  }
  return 0;
}

}  // namespace

std::optional<PixelRect> frame_rect(GdkDisplay* display, unsigned long xid) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return std::nullopt;
  const Window frame = frame_of(dpy, xid);
  XWindowAttributes attrs{};
  if (frame == 0 || XGetWindowAttributes(dpy, frame, &attrs) == 0) return std::nullopt;
  // X reports the size without the border but the position with it, so the border is added on both
  // sides: a width of 100 with a border of 2 gives 104.
  return PixelRect{attrs.x, attrs.y, attrs.width + 2 * attrs.border_width,
                   attrs.height + 2 * attrs.border_width};
}

std::optional<PhysicalPosition> client_origin(GdkDisplay* display, unsigned long xid) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The window's own x and y would be relative to its frame; translating its corner (0, 0) gives
  // root coordinates at any nesting.
  if (XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child) == 0) return std::nullopt;
  return PhysicalPosition{x, y};
}

// This write also triggers the hints callback, so a record whose max_size is still set gets its
// limit put back by apply_max_size.
void clear_max_size(GdkDisplay* display, unsigned long xid) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return;
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy, xid, &hints, &supplied) == 0 || (hints.flags & PMaxSize) == 0) return;
  hints.flags &= ~PMaxSize;
  XSetWMNormalHints(dpy, xid, &hints);
  XFlush(dpy);
}

// Only asks the window manager, by a message to the root window; has_wm_state sees the change once
// the manager has updated the property.
void set_wm_state(GdkDisplay* display, unsigned long xid, const char* state, bool on) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(dpy, state, False));
  e.xclient.data.l[3] = 1;  // from a normal application
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy);
}

bool has_wm_state(GdkDisplay* display, unsigned long xid, const char* state) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                         &format, &count, &after, &data) != Success ||
      data == nullptr)
    return false;
  const Atom wanted = XInternAtom(dpy, state, False);
  bool found = false;
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  // Xlib hands out format 32 data as an array of longs, which matches Atom. With another format
  // the loop reads nothing.
  for (unsigned long i = 0; i < count && format == 32; ++i) found = found || atoms[i] == wanted;
  XFree(data);
  return found;
}

void set_urgency(GdkDisplay* display, unsigned long xid, bool urgent) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return;
  XWMHints* hints = XGetWMHints(dpy, xid);
  XWMHints fresh{};
  // Existing hints are edited in place so their other fields survive. The local fallback must not
  // reach XFree, hence the null test below.
  XWMHints* h = hints != nullptr ? hints : &fresh;
  if (urgent) {
    h->flags |= XUrgencyHint;
  } else {
    h->flags &= ~XUrgencyHint;
  }
  XSetWMHints(dpy, xid, h);
  if (hints != nullptr) XFree(hints);
  XFlush(dpy);
}

// A null or empty icon removes the property. Otherwise rgba must hold width * height * 4 bytes,
// which create_window checks before it stores an icon.
void set_icon(GdkDisplay* display, unsigned long xid, const OwnedImage* icon) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return;
  const Atom property = XInternAtom(dpy, "_NET_WM_ICON", False);
  if (icon == nullptr || icon->width == 0 || icon->height == 0) {
    XDeleteProperty(dpy, xid, property);
    XFlush(dpy);
    return;
  }
  // Width, height, then one ARGB value a pixel, each in a long (format 32).
  std::vector<unsigned long> data;
  const std::size_t pixels = std::size_t{icon->width} * icon->height;
  data.reserve(2 + pixels);
  data.push_back(icon->width);
  data.push_back(icon->height);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &icon->rgba[i * 4];
    // Alpha moves from last to first: the bytes 10 20 30 FF (hex) become FF102030.
    data.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                   (static_cast<unsigned long>(p[1]) << 8) | p[2]);
  }
  // The length counts elements, not bytes: a 16 by 16 icon gives 2 + 256 = 258.
  XChangeProperty(dpy, xid, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(dpy);
}

std::optional<PhysicalPosition> pointer(GdkDisplay* display) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr) return std::nullopt;
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask) == 0)
    return std::nullopt;
  return PhysicalPosition{x, y};
}

void warp_pointer(GdkDisplay* display, int x, int y) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr) return;
  // With no source window the move is unconditional, and the root as destination makes x and y
  // absolute.
  XWarpPointer(dpy, 0, DefaultRootWindow(dpy), 0, 0, 0, 0, x, y);
  XFlush(dpy);
}

void confine_pointer(GdkDisplay* display, unsigned long xid, bool on) {
  Display* dpy = xdisplay(display);
  if (dpy == nullptr || xid == 0) return;
  if (on) {
    // The window is both the grab's owner and its confinement area. Asynchronous modes keep events
    // flowing, and owner events let the application's windows receive theirs as usual.
    XGrabPointer(dpy, xid, True, 0, GrabModeAsync, GrabModeAsync, xid, 0, CurrentTime);
  } else {
    XUngrabPointer(dpy, CurrentTime);
  }
  XFlush(dpy);
}

}  // namespace morvel::platform::gtk::x11
