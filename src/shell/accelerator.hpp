#pragma once
// Shortcut texts ("CmdOrCtrl+Shift+K"): one parser for the application menu's
// standard items and for every shortcut a page gives.
//
// Tokens are separated by "+", spaces around a token are ignored and letters
// are compared without regard to case. Modifiers come first, then exactly one
// key. The key is kept as platform::Accelerator::key: a lower-case character
// ("k", "1", ",", " ") or one of platform::kNamedKeys.
#include <string_view>

#include "shell/platform/platform.hpp"
#include "util/result.hpp"

namespace morvel::shell {

// The shortcut of a text, or the refusal:
//   "Found empty token while parsing accelerator: <text>"
//   "Invalid accelerator format: \"<text>\", an accelerator should have the
//    modifiers first and only one main key, for example: \"Shift + Alt + K\""
//    (a token after the key, or no key at all)
//   "Couldn't recognize \"<token>\" as a valid key for accelerator. <a request
//    to report the key to this project>"
[[nodiscard]] Result<platform::Accelerator> parse_accelerator(std::string_view text);

}  // namespace morvel::shell
