#pragma once
// Unicode character classes from Unicode's own data, the same on every
// platform (no C library locale involved).
#include <optional>
#include <string_view>

namespace morvel::util {

// A letter or digit of any script: the Alphabetic property, or a general
// category of Nd, Nl or No ("x", "ä", "²", "½", "①", "٣").
[[nodiscard]] bool is_alphanumeric(char32_t c);

// The code point that starts at `text[i]`, advancing `i` past it; nothing for
// an ill-formed sequence (overlong, surrogate, above U+10FFFF, cut short).
[[nodiscard]] std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i);

}  // namespace morvel::util
