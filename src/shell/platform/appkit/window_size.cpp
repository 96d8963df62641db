/*
 * Clamps content sizes, and converts a requested frame to a content size and back so that the
 * limits apply to the content alone.
 */
#include "shell/platform/appkit/window_size.hpp"

#include <algorithm>

#include "shell/platform/geometry.hpp"

namespace morvel::platform::appkit {

LogicalSize content_within(LogicalSize wanted, const ContentLimits& limits) {
  const auto within = [](double v, double low, double high) {
    if (high > 0) v = std::min(v, high);
    return low > 0 ? std::max(v, low) : v;
  };
  return {within(wanted.width, limits.min.width, limits.max.width),
          within(wanted.height, limits.min.height, limits.max.height)};
}

Rect frame_within_limits(const Rect& frame, LogicalSize content, const Rect& wanted,
                         const ContentLimits& limits) {
  // The frame's change carries over to the content: content 572 high in a 600 frame, asked for
  // 700, becomes 672.
  const LogicalSize asked{content.width + wanted.width - frame.width,
                          content.height + wanted.height - frame.height};
  return geometry::frame_for_content_size(wanted, asked, content_within(asked, limits));
}

}  // namespace morvel::platform::appkit
