/*
 * Computes the Dock bar's next state and its place on the tile, without drawing.
 */
#include "shell/platform/appkit/dock.hpp"

#include <algorithm>

namespace morvel::platform::appkit {

DockProgress next_dock_progress(const DockProgress& current, const ProgressState& change) {
  DockProgress next = current;
  if (change.status) {
    next.shown = *change.status != ProgressStatus::None;
    next.indeterminate = *change.status == ProgressStatus::Indeterminate;
  }
  // Percent becomes a fraction, capped first: 45 gives 0.45 and 250 gives 1.
  if (change.progress) next.value = std::min<std::uint32_t>(*change.progress, 100) / 100.0;
  return next;
}

// A 128 by 128 tile gives a bar at (16, 8), 96 wide and 16 high.
Rect dock_progress_frame(LogicalSize tile) {
  return {tile.width / 8, tile.height / 16, tile.width * 3 / 4, tile.height / 8};
}

}  // namespace morvel::platform::appkit
