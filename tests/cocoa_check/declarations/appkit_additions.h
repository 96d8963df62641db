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

// NSURLSessionAuthChallengeDisposition (macOS 10.9)
typedef NS_ENUM(NSInteger, NSURLSessionAuthChallengeDisposition) {
  NSURLSessionAuthChallengePerformDefaultHandling MORVEL_SINCE(10.9) = 1,
  NSURLSessionAuthChallengeCancelAuthenticationChallenge MORVEL_SINCE(10.9) = 2,
};

// NSUserActivityRestoring
MORVEL_SINCE(10.14)
@protocol NSUserActivityRestoring <NSObject>
@end

// ---------------------------------------------------------------- events

// NSEventType: the names of macOS 10.12, and the gesture types named so from the start.
enum : NSUInteger {
  NSEventTypeLeftMouseDown MORVEL_SINCE(10.12) = 1,
  NSEventTypeLeftMouseUp MORVEL_SINCE(10.12) = 2,
  NSEventTypeRightMouseDown MORVEL_SINCE(10.12) = 3,
  NSEventTypeRightMouseUp MORVEL_SINCE(10.12) = 4,
  NSEventTypeLeftMouseDragged MORVEL_SINCE(10.12) = 6,
  NSEventTypeRightMouseDragged MORVEL_SINCE(10.12) = 7,
  NSEventTypeKeyDown MORVEL_SINCE(10.12) = 10,
  NSEventTypeKeyUp MORVEL_SINCE(10.12) = 11,
  NSEventTypeApplicationDefined MORVEL_SINCE(10.12) = 15,
  NSEventTypeRotate MORVEL_SINCE(10.5.2) = 18,
  NSEventTypeScrollWheel MORVEL_SINCE(10.12) = 22,
  NSEventTypeOtherMouseDown MORVEL_SINCE(10.12) = 25,
  NSEventTypeOtherMouseUp MORVEL_SINCE(10.12) = 26,
  NSEventTypeOtherMouseDragged MORVEL_SINCE(10.12) = 27,
  NSEventTypeMagnify MORVEL_SINCE(10.5.2) = 30,
  NSEventTypeSwipe MORVEL_SINCE(10.5.2) = 31,
  NSEventTypeSmartMagnify MORVEL_SINCE(10.8) = 32,
};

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
// -[NSApplication dockTile]
@property(readonly, strong) NSDockTile* dockTile MORVEL_SINCE(10.5);
// -[NSAppearanceCustomization appearance], as NSApplication adopts it (macOS 10.14)
@property(nullable, strong) NSAppearance* appearance MORVEL_SINCE(10.14);
@end

// NSAboutPanelOptionKey and the keys AppKit names (macOS 10.13)
typedef NSString* NSAboutPanelOptionKey MORVEL_SINCE(10.13);
APPKIT_EXPORT NSAboutPanelOptionKey const NSAboutPanelOptionCredits MORVEL_SINCE(10.13);
APPKIT_EXPORT NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName MORVEL_SINCE(10.13);
APPKIT_EXPORT NSAboutPanelOptionKey const NSAboutPanelOptionApplicationIcon MORVEL_SINCE(10.13);
APPKIT_EXPORT NSAboutPanelOptionKey const NSAboutPanelOptionVersion MORVEL_SINCE(10.13);
APPKIT_EXPORT NSAboutPanelOptionKey const NSAboutPanelOptionApplicationVersion MORVEL_SINCE(10.13);

// ---------------------------------------------------------------- menus

@interface NSMenu (MorvelPopUpAndChanges)
// -[NSMenu popUpMenuPositioningItem:atLocation:inView:]
- (BOOL)popUpMenuPositioningItem:(nullable NSMenuItem*)item
                      atLocation:(NSPoint)location
                          inView:(nullable NSView*)view MORVEL_SINCE(10.6);
// -[NSMenu cancelTracking]
- (void)cancelTracking MORVEL_SINCE(10.5);
@end

// ---------------------------------------------------------------- images and cursors

// NSImageName (macOS 10.13)
typedef NSString* NSImageName MORVEL_SINCE(10.13);
// The standard images that GNUstep does not name.
APPKIT_EXPORT NSImageName const NSImageNameBookmarksTemplate MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameEveryone MORVEL_SINCE(10.5);
APPKIT_EXPORT NSImageName const NSImageNameHomeTemplate MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameMenuMixedStateTemplate MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameMenuOnStateTemplate MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameMobileMe MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameShareTemplate MORVEL_SINCE(10.8);
APPKIT_EXPORT NSImageName const NSImageNameStatusAvailable MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameStatusNone MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameStatusPartiallyAvailable MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameStatusUnavailable MORVEL_SINCE(10.6);
APPKIT_EXPORT NSImageName const NSImageNameUser MORVEL_SINCE(10.5);
APPKIT_EXPORT NSImageName const NSImageNameUserGroup MORVEL_SINCE(10.5);
APPKIT_EXPORT NSImageName const NSImageNameUserGuest MORVEL_SINCE(10.5);

// NSBitmapFormatAlphaNonpremultiplied (NSBitmapFormat). GNUstep's NSBitmapFormat
// is a closed enumeration, so this is a constant of that type.
static const NSBitmapFormat NSBitmapFormatAlphaNonpremultiplied MORVEL_SINCE(10.12) =
    NSAlphaNonpremultipliedBitmapFormat;

@interface NSBitmapImageRep (MorvelColorSpace)
// -[NSBitmapImageRep bitmapImageRepByRetaggingWithColorSpace:]
- (nullable NSBitmapImageRep*)bitmapImageRepByRetaggingWithColorSpace:(NSColorSpace*)newSpace
    MORVEL_SINCE(10.5);
@end

@interface NSColorSpace (MorvelStandard)
// +[NSColorSpace sRGBColorSpace]
@property(class, readonly, strong) NSColorSpace* sRGBColorSpace MORVEL_SINCE(10.5);
@end

@interface NSCursor (MorvelVertical)
// +[NSCursor IBeamCursorForVerticalLayout]
@property(class, readonly, strong) NSCursor* IBeamCursorForVerticalLayout MORVEL_SINCE(10.7);
@end

// ---------------------------------------------------------------- screens

@interface NSScreen (MorvelName)
// -[NSScreen localizedName]
@property(readonly, copy) NSString* localizedName MORVEL_SINCE(10.15);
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

// NSWindowSharingType (macOS 10.5)
typedef NS_ENUM(NSUInteger, NSWindowSharingType) {
  NSWindowSharingNone MORVEL_SINCE(10.5) = 0,
  NSWindowSharingReadOnly MORVEL_SINCE(10.5) = 1,
};

@interface NSWindow (MorvelTitlebarAndAppearance)
// -[NSWindow toggleFullScreen:]
- (void)toggleFullScreen:(nullable id)sender MORVEL_SINCE(10.7);
// -[NSWindow setStyleMask:]
- (void)setStyleMask:(NSWindowStyleMask)styleMask MORVEL_SINCE(10.6);
// -[NSWindow endSheet:returnCode:]
- (void)endSheet:(NSWindow*)sheetWindow returnCode:(NSModalResponse)returnCode MORVEL_SINCE(10.9);
// -[NSWindow performWindowDragWithEvent:]
- (void)performWindowDragWithEvent:(NSEvent*)event MORVEL_SINCE(10.11);
// -[NSWindow sharingType]
@property NSWindowSharingType sharingType MORVEL_SINCE(10.5);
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
