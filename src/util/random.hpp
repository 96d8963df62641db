#pragma once
#include <cstdint>
#include <span>

#include "util/result.hpp"

namespace morvel::util {

// Fills the buffer from the operating system's cryptographic source
// (getrandom on Linux, arc4random_buf on macOS). A failure is reported.
[[nodiscard]] Status os_random(std::span<std::uint8_t> out);
[[nodiscard]] Result<std::uint32_t> os_random_u32();

}  // namespace morvel::util
