#pragma once
// One file baked into the program at build time (see tools/embed.cpp).
#include <cstddef>
#include <span>
#include <string_view>

namespace morvel {

struct EmbeddedFile {
  std::string_view key;
  std::span<const unsigned char> bytes;

  [[nodiscard]] std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

}  // namespace morvel
