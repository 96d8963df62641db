// The part of CoreGraphics that the Cocoa backend calls (the pointer's warp
// and hold), declared from Apple's documentation: declarations only, each
// with the macOS version that introduced it. On macOS AppKit's headers bring
// the SDK's own; the program links the framework by name. Never on a macOS
// include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#import <Foundation/Foundation.h>

// CGPoint: a point of CoreGraphics' global display space (top-down).
struct CGPoint {
  CGFloat x;
  CGFloat y;
};
typedef struct CGPoint CGPoint MORVEL_SINCE(10.0);
// CGError
typedef int32_t CGError MORVEL_SINCE(10.0);
// boolean_t, as the Mach headers define it on Apple silicon
typedef int boolean_t MORVEL_SINCE(10.0);

#ifdef __cplusplus
extern "C" {
#endif
// CGWarpMouseCursorPosition
CGError CGWarpMouseCursorPosition(CGPoint newCursorPosition) MORVEL_SINCE(10.0);
// CGAssociateMouseAndMouseCursorPosition
CGError CGAssociateMouseAndMouseCursorPosition(boolean_t connected) MORVEL_SINCE(10.0);
#ifdef __cplusplus
}
#endif
