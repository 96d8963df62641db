#pragma once
// Images a page keeps on the native side, and the one check every drawing of
// RGBA pixels goes through.
#include <cstdint>
#include <span>
#include <vector>

#include "shell/platform/platform.hpp"
#include "shell/resources.hpp"
#include "util/result.hpp"

namespace morvel::shell {

// The pixels for drawing: 8-bit RGBA, row by row. Fails with a clear text
// unless the byte count is exactly width × height × 4, so nothing that draws
// reads past the buffer or draws a short one. The view borrows `rgba`.
[[nodiscard]] Result<platform::ImageView> checked_pixels(std::span<const std::uint8_t> rgba,
                                                         std::uint32_t width, std::uint32_t height);
// The same check for pixels a backend keeps.
[[nodiscard]] Result<platform::SharedImage> checked_shared_pixels(std::vector<std::uint8_t> rgba,
                                                                  std::uint32_t width, std::uint32_t height);

// An image as a page gave it: the bytes, width and height are kept exactly as
// passed, unchecked, so that they read back unchanged. Immutable, so any thread
// may read it.
class Image final : public Resource {
 public:
  Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
      : rgba_(std::move(rgba)), width_(width), height_(height) {}

  [[nodiscard]] const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  [[nodiscard]] std::uint32_t width() const { return width_; }
  [[nodiscard]] std::uint32_t height() const { return height_; }
  // The pixels are what an image costs its table.
  [[nodiscard]] std::size_t bytes() const override { return rgba_.size(); }

  // What anything that draws the image must use (menu icons, the about panel,
  // window icons): the checked view above. Keep the image alive while the view
  // is in use.
  [[nodiscard]] Result<platform::ImageView> pixels() const { return checked_pixels(rgba_, width_, height_); }
  // The same pixels, checked, as a copy that a backend may keep (menu icons).
  [[nodiscard]] Result<platform::SharedImage> shared_pixels() const;

 private:
  const std::vector<std::uint8_t> rgba_;
  const std::uint32_t width_;
  const std::uint32_t height_;
};

}  // namespace morvel::shell
