#pragma once
// Pointer shapes as AppKit has them: the CSS keywords of the seam mapped to
// the cursors NSCursor offers on every supported macOS.
#include <cstdint>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// One per NSCursor class property.
enum class SystemCursor : std::uint8_t {
  Arrow,                // arrowCursor
  IBeam,                // IBeamCursor
  IBeamVertical,        // IBeamCursorForVerticalLayout
  PointingHand,         // pointingHandCursor
  OpenHand,             // openHandCursor
  ClosedHand,           // closedHandCursor
  Crosshair,            // crosshairCursor
  OperationNotAllowed,  // operationNotAllowedCursor
  ContextualMenu,       // contextualMenuCursor
  DragLink,             // dragLinkCursor
  DragCopy,             // dragCopyCursor
  ResizeLeft,           // resizeLeftCursor
  ResizeRight,          // resizeRightCursor
  ResizeLeftRight,      // resizeLeftRightCursor
  ResizeUp,             // resizeUpCursor
  ResizeDown,           // resizeDownCursor
  ResizeUpDown,         // resizeUpDownCursor
};

// The closest cursor; the arrow where AppKit has none of the kind (waiting,
// help, zoom and the diagonal resize shapes).
[[nodiscard]] SystemCursor system_cursor(CursorIcon icon);

}  // namespace morvel::platform::appkit
