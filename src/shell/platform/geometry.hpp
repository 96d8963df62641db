#pragma once
// Desktop arithmetic shared by the core and the backends: points and physical
// pixels, the top-down desktop of the seam and AppKit's bottom-up one, centring
// and the point at which a context menu opens.
//
// The seam's desktop is top-down: origin at the top-left corner of the primary
// screen (AppKit's first screen, the one with the menu bar), y growing
// downward. AppKit's desktop is bottom-up: origin at the bottom-left corner of
// that same screen, y growing upward. Both are in points whatever the scale of
// each screen; physical pixels are points times the scale of the screen a
// thing is on.
#include <cstddef>
#include <optional>
#include <span>

#include "shell/platform/platform.hpp"

namespace morvel::platform::geometry {

// Rectangles are platform::Rect in points: the origin corner (top-left in a
// top-down space, bottom-left in a bottom-up one) and the size.

// Points to physical pixels: times the scale, rounded to the nearest integer
// (halves away from zero), held within the range of the pixel type.
[[nodiscard]] PhysicalSize to_physical(LogicalSize size, double scale);
[[nodiscard]] PhysicalPosition to_physical(LogicalPosition position, double scale);
// Physical pixels to points: divided by the scale (a scale of 0 counts as 1).
[[nodiscard]] LogicalSize to_logical(PhysicalSize size, double scale);
[[nodiscard]] LogicalPosition to_logical(PhysicalPosition position, double scale);

// Between the two desktops; each flip is its own inverse. `primary_height` is
// the height of the primary screen in points.
[[nodiscard]] Rect flip(const Rect& rect, double primary_height);
[[nodiscard]] LogicalPosition flip(LogicalPosition point, double primary_height);

// The physical top-left corner and size of a bottom-up rectangle (a window's
// frame, a screen) that lies on a screen of `scale`.
struct PhysicalArea {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalArea&, const PhysicalArea&) = default;
};
[[nodiscard]] PhysicalArea physical_area(const Rect& bottom_up, double primary_height, double scale);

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

// The bottom-up origin, in whole points, that centres a frame of `size` in
// `area` (bottom-up; the usable part of a screen).
[[nodiscard]] LogicalPosition centred_origin(LogicalSize size, const Rect& area);

// The first of `screens` (bottom-up frames) that holds `point` (top-down);
// each screen holds its left and top edges, not its right and bottom ones.
[[nodiscard]] std::optional<std::size_t> screen_at(std::span<const Rect> screens, LogicalPosition point,
                                                   double primary_height);
// The screen that holds the largest part of `rect` (both bottom-up); the first
// of equals; none when no screen overlaps it.
[[nodiscard]] std::optional<std::size_t> screen_of(std::span<const Rect> screens, const Rect& rect);

// A position measured from the top-left corner of a window's content area, in
// points or in physical pixels.
struct ContentPoint {
  double x = 0;
  double y = 0;
  bool physical = false;
};
// Where a context menu opens in a content view whose origin is its
// bottom-left corner: a physical point is divided by the window's scale, and
// the vertical coordinate counted up from the bottom.
[[nodiscard]] LogicalPosition popup_point(ContentPoint at, double scale, double content_height);

// A point given in a view's own coordinates, measured from its top-left corner.
[[nodiscard]] LogicalPosition from_top_left(LogicalPosition in_view, double view_height, bool view_is_flipped);

}  // namespace morvel::platform::geometry
