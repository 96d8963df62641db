#pragma once
// The application's Dock tile as a progress display: a bar drawn over the
// application's icon. The Dock has one tile per application, so every
// window's progress goes to it.
#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

struct DockProgress {
  bool shown = false;
  bool indeterminate = false;
  double value = 0;  // 0 to 1
  friend bool operator==(const DockProgress&, const DockProgress&) = default;
};

// The progress after a change. No status hides the bar; paused and error
// show as normal progress (the Dock has no colours for them); an absent status
// or value leaves that part as it is.
[[nodiscard]] DockProgress next_dock_progress(const DockProgress& current, const ProgressState& change);

// The bar's frame on a tile of `tile` points (origin at the tile's bottom-left
// corner): across the lower part of the icon.
[[nodiscard]] Rect dock_progress_frame(LogicalSize tile);

}  // namespace morvel::platform::appkit
