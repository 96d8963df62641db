/*
 * Reads decimal identifiers from text, either bare or behind the channel prefix, which
 * parse_channel_value strips before handing the rest to parse_decimal_u32.
 */
#include "bridge/numbers.hpp"

#include <charconv>
#include <string>

#include "util/names.hpp"

namespace morvel::bridge {

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  // Only one sign is dropped: "++5" becomes "+5" and fails the digit test.
  if (text.starts_with('+')) text.remove_prefix(1);
  // from_chars would take a "-" for unsigned types on some libraries; digits only.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // ec catches overflow, as with 4294967296; the pointer test catches leftovers, as in "12a".
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

Result<std::uint32_t> parse_channel_value(std::string_view value) {
  const std::string_view prefix = names::kChannelPrefix;
  if (value.size() > prefix.size() && value.starts_with(prefix)) {
    if (auto id = parse_decimal_u32(value.substr(prefix.size()))) return *id;
  }
  return err("invalid channel value `" + std::string(value) + "`, expected a string in the `" +
             std::string(prefix) + "ID` format");
}

}  // namespace morvel::bridge
