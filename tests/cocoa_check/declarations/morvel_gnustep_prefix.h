// Included before every Objective-C++ source of the Cocoa backend when it is
// type-checked against GNUstep on Linux: GNUstep's AppKit and Foundation, then
// our declarations of what GNUstep lacks. Never on a macOS include path: there
// the SDK declares all of it.
//
// Each of our declarations names the Apple API and the macOS version that
// introduced it with MORVEL_SINCE. The usage check builds with
// MORVEL_REPORT_USES, which turns every such declaration into one that the
// compiler reports wherever it is used, so a declaration that the backend does
// not use is found.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#if defined(MORVEL_REPORT_USES)
#define MORVEL_SINCE(version) __attribute__((deprecated("morvel-declaration macOS " #version)))
#else
#define MORVEL_SINCE(version)
#endif

#import <Foundation/Foundation.h>
#import <AppKit/AppKit.h>

// As the macOS SDK defines them for Objective-C++: GNUstep's `(id)0` and
// `(BOOL)1` would read a local named `id` and break boxed literals (`@YES`).
#undef nil
#define nil nullptr
#undef YES
#define YES __objc_yes
#undef NO
#define NO __objc_no

#import "appkit_additions.h"
