#pragma once
// Scripts the shell itself evaluates in pages.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::shell {

// For a press or release of the back (3) or forward (4) side button: dispatch
// "mousedown"/"mouseup" on the element under the pointer and, for a "mouseup"
// whose default the page did not prevent, go back or forward in history.
[[nodiscard]] std::string side_button_script(const platform::SideButtonEvent& event);

// What the shell hands to a page: a script, or one [identifier, value] pair
// for the page's callbacks, which goes with the other pairs of its turn as one
// script.
struct PageScript {
  std::string text;
  bool callback_pair = false;
  // Meant for this page of the web view only (Webview::page()); nothing: for
  // whatever page it shows when the script goes.
  std::optional<std::uint64_t> page;
};

// Scripts given to one evaluation: each in its own try block, on its own
// lines (a script that ends in a line comment cannot swallow what follows), so
// that one that throws stops none after it.
[[nodiscard]] std::string joined_scripts(const std::vector<std::string>& scripts);
// The size at which the scripts waiting for the end of a main-loop turn go at
// once, so that one evaluation stays of a modest size.
inline constexpr std::size_t kMaxJoinedScriptBytes = 256 * 1024;

}  // namespace morvel::shell
