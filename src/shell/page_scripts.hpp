#pragma once
// Scripts the shell itself evaluates in pages.
#include <string>

#include "shell/platform/platform.hpp"

namespace morvel::shell {

// For a press or release of the back (3) or forward (4) side button: dispatch
// "mousedown"/"mouseup" on the element under the pointer and, for a "mouseup"
// whose default the page did not prevent, go back or forward in history.
[[nodiscard]] std::string side_button_script(const platform::SideButtonEvent& event);

}  // namespace morvel::shell
