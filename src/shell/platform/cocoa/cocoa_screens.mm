// Screens and the pointer as AppKit reports them (bottom-up desktop
// coordinates, points), the primary screen's height for the flips the backend
// makes itself, the screen a new window opens on, and themes.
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

// The first screen is the primary one (the one with the menu bar).
std::optional<Desktop> CocoaPlatform::desktop() const {
  Desktop desktop;
  desktop.axis = YAxis::Up;
  for (NSScreen* screen in [NSScreen screens]) {
    Screen s;
    if (@available(macOS 10.15, *)) {
      NSString* name = screen.localizedName;
      if (name.length > 0) s.name = utf8(name);
    }
    s.frame = to_rect(screen.frame);
    s.visible_frame = to_rect(screen.visibleFrame);
    s.scale = screen.backingScaleFactor;
    desktop.screens.push_back(std::move(s));
  }
  return desktop;
}

std::optional<LogicalPosition> CocoaPlatform::pointer_position() const {
  const NSPoint at = [NSEvent mouseLocation];
  return LogicalPosition{at.x, at.y};
}

Theme theme_of(NSWindow* window) {
  if (@available(macOS 10.14, *)) {
    NSAppearanceName best = [window.effectiveAppearance
        bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
    return [best isEqualToString:NSAppearanceNameDarkAqua] ? Theme::Dark : Theme::Light;
  }
  return Theme::Light;
}

NSAppearance* appearance_of(const std::optional<Theme>& theme) {
  if (!theme) return nil;
  if (@available(macOS 10.14, *)) {
    return [NSAppearance
        appearanceNamed:*theme == Theme::Dark ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua];
  }
  return nil;
}

void observe_appearance(NSWindow* window, NSObject* observer, void* context) {
  if (@available(macOS 10.14, *)) {
    [window addObserver:observer forKeyPath:@"effectiveAppearance" options:0 context:context];
  }
}

void stop_observing_appearance(NSWindow* window, NSObject* observer, void* context) {
  if (@available(macOS 10.14, *)) {
    [window removeObserver:observer forKeyPath:@"effectiveAppearance" context:context];
  }
}

}  // namespace morvel::platform::cocoa
