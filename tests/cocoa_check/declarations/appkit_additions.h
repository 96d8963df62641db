// AppKit and Foundation API that GNUstep 0.29 lacks, declared from Apple's
// documentation: declarations only, each with the macOS version that
// introduced it (MORVEL_SINCE). Only what the backend uses is declared; the
// usage check fails on anything more. Never on a macOS include path.
#pragma once
#if defined(__APPLE__)
#error "the GNUstep check's declarations must not be used on macOS"
#endif

#pragma clang assume_nonnull begin

// ---------------------------------------------------------------- Foundation

@interface NSObject (MorvelKeyValueObserving)
// -[NSObject removeObserver:forKeyPath:context:]
- (void)removeObserver:(NSObject*)observer
            forKeyPath:(NSString*)keyPath
               context:(nullable void*)context MORVEL_SINCE(10.7);
@end

@interface NSUserActivity (MorvelBrowsing)
// -[NSUserActivity webpageURL]
@property(nullable, copy) NSURL* webpageURL MORVEL_SINCE(10.10);
@end

// NSUserActivityRestoring
MORVEL_SINCE(10.14)
@protocol NSUserActivityRestoring <NSObject>
@end

// ---------------------------------------------------------------- events

// NSEventTypeApplicationDefined (NSEventType)
enum : NSUInteger { NSEventTypeApplicationDefined MORVEL_SINCE(10.12) = 15 };

// NSPasteboardURLReadingFileURLsOnlyKey
APPKIT_EXPORT NSString* const NSPasteboardURLReadingFileURLsOnlyKey MORVEL_SINCE(10.6);

@interface NSPasteboard (MorvelReading)
// -[NSPasteboard readObjectsForClasses:options:]
- (nullable NSArray*)readObjectsForClasses:(NSArray<Class>*)classArray
                                   options:(nullable NSDictionary<NSString*, id>*)options MORVEL_SINCE(10.6);
@end

// ---------------------------------------------------------------- the application

@interface NSApplication (MorvelActivation)
// -[NSApplication setActivationPolicy:]
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy MORVEL_SINCE(10.6);
// -[NSApplication activate]
- (void)activate MORVEL_SINCE(14.0);
// -[NSApplication helpMenu]
@property(nullable, strong) NSMenu* helpMenu MORVEL_SINCE(10.6);
@end

// The first-responder action of Edit > Redo that GNUstep does not declare
// (the responder chain's redo:, macOS 10.0).
@protocol MorvelStandardActions
- (void)redo:(nullable id)sender MORVEL_SINCE(10.0);
@end

// Optional methods of NSApplicationDelegate. A protocol cannot be extended, so
// they are declared on NSObject, where an implementation is checked against them.
@interface NSObject (MorvelApplicationDelegate)
// -[NSApplicationDelegate application:openURLs:]
- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls MORVEL_SINCE(10.13);
// -[NSApplicationDelegate application:continueUserActivity:restorationHandler:]
- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>* restorableObjects))restorationHandler
    MORVEL_SINCE(10.10);
// -[NSApplicationDelegate applicationSupportsSecureRestorableState:]
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app MORVEL_SINCE(12.0);
@end

// ---------------------------------------------------------------- windows

// NSWindowTitleVisibility (macOS 10.10)
typedef NS_ENUM(NSInteger, NSWindowTitleVisibility) {
  NSWindowTitleVisible MORVEL_SINCE(10.10) = 0,
  NSWindowTitleHidden MORVEL_SINCE(10.10) = 1,
};

@interface NSWindow (MorvelTitlebarAndAppearance)
// -[NSWindow toggleFullScreen:]
- (void)toggleFullScreen:(nullable id)sender MORVEL_SINCE(10.7);
// -[NSWindow titlebarAppearsTransparent]
@property BOOL titlebarAppearsTransparent MORVEL_SINCE(10.10);
// -[NSWindow titleVisibility]
@property NSWindowTitleVisibility titleVisibility MORVEL_SINCE(10.10);
// -[NSWindow titlebarSeparatorStyle]
@property NSTitlebarSeparatorStyle titlebarSeparatorStyle MORVEL_SINCE(11.0);
// -[NSAppearanceCustomization appearance], as NSWindow adopts it (macOS 10.14)
@property(nullable, strong) NSAppearance* appearance MORVEL_SINCE(10.14);
// -[NSAppearanceCustomization effectiveAppearance], as NSWindow adopts it (macOS 10.14)
@property(readonly, strong) NSAppearance* effectiveAppearance MORVEL_SINCE(10.14);
@end

// An optional method of NSWindowDelegate, declared on NSObject (see above).
@interface NSObject (MorvelWindowDelegate)
// -[NSWindowDelegate windowDidChangeBackingProperties:]
- (void)windowDidChangeBackingProperties:(NSNotification*)notification MORVEL_SINCE(10.7);
@end

@interface NSAlert (MorvelSheets)
// -[NSAlert beginSheetModalForWindow:completionHandler:]
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^_Nullable)(NSModalResponse returnCode))handler MORVEL_SINCE(10.9);
@end

#pragma clang assume_nonnull end
