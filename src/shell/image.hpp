#pragma once
// An image a page holds by number: RGBA pixels kept on the native side.
#include <cstdint>
#include <vector>

#include "shell/resources.hpp"

namespace morvel::shell {

class Image final : public Resource {
 public:
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba(std::move(rgba)), width(width), height(height) {}
  const std::vector<std::uint8_t> rgba;  // as given; not checked against the size
  const std::uint32_t width;
  const std::uint32_t height;

  // Whether the pixels fill the size exactly (four bytes a pixel): anything
  // that draws the image checks this first.
  [[nodiscard]] bool complete() const {
    return rgba.size() == static_cast<std::uint64_t>(width) * height * 4;
  }
};

}  // namespace morvel::shell
