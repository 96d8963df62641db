// Screens: the primary screen's height for flipping AppKit's desktop, the
// screen a new window opens on, and a window's theme.
#include "shell/platform/cocoa/cocoa_internal.hpp"

namespace morvel::platform::cocoa {

Rect to_rect(NSRect rect) { return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}; }

double primary_height() {
  NSArray<NSScreen*>* screens = [NSScreen screens];
  return screens.count > 0 ? screens.firstObject.frame.size.height : 0;
}

NSScreen* screen_for_new_window() {
  NSScreen* main = [NSScreen mainScreen];
  return main != nil ? main : [NSScreen screens].firstObject;
}

Theme theme_of(NSWindow* window) {
  if (@available(macOS 10.14, *)) {
    NSAppearanceName best = [window.effectiveAppearance
        bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
    return [best isEqualToString:NSAppearanceNameDarkAqua] ? Theme::Dark : Theme::Light;
  }
  return Theme::Light;
}

}  // namespace morvel::platform::cocoa
