/*
 * Checks that a pixel buffer has the size its width and height call for before it becomes a
 * platform image. checked_pixels holds the rule; the shared variants go through it and then hand
 * over a buffer of their own.
 */
#include "shell/image.hpp"

#include <string>

namespace morvel::shell {

Result<platform::ImageView> checked_pixels(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                           std::uint32_t height) {
  // width × height fits in 64 bits; × 4 may not, so compare against bytes / 4.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // Both tests are needed: for 2x2 pixels, 17 bytes divided by 4 also gives 4, and only the
  // remainder refuses them. An empty buffer passes when the width or height is 0.
  if (rgba.size() % 4 != 0 || rgba.size() / 4 != pixels) {
    return err("invalid image: " + std::to_string(width) + "x" + std::to_string(height) + " pixels need " +
               (pixels > UINT64_MAX / 4 ? std::to_string(pixels) + " x 4" : std::to_string(pixels * 4)) +
               " bytes of RGBA data, but " + std::to_string(rgba.size()) + " were given");
  }
  return platform::ImageView{rgba, width, height};
}

Result<platform::SharedImage> checked_shared_pixels(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                                    std::uint32_t height) {
  // The check only borrows the bytes, so they can be moved into the shared buffer afterwards
  // without copying the pixels.
  if (auto checked = checked_pixels(rgba, width, height); !checked) return std::move(checked).error();
  return platform::SharedImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba)), width,
                               height};
}

Result<platform::SharedImage> Image::shared_pixels() const {
  // rgba_ is copied into the by-value parameter, so the result does not depend on this image's
  // lifetime.
  return checked_shared_pixels(rgba_, width_, height_);
}

}  // namespace morvel::shell
