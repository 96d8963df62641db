#pragma once
#include "bridge/bridge.hpp"

namespace morvel::commands {

// The `window` family: the commands that query and change the application's
// windows. Every command of its manifest has a handler but
// `set_overlay_icon`, which answers "Command set_overlay_icon not found"
// (tests/commands/catalogue_test.cpp names every such command).
void register_window(bridge::Family& family);

// Opens a window and its web view from the "options" window record (the
// window family's `create`, the webview family's `create_webview_window`).
[[nodiscard]] bridge::InvokeResponse open_window(const bridge::Invocation& c);

}  // namespace morvel::commands
