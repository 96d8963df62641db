// What the backend tells a Wayland compositor itself: the application's id,
// which GTK 4 would otherwise take from the program's name ("morvel"), so that
// the desktop matches the window with its launcher entry (com.morvel.desktop).
#include <gdk/wayland/gdkwayland.h>

#include "shell/platform/gtk/gtk_internal.hpp"

namespace morvel::platform::gtk::wayland {

void set_application_id(GdkSurface* surface, const std::string& id) {
  if (surface == nullptr || id.empty() || !GDK_IS_WAYLAND_TOPLEVEL(surface)) return;
  gdk_wayland_toplevel_set_application_id(GDK_TOPLEVEL(surface), id.c_str());
}

}  // namespace morvel::platform::gtk::wayland
