#pragma once
// The sizes AppKit is asked to give a window. -[NSWindow setFrame:display:]
// enforces neither contentMinSize nor contentMaxSize (AppKit holds only the
// user's resizing to them), so every frame the backend sets is computed here
// and kept within the window's limits.
#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// A window's limits on its content area, as AppKit keeps them: a dimension of
// 0 (or less) has no limit, and AppKit's largest value, which stands for no
// maximum, limits nothing either.
struct ContentLimits {
  LogicalSize min;
  LogicalSize max;
};

// `wanted` held between the limits; where the minimum exceeds the maximum the
// minimum wins.
[[nodiscard]] LogicalSize content_within(LogicalSize wanted, const ContentLimits& limits);

// The frame (bottom-up) to give a window whose frame is `frame` and whose
// content area is `content`, when it is asked for the frame `wanted`: its
// content area held within the limits, its top-left corner where `wanted`
// has it. What the frame holds beyond the content area (a title bar) stays.
[[nodiscard]] Rect frame_within_limits(const Rect& frame, LogicalSize content, const Rect& wanted,
                                       const ContentLimits& limits);

}  // namespace morvel::platform::appkit
