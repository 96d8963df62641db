#pragma once
// Desktop geometry, the one place for it: points and physical pixels, the
// flip between top-down and bottom-up coordinates, centring, the monitors
// that pages see and the screen that holds a window. Toolkit-free: the core,
// the commands and every backend use it, and it is tested everywhere.
//
// Coordinates. A backend reports its desktop in points, on its own axis
// (platform.hpp, `Desktop::axis`): X11 is top-down (origin at the top-left
// corner of the primary screen, y growing downward, a rectangle's origin its
// top-left corner); AppKit is bottom-up (origin at the bottom-left corner of
// the primary screen, y growing upward, a rectangle's origin its bottom-left
// corner). Pages see top-down physical pixels.
//
// Physical pixels are points times the scale of what they belong to: a
// monitor's position and size by its own scale, a window's positions and
// sizes by the window's scale factor, the pointer by the scale of the screen
// it is on. One rounding rule serves every conversion: to the nearest
// integer, halves away from zero, held within the pixel type, NaN as 0.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::platform::geometry {

// ---------------------------------------------------------------- points and pixels

[[nodiscard]] PhysicalSize to_physical(LogicalSize size, double scale);
[[nodiscard]] PhysicalPosition to_physical(LogicalPosition position, double scale);
// Divided by the scale; a scale that is not above 0 (or NaN) counts as 1, so
// nothing ever divides by it.
[[nodiscard]] LogicalSize to_logical(PhysicalSize size, double scale);
[[nodiscard]] LogicalPosition to_logical(PhysicalPosition position, double scale);

// A point in physical pixels that is not rounded (the pointer's position).
struct PhysicalPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const PhysicalPoint&, const PhysicalPoint&) = default;
};

// ---------------------------------------------------------------- the flip

// A rectangle or point inside an area `height` points tall, between top-down
// and bottom-up coordinates; the flip is its own inverse.
[[nodiscard]] Rect flip(const Rect& rect, double height);
[[nodiscard]] LogicalPosition flip(LogicalPosition point, double height);
// The same, only when `axis` is bottom-up: between top-down coordinates and
// the backend's own.
[[nodiscard]] Rect flip_within(const Rect& rect, double height, YAxis axis);

// ---------------------------------------------------------------- centring

// The origin, in whole points, of a window of `outer` size centred in
// `usable`: the usable area of a screen, clear of the system's bars (the menu
// bar and the Dock on macOS, panels on Linux), as AppKit's own
// -[NSWindow center] uses it. The arithmetic is the same on either axis, so
// `usable` and the answer are in the backend's own coordinates.
[[nodiscard]] LogicalPosition centred(LogicalSize outer, const Rect& usable);

// ---------------------------------------------------------------- monitors

// A monitor as pages see it: top-down physical pixels by its own scale.
struct Monitor {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;  // its top-left corner
  PhysicalPosition work_position;
  PhysicalSize work_size;  // the usable part, without the system's bars
  double scale_factor = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The desktop a backend reported, with the conversions between its
// coordinates and top-down ones, and the monitors pages see.
class DesktopMap {
 public:
  explicit DesktopMap(Desktop desktop);

  // Backend coordinates to top-down ones, and back (the flip is its own inverse).
  [[nodiscard]] Rect top_down(const Rect& native) const;
  [[nodiscard]] LogicalPosition top_down(LogicalPosition native) const;
  [[nodiscard]] Rect native(const Rect& top_down) const { return this->top_down(top_down); }

  [[nodiscard]] std::vector<Monitor> monitors() const;
  // The primary monitor (the first screen); nothing without screens.
  [[nodiscard]] std::optional<Monitor> primary() const;
  // The first monitor whose physical area holds the point: its left and top
  // edges belong to it, its right and bottom ones do not.
  [[nodiscard]] std::optional<Monitor> at_physical_point(PhysicalPoint point) const;
  // The screen that holds the largest part of a window's outer frame (backend
  // coordinates): the first of equals; nothing when it is on no screen.
  [[nodiscard]] std::optional<std::size_t> screen_holding(const Rect& native_frame) const;
  [[nodiscard]] std::optional<Monitor> holding(const Rect& native_frame) const;
  // The scale of the screen that holds a top-down point: the primary's when
  // none does, 1 without screens.
  [[nodiscard]] double scale_at(LogicalPosition top_down_point) const;

  [[nodiscard]] const Desktop& desktop() const { return desktop_; }

 private:
  [[nodiscard]] Monitor monitor(std::size_t screen) const;

  Desktop desktop_;
  double top_ = 0;  // bottom-up: the y of the primary screen's top edge
};

// ---------------------------------------------------------------- AppKit's views and frames

// The bottom-up origin that puts the top-left corner of a frame `height`
// points tall at `top_left` of the top-down desktop.
[[nodiscard]] LogicalPosition frame_origin(LogicalPosition top_left, double height, double primary_height);

// The frame (bottom-up) that gives a window's content area the size `wanted`,
// when its frame is `frame` and its content area now `content`: the frame
// changes by the difference and keeps its top-left corner. The content area
// is what the web view fills; with a title bar drawn over the page it is the
// whole frame, else the frame less the title bar, and the same arithmetic
// serves both, so a size set reads back unchanged.
[[nodiscard]] Rect frame_for_content_size(const Rect& frame, LogicalSize content, LogicalSize wanted);

// A point given from a view's top-left corner, in the view's own coordinates
// (flipped views count from the top, the others from the bottom).
[[nodiscard]] LogicalPosition from_top_left(LogicalPosition in_view, double view_height,
                                            bool view_is_flipped);

}  // namespace morvel::platform::geometry
