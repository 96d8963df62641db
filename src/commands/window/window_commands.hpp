#pragma once
#include "bridge/bridge.hpp"

namespace morvel::commands {

// The `window` family: 75 commands that query and change the application's
// windows (`set_overlay_icon` has no handler: it answers "Command
// set_overlay_icon not found", and so does `internal_toggle_devtools` of the
// webview family).
void register_window(bridge::Family& family);

// Opens a window and its web view from the "options" window record (the
// window family's `create`, the webview family's `create_webview_window`).
[[nodiscard]] bridge::InvokeResponse open_window(const bridge::Invocation& c);

}  // namespace morvel::commands
