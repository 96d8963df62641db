// The desktop: its monitors and the pointer. Positions come from the X server
// (GTK 4 has no API for them) in device pixels and are handed over in points:
// divided by the scale GDK applies.
#include "shell/platform/gtk/gtk_internal.hpp"
// After our headers: Xlib's macros (Status, None, Bool) clash with C++ names.
// clang-format off
#include <gdk/x11/gdkx.h>
// clang-format on

namespace morvel::platform::gtk {

namespace {

Rect rect_of(const GdkRectangle& r) {
  return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
          static_cast<double>(r.height)};
}

Screen screen_of(GdkMonitor* monitor) {
  Screen s;
  const char* connector = gdk_monitor_get_connector(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  if (connector != nullptr && *connector != '\0') {
    s.name = connector;
  } else if (model != nullptr && *model != '\0') {
    s.name = model;
  }
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  s.frame = rect_of(area);
  s.visible_frame = s.frame;
  if (GDK_IS_X11_MONITOR(monitor)) {
    GdkRectangle work{};
    gdk_x11_monitor_get_workarea(monitor, &work);
    s.visible_frame = rect_of(work);
  }
  s.scale = static_cast<double>(gdk_monitor_get_scale_factor(monitor));
  return s;
}

}  // namespace

double pointer_scale(GdkDisplay* display) {
  double scale = 1;
  GListModel* monitors = gdk_display_get_monitors(display);
  if (auto* m = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0))) {
    scale = static_cast<double>(gdk_monitor_get_scale_factor(m));
    g_object_unref(m);
  }
  return scale;
}

std::optional<Desktop> GtkPlatform::desktop() const {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  Desktop d;
  d.axis = YAxis::Down;
  GdkMonitor* primary = x11::is_x11(display) ? gdk_x11_display_get_primary_monitor(display) : nullptr;
  if (primary != nullptr) d.screens.push_back(screen_of(primary));
  GListModel* monitors = gdk_display_get_monitors(display);
  for (guint i = 0, n = g_list_model_get_n_items(monitors); i < n; ++i) {
    auto* m = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i));
    if (m != primary) d.screens.push_back(screen_of(m));
    g_object_unref(m);
  }
  return d;
}

std::optional<LogicalPosition> GtkPlatform::pointer_position() const {
  GdkDisplay* display = gdk_display_get_default();
  auto at = x11::pointer(display);
  if (!at) return std::nullopt;
  const double scale = pointer_scale(display);
  return LogicalPosition{at->x / scale, at->y / scale};
}

}  // namespace morvel::platform::gtk
