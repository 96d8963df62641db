#pragma once
// Events the shell emits about its windows and web views. The shell knows
// nothing of how pages hear them; the bridge listens (Hooks::event) and
// delivers them.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::shell {

struct ShellEvent {
  enum class Kind : std::uint8_t {
    Resized,  // size: content size in physical pixels
    Moved,    // position: outer position in physical pixels
    CloseRequested,
    Destroyed,
    Focused,
    Blurred,
    ScaleChanged,  // scale_factor, size
    ThemeChanged,  // theme
    DragEnter,     // paths, drag_position (web view points)
    DragOver,      // drag_position
    DragDrop,      // paths, drag_position
    DragLeave,
    WindowCreated,
    WebviewCreated,
  };
  Kind kind = Kind::Resized;
  std::string window_label;
  std::string webview_label;  // drag and web-view events
  platform::PhysicalSize size;
  platform::PhysicalPosition position;
  double scale_factor = 1.0;
  platform::Theme theme = platform::Theme::Light;
  std::vector<std::string> paths;
  platform::LogicalPosition drag_position;
};

}  // namespace morvel::shell
