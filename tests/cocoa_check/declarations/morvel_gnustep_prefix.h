// Included before every Objective-C++ source of the Cocoa backend when it is
// type-checked against GNUstep on Linux: GNUstep's AppKit and Foundation, then
// our declarations of what GNUstep lacks. Never on a macOS include path: there
// the SDK declares all of it.
//
// Each of our declarations names the Apple API and the macOS version that
// introduced it with MORVEL_SINCE, or, for API that Apple has deprecated, the
// versions that introduced and deprecated it with MORVEL_DEPRECATED. The usage
// check builds with MORVEL_REPORT_USES, which turns every such declaration into
// one that the compiler reports wherever it is used, so a declaration that the
// backend does not use is found. The availability check builds with
// MORVEL_CHECK_AVAILABILITY, as for macOS at a deployment target, where they
// become the availability attributes that Apple's headers carry.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#if defined(MORVEL_REPORT_USES)
#define MORVEL_SINCE(version) __attribute__((deprecated("morvel-declaration macOS " #version)))
#define MORVEL_DEPRECATED(since, until) __attribute__((deprecated("morvel-deprecated macOS " #until)))
#elif defined(MORVEL_CHECK_AVAILABILITY)
#define MORVEL_SINCE(version) __attribute__((availability(macos, introduced = version)))
#define MORVEL_DEPRECATED(since, until) \
  __attribute__((availability(macos, introduced = since, deprecated = until)))
#else
#define MORVEL_SINCE(version)
#define MORVEL_DEPRECATED(since, until)
#endif

// API_AVAILABLE as the macOS SDK's <os/availability.h> has it, for the macOS
// platform alone (`API_AVAILABLE(macos(12.0))`): what the backend marks with it
// may use API of that version unguarded.
#define MORVEL_AVAILABILITY_macos(version) macos, introduced = version
#define API_AVAILABLE(platform) __attribute__((availability(MORVEL_AVAILABILITY_##platform)))

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>

// As the macOS SDK defines them for Objective-C++: GNUstep's `(id)0` and
// `(BOOL)1` would read a local named `id` and break boxed literals (`@YES`).
#undef nil
#define nil nullptr
#undef YES
#define YES __objc_yes
#undef NO
#define NO __objc_no

#import "CoreGraphics/CoreGraphics.h"
#import "appkit_additions.h"
