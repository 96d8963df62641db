#pragma once
// Decimal numbers carried in header texts (callback identifiers, channel data
// identifiers).
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace morvel::bridge {

// A decimal unsigned 32-bit number: ASCII digits with one optional leading "+".
// Nothing for an empty text, a lone sign, a "-", any other character (spaces
// included: the text is taken as it is, never trimmed) or a value above
// 4294967295. Leading zeros are accepted ("007" is 7).
[[nodiscard]] std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

// The channel identifier of a channel value ("__CHANNEL__:" and a decimal
// unsigned 32-bit number), or the refusal text.
[[nodiscard]] Result<std::uint32_t> parse_channel_value(std::string_view value);

}  // namespace morvel::bridge
