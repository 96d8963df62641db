#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace morvel::util {

// Z85 (ZeroMQ's printable encoding): every 4 bytes become 5 characters.
// Returns nothing when the input length is not a multiple of 4.
[[nodiscard]] std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace morvel::util
