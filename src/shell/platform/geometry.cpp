/*
 * Converts between points and physical pixels and between the top-down and bottom-up desktops, and
 * places frames, menus and points on screens. The functions are pure: results depend on the
 * arguments alone, so they need no toolkit to run. Multiplications by a scale go through a
 * rounding step that saturates at the pixel type's range, while divisions first replace an
 * unusable scale.
 */
#include "shell/platform/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvel::platform::geometry {

namespace {

template <class Int>
Int rounded(double v) {
  // NaN has to be caught before the clamp, which lets it through, and converting it to an integer
  // is undefined. The limits are exact as doubles for the 32-bit types used here, so the cast
  // stays in range; for an unsigned type -3.2 becomes 0.
  const double r = std::round(v);
  if (std::isnan(r)) return 0;
  constexpr auto lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr auto hi = static_cast<double>(std::numeric_limits<Int>::max());
  return static_cast<Int>(std::clamp(r, lo, hi));
}

// Written as a positive test, so NaN and negative scales also fall back to 1.
double usable_scale(double scale) { return scale > 0 ? scale : 1.0; }

double overlap(double a, double a_len, double b, double b_len) {
  // Ranges [0, 10) and [8, 13) give min(10, 13) - max(0, 8) = 2. Ranges apart give a negative
  // difference, held at 0 so that two of them cannot multiply into a positive area.
  return std::max(0.0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

}  // namespace

PhysicalSize to_physical(LogicalSize size, double scale) {
  return {rounded<std::uint32_t>(size.width * scale), rounded<std::uint32_t>(size.height * scale)};
}

PhysicalPosition to_physical(LogicalPosition position, double scale) {
  return {rounded<std::int32_t>(position.x * scale), rounded<std::int32_t>(position.y * scale)};
}

LogicalSize to_logical(PhysicalSize size, double scale) {
  const double s = usable_scale(scale);
  return {size.width / s, size.height / s};
}

LogicalPosition to_logical(PhysicalPosition position, double scale) {
  const double s = usable_scale(scale);
  return {position.x / s, position.y / s};
}

Rect flip(const Rect& rect, double primary_height) {
  return {rect.x, primary_height - rect.y - rect.height, rect.width, rect.height};
}

LogicalPosition flip(LogicalPosition point, double primary_height) { return {point.x, primary_height - point.y}; }

PhysicalArea physical_area(const Rect& bottom_up, double primary_height, double scale) {
  const Rect top_down = flip(bottom_up, primary_height);
  return {to_physical(LogicalPosition{top_down.x, top_down.y}, scale),
          to_physical(LogicalSize{top_down.width, top_down.height}, scale)};
}

LogicalPosition frame_origin(LogicalPosition top_left, double height, double primary_height) {
  return {top_left.x, primary_height - top_left.y - height};
}

Rect frame_for_content_size(const Rect& frame, LogicalSize content, LogicalSize wanted) {
  const double width = std::max(0.0, frame.width + wanted.width - content.width);
  const double height = std::max(0.0, frame.height + wanted.height - content.height);
  // The top edge, y + height, stays put. A frame at y 100 and 428 tall with 400 of content, asked
  // for 300, becomes 328 tall at y 200: the top is 528 before and after.
  return {frame.x, frame.y + frame.height - height, width, height};
}

LogicalPosition centred_origin(LogicalSize size, const Rect& area) {
  return {std::round(area.x + (area.width - size.width) / 2), std::round(area.y + (area.height - size.height) / 2)};
}

std::optional<std::size_t> screen_at(std::span<const Rect> screens, LogicalPosition point, double primary_height) {
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const Rect s = flip(screens[i], primary_height);
    if (point.x >= s.x && point.x < s.x + s.width && point.y >= s.y && point.y < s.y + s.height) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> screen_of(std::span<const Rect> screens, const Rect& rect) {
  std::optional<std::size_t> best;
  double best_area = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const Rect& s = screens[i];
    const double area = overlap(s.x, s.width, rect.x, rect.width) * overlap(s.y, s.height, rect.y, rect.height);
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  return best;
}

LogicalPosition popup_point(ContentPoint at, double scale, double content_height) {
  const double s = at.physical ? usable_scale(scale) : 1.0;
  return {at.x / s, content_height - at.y / s};
}

LogicalPosition from_top_left(LogicalPosition in_view, double view_height, bool view_is_flipped) {
  if (view_is_flipped) return in_view;
  return {in_view.x, view_height - in_view.y};
}

}  // namespace morvel::platform::geometry
