#pragma once
#include "bridge/bridge.hpp"

namespace morvel::commands {

// The `webview` family: the web views inside windows. `internal_toggle_devtools`
// has no handler here: it answers "Command internal_toggle_devtools not found".
void register_webview(bridge::Family& family);

}  // namespace morvel::commands
