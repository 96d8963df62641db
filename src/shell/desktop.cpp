/*
 * Turns the screen layout a backend reports into monitors in physical pixels, and finds the screen
 * that holds a point or a frame. For a monitor the y axis is flipped first, in points, and the
 * result is then scaled by that screen's own scale. The order of the screen list matters: its
 * first entry supplies the top edge for the flip and the fallback scale.
 */
#include "shell/desktop.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvel::shell {

namespace {

template <class T>
T rounded(double v) {
  const double r = std::round(v);
  // Written as a negated comparison so that NaN also lands here and becomes the minimum. Casting
  // NaN or an out-of-range double to an integer is undefined. For lengths the minimum is 0, so a
  // negative length becomes 0.
  if (!(r > static_cast<double>(std::numeric_limits<T>::min()))) return std::numeric_limits<T>::min();
  if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

double overlap(double a, double a_len, double b, double b_len) {
  // The length two intervals share. It would be negative for intervals that lie apart, hence the
  // floor of 0; otherwise two negative lengths could multiply into a positive area in
  // screen_holding.
  return std::max(0.0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

}  // namespace

std::int32_t physical_coordinate(double points, double scale) { return rounded<std::int32_t>(points * scale); }
std::uint32_t physical_length(double points, double scale) { return rounded<std::uint32_t>(points * scale); }

platform::PhysicalPosition physical(platform::LogicalPosition p, double scale) {
  return {physical_coordinate(p.x, scale), physical_coordinate(p.y, scale)};
}

platform::PhysicalSize physical(platform::LogicalSize s, double scale) {
  return {physical_length(s.width, scale), physical_length(s.height, scale)};
}

platform::Rect flip_within(const platform::Rect& r, double height, platform::YAxis axis) {
  if (axis == platform::YAxis::Down) return r;
  // With a height of 600, a rectangle at y 10 that is 100 high moves to 600 - 110 = 490, and
  // flipping that gives 600 - 590 = 10 again.
  return {r.x, height - (r.y + r.height), r.width, r.height};
}

DesktopMap::DesktopMap(platform::Desktop desktop) : desktop_(std::move(desktop)) {
  if (desktop_.axis == platform::YAxis::Up && !desktop_.screens.empty()) {
    const auto& primary = desktop_.screens.front().frame;
    top_ = primary.y + primary.height;
  }
}

platform::Rect DesktopMap::top_down(const platform::Rect& r) const {
  if (desktop_.axis == platform::YAxis::Down) return r;
  // The far edge in upward coordinates is the top one, so the height is part of the sum. With top_
  // at 900, y 100 and height 200 give 600.
  return {r.x, top_ - (r.y + r.height), r.width, r.height};
}

platform::LogicalPosition DesktopMap::top_down(platform::LogicalPosition p) const {
  if (desktop_.axis == platform::YAxis::Down) return p;
  return {p.x, top_ - p.y};
}

Monitor DesktopMap::monitor(std::size_t i) const {
  const platform::Screen& s = desktop_.screens.at(i);
  const platform::Rect frame = top_down(s.frame);
  const platform::Rect work = top_down(s.visible_frame);
  Monitor m;
  m.name = s.name;
  m.size = physical(platform::LogicalSize{frame.width, frame.height}, s.scale);
  m.position = physical(platform::LogicalPosition{frame.x, frame.y}, s.scale);
  m.work_size = physical(platform::LogicalSize{work.width, work.height}, s.scale);
  m.work_position = physical(platform::LogicalPosition{work.x, work.y}, s.scale);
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

std::optional<Monitor> DesktopMap::at_physical_point(double x, double y) const {
  for (std::size_t i = 0; i < desktop_.screens.size(); ++i) {
    Monitor m = monitor(i);
    // The left and top edges belong to the monitor, the right and bottom ones do not, so a point
    // on a shared edge matches one neighbour only. Summing as double keeps the far edge from
    // wrapping.
    if (x >= m.position.x && y >= m.position.y && x < static_cast<double>(m.position.x) + m.size.width &&
        y < static_cast<double>(m.position.y) + m.size.height)
      return m;
  }
  return std::nullopt;
}

std::optional<std::size_t> DesktopMap::screen_holding(const platform::Rect& frame) const {
  std::optional<std::size_t> best;
  double best_area = 0;
  for (std::size_t i = 0; i < desktop_.screens.size(); ++i) {
    const platform::Rect& s = desktop_.screens[i].frame;  // same coordinates as the frame
    const double area = overlap(frame.x, frame.width, s.x, s.width) * overlap(frame.y, frame.height, s.y, s.height);
    // Strictly greater, so on a tie the earlier screen stays, and a frame with no area on any
    // screen leaves the result empty.
    if (area > best_area) {
      best_area = area;
      best = i;
    }
  }
  return best;
}

std::optional<Monitor> DesktopMap::holding(const platform::Rect& frame) const {
  auto i = screen_holding(frame);
  if (!i) return std::nullopt;
  return monitor(*i);
}

double DesktopMap::scale_at(platform::LogicalPosition p) const {
  for (const auto& s : desktop_.screens) {
    const platform::Rect f = top_down(s.frame);
    if (p.x >= f.x && p.y >= f.y && p.x < f.x + f.width && p.y < f.y + f.height) return s.scale;
  }
  return desktop_.screens.empty() ? 1.0 : desktop_.screens.front().scale;
}

}  // namespace morvel::shell
