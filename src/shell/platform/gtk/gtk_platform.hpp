#pragma once
// The GTK 4 + WebKitGTK 6.0 backend of the platform seam (Linux).
//
// Behaviour specific to this backend, beyond what platform.hpp promises:
// - `post` before `run` queues the task; queued tasks run once the loop is up,
//   after `launched`. Once `run` has returned, `post` answers false and the
//   tasks still queued are dropped unrun.
// - `window_destroyed` is reported on the loop turn after `destroy_window`, never
//   from inside the call, so the core is not re-entered.
// - Standard actions without a GTK counterpart (Hide others, Show all,
//   Services, About) do nothing; Hide minimizes every window; Quit reports
//   `will_terminate` and stops the loop.
// - Every title-bar style gets the window manager's ordinary title bar.
// - The position of a window is reported only on X11 (GTK 4 has no move signal;
//   the backend reads the X server's configure notifications).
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
  // Empty: a folder next to the executable if present, else the build's folder.
  std::filesystem::path web_extension_dir;
  // Writes the pages' console messages to standard output (diagnostics only).
  bool console_to_stdout = false;
};

// Must be called on the thread that will call `run` (the main thread).
[[nodiscard]] std::unique_ptr<Platform> make_gtk_platform(GtkPlatformOptions options);

}  // namespace morvel::platform
