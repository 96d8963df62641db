/*
 * Looks code points up in a table of ranges, and decodes UTF-8 strictly, one code point per call.
 */
#include "util/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace morvel::util {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// The binary search below needs these ranges in ascending order, without overlaps.
constexpr Range kAlphanumeric[] = {
#include "util/unicode_alnum_table.inc"
};

}  // namespace

bool is_alphanumeric(char32_t c) {
  // The first range whose end is not below c.
  const auto* it = std::lower_bound(std::begin(kAlphanumeric), std::end(kAlphanumeric), c,
                                    [](const Range& r, char32_t v) { return r.last < v; });
  return it != std::end(kAlphanumeric) && it->first <= c;
}

// `i` must be below text.size(). On failure `i` stays where it was, so a caller that wants to go
// on has to step over the bad byte itself.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  // `minimum` is the smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
  // refused.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += length;
  return c;
}

}  // namespace morvel::util
