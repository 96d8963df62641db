#pragma once
// Scripts the shell itself evaluates in pages.
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::shell {

// For a press or release of the back (3) or forward (4) side button: dispatch
// "mousedown"/"mouseup" on the element under the pointer and, for a "mouseup"
// whose default the page did not prevent, go back or forward in history.
[[nodiscard]] std::string side_button_script(const platform::SideButtonEvent& event);

// Scripts given to one evaluation: each in its own try block, on its own
// lines (a script that ends in a line comment cannot swallow what follows), so
// that one that throws stops none after it.
[[nodiscard]] std::string joined_scripts(const std::vector<std::string>& scripts);

}  // namespace morvel::shell
