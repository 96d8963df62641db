#pragma once
// The GTK 4 + WebKitGTK 6.0 backend of the platform seam (Linux).
//
// Behaviour specific to this backend, beyond what platform.hpp promises:
// - A close request that the core allows destroys the window at once (GTK
//   would otherwise hide-and-destroy it after the handler).
// - Data stores are folders: the default one is the user's data folder plus
//   the application identifier; a store named by an identifier is the folder
//   "stores/<32 hex digits>" inside it.
// - The application is unique only once `register_instance` made it so: it
//   then owns its id on the session bus (when there is one), and a later
//   launch's activation there is reported as `reopen`; the answer true
//   presents the shown window the user was in last, or else restores a
//   minimized one (AppKit's usual activation). The system hands GTK
//   applications no URLs (the application takes no command line):
//   `urls_opened` is never reported.
// - Standard actions without a GTK counterpart (Hide others, Show all,
//   Services) do nothing; Hide minimizes every window; Quit reports
//   `will_terminate` and stops the loop.
// - The main queue is drained by a GLib source of the default main context,
//   at default priority, woken through its ready time.
// - `window_destroyed` is reported on the loop turn after `destroy_window`, never
//   from inside the call, so the core is not re-entered.
// - Standard entries perform their action here (not reported), except About,
//   which is reported; the about panel is GTK's about dialog.
// - Context menus are popovers on the window's content; there is no system
//   windows, help or services menu (`register_system_menu` does nothing).
// - Native image names map to freedesktop icon names (gtk_menu.cpp); IChatTheater,
//   MobileMe and Path have no counterpart. GTK 4 menus draw no image beside a
//   labelled entry, so images are handed to GTK but not seen.
// - A disabled submenu inside a menu shows as a disabled entry without its
//   arrow; in the menu bar GTK cannot grey one out, so it stays usable.
// - Every title-bar style gets the window manager's ordinary title bar. The
//   menu bar sits inside the window above the content; the content keeps the
//   requested size (the window grows by the menu bar's height).
// - Menu shortcuts see a key only after the page did not consume it, except
//   shortcuts without Ctrl or Alt on a character key (WebKit would type them),
//   which come before the page.
// - Position, moves and the maximum size work on X11 only (GTK 4 has no move
//   API, move signal or maximum size; the backend uses the X server directly).
// - Shadow and the per-window theme are not applied; window icons go into
//   _NET_WM_ICON, always-on-top and its kin into _NET_WM_STATE (X11).
// - Window changes without a GTK counterpart are not supported (`supports`
//   answers false): maximizable, minimizable, content protection, shadow,
//   focusability, the per-window theme, effects, badges, progress and title-bar
//   styles, the Dock's visibility and data stores named by identifier.
//
// This header names no toolkit type; only the backend's sources include GTK.
#include <filesystem>
#include <memory>
#include <string>

#include "shell/platform/platform.hpp"

namespace morvel::platform {

struct GtkPlatformOptions {
  // The GApplication identifier, for example "com.morvel.desktop".
  std::string application_id;
  // Folder holding the web-process extension that carries the message handler.
  // Empty: the installed place relative to the executable ("../lib/morvel/webext"
  // from "<prefix>/bin") if present, else the build's folder for a program
  // inside the build folder.
  std::filesystem::path web_extension_dir;
  // Writes the pages' console messages to standard output (diagnostics only).
  bool console_to_stdout = false;
  // The engine's own stand-in camera and microphone in place of the system's
  // (tests only: capture requests then have a device to reach).
  bool mock_capture_devices = false;
};

// Must be called on the thread that will call `run` (the main thread).
[[nodiscard]] std::unique_ptr<Platform> make_gtk_platform(GtkPlatformOptions options);

}  // namespace morvel::platform
