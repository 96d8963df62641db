// Must not compile: a table of window changes that has no row for one of them
// (a change added to the seam that this backend has not decided on yet).
#include "shell/platform/platform.hpp"
#include "util/overload.hpp"

namespace c = morvel::platform::window_change;

bool supports(const morvel::platform::WindowChange& change) {
  return morvel::exhaustive_visit(
      morvel::Overload{
          morvel::Answer<true, c::SetTitle, c::SetVisible, c::SetMaximized, c::SetMinimized, c::SetFullscreen,
                         c::SetSimpleFullscreen, c::Focus, c::SetContentSize, c::SetOrigin, c::SetMinSize,
                         c::SetMaxSize, c::SetFlag, c::StartDrag, c::StartResizeDrag, c::RequestAttention,
                         c::SetCursorIcon, c::SetTheme, c::SetBackgroundColor, c::SetEffects, c::SetIcon,
                         c::SetBadgeCount, c::SetBadgeLabel, c::SetProgress>{},
          // c::SetTitleBarStyle has no row
      },
      change);
}
