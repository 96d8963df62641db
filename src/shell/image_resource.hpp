#pragma once
// The image a page keeps in a resource table, as the menu family reads it: the
// bytes, width and height as they were passed, checked only when the pixels
// are taken. (The image family stores these; menus read them for icons.)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"
#include "shell/resources.hpp"
#include "util/result.hpp"

namespace morvel::shell {

class ImageResource final : public Resource {
 public:
  ImageResource(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))), width_(width), height_(height) {}

  // The pixels, refused unless there are exactly width × height × 4 bytes.
  [[nodiscard]] Result<platform::SharedImage> rgba() const { return checked_rgba(bytes_, width_, height_); }

  // The same check for pixels given inline.
  [[nodiscard]] static Result<platform::SharedImage> checked_rgba(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                                                 std::uint32_t width, std::uint32_t height) {
    // width × height fits in 64 bits; times four might not, so compare quarters.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (bytes->size() % 4 != 0 || bytes->size() / 4 != pixels)
      return err("invalid RGBA image: " + std::to_string(bytes->size()) + " bytes for " + std::to_string(width) +
                 " × " + std::to_string(height) + " pixels, expected width × height × 4");
    return platform::SharedImage{std::move(bytes), width, height};
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace morvel::shell
