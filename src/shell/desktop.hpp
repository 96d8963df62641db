#pragma once
// Geometry as pages see it, from what a backend reports: physical pixels with
// the origin at the top-left corner of the primary screen. Backends report
// points in their own desktop coordinates (platform.hpp); every conversion and
// every choice of a screen is made here.
//
// Points become physical pixels by the scale of the screen (or window) they
// belong to, rounded to the nearest integer: a monitor's position and size by
// its own scale, a window's positions and sizes by the window's scale factor,
// the pointer by the scale of the screen it is on.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::shell {

// A monitor as pages see it.
struct Monitor {
  std::optional<std::string> name;
  platform::PhysicalSize size;
  platform::PhysicalPosition position;  // its top-left corner
  platform::PhysicalPosition work_position;
  platform::PhysicalSize work_size;  // the usable part, without the system's bars
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// Points to physical pixels: rounded to the nearest integer, clamped to the type.
[[nodiscard]] std::int32_t physical_coordinate(double points, double scale);
[[nodiscard]] std::uint32_t physical_length(double points, double scale);
[[nodiscard]] platform::PhysicalPosition physical(platform::LogicalPosition points, double scale);
[[nodiscard]] platform::PhysicalSize physical(platform::LogicalSize points, double scale);

// A rectangle inside an area of `height` points, between top-down
// coordinates and the backend's (the flip is its own inverse).
[[nodiscard]] platform::Rect flip_within(const platform::Rect& r, double height, platform::YAxis axis);

// The desktop one backend reported, and the conversions between its
// coordinates and top-down ones (y growing downward from the top-left corner
// of the primary screen, points).
class DesktopMap {
 public:
  explicit DesktopMap(platform::Desktop desktop);

  // Backend coordinates to top-down ones; for a rectangle, its top-left corner.
  [[nodiscard]] platform::Rect top_down(const platform::Rect& native) const;
  [[nodiscard]] platform::LogicalPosition top_down(platform::LogicalPosition native) const;
  // Top-down coordinates back to the backend's (the flip is its own inverse).
  [[nodiscard]] platform::Rect native(const platform::Rect& top_down) const { return this->top_down(top_down); }

  [[nodiscard]] std::vector<Monitor> monitors() const;
  // The system's primary monitor; nothing without screens.
  [[nodiscard]] std::optional<Monitor> primary() const;
  // The monitor whose physical area holds the point (physical pixels).
  [[nodiscard]] std::optional<Monitor> at_physical_point(double x, double y) const;
  // The monitor that holds most of a window's outer frame (backend
  // coordinates); nothing when the frame is on no screen.
  [[nodiscard]] std::optional<Monitor> holding(const platform::Rect& native_frame) const;
  // Index of that screen, or nothing.
  [[nodiscard]] std::optional<std::size_t> screen_holding(const platform::Rect& native_frame) const;
  // The scale of the screen that holds a top-down point: the primary's when none does, 1 without screens.
  [[nodiscard]] double scale_at(platform::LogicalPosition top_down_point) const;

  [[nodiscard]] const platform::Desktop& desktop() const { return desktop_; }
  [[nodiscard]] Monitor monitor(std::size_t screen) const;

 private:
  platform::Desktop desktop_;
  double top_ = 0;  // YAxis::Up: the y of the primary screen's top edge
};

}  // namespace morvel::shell
