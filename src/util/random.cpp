/*
 * Fills a buffer with the operating system's random bytes, through arc4random_buf or getrandom as
 * the platform has it, and builds a 32-bit number from four such bytes.
 */
#include "util/random.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#if defined(__APPLE__)
#include <stdlib.h>
#else
#include <sys/random.h>
#endif

namespace morvel::util {

Status os_random(std::span<std::uint8_t> out) {
#if defined(__APPLE__)
  arc4random_buf(out.data(), out.size());
  return ok_status();
#else
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for, so each turn asks only for the rest behind
  // `filled`.
  while (filled < out.size()) {
    ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return err(std::string("getrandom failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return ok_status();
#endif
}

Result<std::uint32_t> os_random_u32() {
  std::uint8_t b[4];
  if (auto s = os_random(b); !s) return std::move(s).error();
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

}  // namespace morvel::util
