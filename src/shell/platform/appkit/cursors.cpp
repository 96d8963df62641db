#include "shell/platform/appkit/cursors.hpp"

namespace morvel::platform::appkit {

SystemCursor system_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::Default:
    case CursorIcon::Arrow:
    case CursorIcon::Wait:
    case CursorIcon::Help:
    case CursorIcon::Progress:
    case CursorIcon::ZoomIn:
    case CursorIcon::ZoomOut:
    case CursorIcon::NeResize:
    case CursorIcon::NwResize:
    case CursorIcon::SeResize:
    case CursorIcon::SwResize:
    case CursorIcon::NeswResize:
    case CursorIcon::NwseResize:
      return SystemCursor::Arrow;
    case CursorIcon::Crosshair:
    case CursorIcon::Cell:
      return SystemCursor::Crosshair;
    case CursorIcon::Hand:
      return SystemCursor::PointingHand;
    case CursorIcon::Move:
    case CursorIcon::Grab:
    case CursorIcon::AllScroll:
      return SystemCursor::OpenHand;
    case CursorIcon::Grabbing:
      return SystemCursor::ClosedHand;
    case CursorIcon::Text:
      return SystemCursor::IBeam;
    case CursorIcon::VerticalText:
      return SystemCursor::IBeamVertical;
    case CursorIcon::NotAllowed:
    case CursorIcon::NoDrop:
      return SystemCursor::OperationNotAllowed;
    case CursorIcon::ContextMenu:
      return SystemCursor::ContextualMenu;
    case CursorIcon::Alias:
      return SystemCursor::DragLink;
    case CursorIcon::Copy:
      return SystemCursor::DragCopy;
    case CursorIcon::EResize:
      return SystemCursor::ResizeRight;
    case CursorIcon::WResize:
      return SystemCursor::ResizeLeft;
    case CursorIcon::EwResize:
    case CursorIcon::ColResize:
      return SystemCursor::ResizeLeftRight;
    case CursorIcon::NResize:
      return SystemCursor::ResizeUp;
    case CursorIcon::SResize:
      return SystemCursor::ResizeDown;
    case CursorIcon::NsResize:
    case CursorIcon::RowResize:
      return SystemCursor::ResizeUpDown;
  }
  return SystemCursor::Arrow;
}

}  // namespace morvel::platform::appkit
