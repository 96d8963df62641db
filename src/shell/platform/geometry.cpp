/*
 * Converts between points and physical pixels, mirrors coordinates between the two vertical axes,
 * and derives from a backend's screens the monitors that pages see. The free functions are pure
 * arithmetic; DesktopMap holds the reported desktop together with the height its flips use, both
 * set at construction. Monitor queries pick a screen by index and build the answer on demand
 * through one helper, which flips a screen's rectangles before it scales them. Window frames are
 * matched to screens in the backend's coordinates, points in top-down ones.
 */
#include "shell/platform/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvel::platform::geometry {

namespace {

// The one rounding rule: nearest, halves away from zero, within the type, NaN as 0.
template <class Int>
Int rounded(double v) {
  const double r = std::round(v);
  if (std::isnan(r)) return 0;
  // Both limits of the 32-bit types used here are exact as doubles. The clamp must come before the
  // cast, which is undefined for a value out of range: as a uint32_t, -3.2 rounds to -3 and
  // becomes 0.
  constexpr auto lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr auto hi = static_cast<double>(std::numeric_limits<Int>::max());
  return static_cast<Int>(std::clamp(r, lo, hi));
}

double usable_scale(double scale) { return scale > 0 ? scale : 1.0; }

// The length two spans share, 0 when they touch or lie apart: 0 to 100 and 80 to 180 give min(100,
// 180) - max(0, 80) = 20.
double overlap(double a, double a_len, double b, double b_len) {
  return std::max(0.0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

bool holds(const Rect& r, double x, double y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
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

Rect flip(const Rect& rect, double height) {
  // The opposite edge becomes the origin, so the rectangle's own height is subtracted too: in 900,
  // y = 100 with height 200 gives 600, and 600 gives 100 again.
  return {rect.x, height - rect.y - rect.height, rect.width, rect.height};
}

LogicalPosition flip(LogicalPosition point, double height) { return {point.x, height - point.y}; }

Rect flip_within(const Rect& rect, double height, YAxis axis) {
  return axis == YAxis::Down ? rect : flip(rect, height);
}

LogicalPosition centred(LogicalSize outer, const Rect& usable) {
  // A window larger than the area starts before it: a width of 1000 in 800 at x = 0 gives -100.
  return {std::round(usable.x + (usable.width - outer.width) / 2),
          std::round(usable.y + (usable.height - outer.height) / 2)};
}

// ---------------------------------------------------------------- monitors

DesktopMap::DesktopMap(Desktop desktop) : desktop_(std::move(desktop)) {
  if (desktop_.axis == YAxis::Up && !desktop_.screens.empty()) {
    const auto& primary = desktop_.screens.front().frame;
    // Flips mirror about the primary's top edge, not the whole desktop's, so the primary's top
    // lands at y = 0 and a screen above it gets a negative y.
    top_ = primary.y + primary.height;
  }
}

Rect DesktopMap::top_down(const Rect& r) const { return flip_within(r, top_, desktop_.axis); }

LogicalPosition DesktopMap::top_down(LogicalPosition p) const {
  return desktop_.axis == YAxis::Down ? p : flip(p, top_);
}

Monitor DesktopMap::monitor(std::size_t i) const {
  const Screen& s = desktop_.screens.at(i);
  const Rect frame = top_down(s.frame);
  const Rect work = top_down(s.visible_frame);
  Monitor m;
  m.name = s.name;
  m.size = to_physical(LogicalSize{frame.width, frame.height}, s.scale);
  m.position = to_physical(LogicalPosition{frame.x, frame.y}, s.scale);
  m.work_size = to_physical(LogicalSize{work.width, work.height}, s.scale);
  m.work_position = to_physical(LogicalPosition{work.x, work.y}, s.scale);
  m.scale_factor = s.scale;
  return m;
}

std::vector<Monitor> DesktopMap::monitors() const {
  std::vector<Monitor> out;
  for (std::size_t i = 0; i < desktop_.screens.size(); ++i) out.push_back(monitor(i));
  return out;
}

std::optional<Monitor> DesktopMap::primary() const {
  if (desktop_.screens.empty()) return std::nullopt;
  return monitor(0);
}

std::optional<Monitor> DesktopMap::at_physical_point(PhysicalPoint point) const {
  for (std::size_t i = 0; i < desktop_.screens.size(); ++i) {
    Monitor m = monitor(i);
    const Rect area{static_cast<double>(m.position.x), static_cast<double>(m.position.y),
                    static_cast<double>(m.size.width), static_cast<double>(m.size.height)};
    if (holds(area, point.x, point.y)) return m;
  }
  return std::nullopt;
}

std::optional<std::size_t> DesktopMap::screen_holding(const Rect& frame) const {
  std::optional<std::size_t> best;
  double best_area = 0;
  for (std::size_t i = 0; i < desktop_.screens.size(); ++i) {
    const Rect& s = desktop_.screens[i].frame;  // the same coordinates as the frame
    const double area =
        overlap(frame.x, frame.width, s.x, s.width) * overlap(frame.y, frame.height, s.y, s.height);
    // The strict comparison keeps the first of equals and leaves `best` empty when nothing
    // overlaps.
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  return best;
}

std::optional<Monitor> DesktopMap::holding(const Rect& frame) const {
  auto i = screen_holding(frame);
  if (!i) return std::nullopt;
  return monitor(*i);
}

double DesktopMap::scale_at(LogicalPosition p) const {
  for (const auto& s : desktop_.screens)
    if (holds(top_down(s.frame), p.x, p.y)) return s.scale;
  return desktop_.screens.empty() ? 1.0 : desktop_.screens.front().scale;
}

// ---------------------------------------------------------------- AppKit's views and frames

LogicalPosition frame_origin(LogicalPosition top_left, double height, double primary_height) {
  return {top_left.x, primary_height - top_left.y - height};
}

Rect frame_for_content_size(const Rect& frame, LogicalSize content, LogicalSize wanted) {
  const double width = std::max(0.0, frame.width + wanted.width - content.width);
  const double height = std::max(0.0, frame.height + wanted.height - content.height);
  // The top edge, y + height, must stay put, so y absorbs the change: y = 200 and height 628 with
  // content 600, wanted 700, give height 728 and y = 100; the top is 828 both times.
  return {frame.x, frame.y + frame.height - height, width, height};
}

LogicalPosition from_top_left(LogicalPosition in_view, double view_height, bool view_is_flipped) {
  if (view_is_flipped) return in_view;
  return flip(in_view, view_height);
}

}  // namespace morvel::platform::geometry
