#pragma once
#include <string>
#include <string_view>

namespace morvel::util {

// Removes mnemonic markers from a menu label: "&&" is one literal "&",
// every other "&" is dropped ("Cu&t" -> "Cut", "A && B" -> "A & B").
[[nodiscard]] std::string strip_mnemonic(std::string_view label);

}  // namespace morvel::util
