// The changes of a window that the core asks for, and the Dock tile (badge
// and progress), which the window commands reach.
#include <string>

#include "shell/platform/appkit/cursors.hpp"
#include "shell/platform/cocoa/cocoa_internal.hpp"

namespace morvel::platform::cocoa {

namespace {

NSCursor* ns_cursor(appkit::SystemCursor cursor) {
  using C = appkit::SystemCursor;
  switch (cursor) {
    case C::Arrow:
      return [NSCursor arrowCursor];
    case C::IBeam:
      return [NSCursor IBeamCursor];
    case C::IBeamVertical:
      return [NSCursor IBeamCursorForVerticalLayout];
    case C::PointingHand:
      return [NSCursor pointingHandCursor];
    case C::OpenHand:
      return [NSCursor openHandCursor];
    case C::ClosedHand:
      return [NSCursor closedHandCursor];
    case C::Crosshair:
      return [NSCursor crosshairCursor];
    case C::OperationNotAllowed:
      return [NSCursor operationNotAllowedCursor];
    case C::ContextualMenu:
      return [NSCursor contextualMenuCursor];
    case C::DragLink:
      return [NSCursor dragLinkCursor];
    case C::DragCopy:
      return [NSCursor dragCopyCursor];
    case C::ResizeLeft:
      return [NSCursor resizeLeftCursor];
    case C::ResizeRight:
      return [NSCursor resizeRightCursor];
    case C::ResizeLeftRight:
      return [NSCursor resizeLeftRightCursor];
    case C::ResizeUp:
      return [NSCursor resizeUpCursor];
    case C::ResizeDown:
      return [NSCursor resizeDownCursor];
    case C::ResizeUpDown:
      return [NSCursor resizeUpDownCursor];
  }
  return [NSCursor arrowCursor];
}

void request_attention(WindowRec& rec, std::optional<AttentionKind> kind) {
  if (rec.attention) [NSApp cancelUserAttentionRequest:*rec.attention];
  rec.attention.reset();
  if (!kind) return;
  rec.attention = [NSApp
      requestUserAttention:*kind == AttentionKind::Critical ? NSCriticalRequest : NSInformationalRequest];
}

}  // namespace

// ---------------------------------------------------------------- what macOS can do

bool CocoaPlatform::supports(const WindowChange& change) const {
  namespace c = window_change;
  return exhaustive_visit(
      Overload{
          Answer<true, c::SetTitle, c::SetVisible, c::SetMaximized, c::SetMinimized, c::SetFullscreen,
                 c::SetSimpleFullscreen, c::Focus, c::SetContentSize, c::SetOrigin, c::SetMinSize,
                 c::SetMaxSize, c::StartDrag, c::RequestAttention, c::SetCursorIcon, c::SetTheme,
                 c::SetBackgroundColor, c::SetBadgeCount, c::SetBadgeLabel, c::SetProgress,
                 c::SetTitleBarStyle>{},
          // No AppKit call starts a resize with the pointer; a window has no
          // icon; a material behind the page would never show, since the web
          // view paints its own opaque background and no public API turns
          // that off.
          Answer<false, c::StartResizeDrag, c::SetIcon, c::SetEffects>{},
          // The Dock lists applications, not windows.
          [](const c::SetFlag& f) { return f.flag != WindowFlag::SkipTaskbar; },
      },
      change);
}

// ---------------------------------------------------------------- window settings

void CocoaPlatform::apply_look(WindowRec& rec) {
  appkit::WindowLook look = rec.look;
  if (rec.simple_fullscreen) look.decorations = false;  // the whole screen, no title bar
  const appkit::WindowStyle style = appkit::window_style(look);
  MorvelWindow* w = rec.window;
  w.styleMask = static_cast<NSWindowStyleMask>(appkit::next_style_mask(w.styleMask, style));
  w.titlebarAppearsTransparent = style.titlebar_transparent ? YES : NO;
  w.titleVisibility = style.title_hidden ? NSWindowTitleHidden : NSWindowTitleVisible;
  [w standardWindowButton:NSWindowZoomButton].enabled = style.zoom_button_enabled ? YES : NO;
}

void CocoaPlatform::apply_level(WindowRec& rec) {
  switch (appkit::window_level(rec.always_on_top, rec.always_on_bottom)) {
    case appkit::WindowLevel::Normal:
      rec.window.level = NSNormalWindowLevel;
      break;
    case appkit::WindowLevel::Floating:
      rec.window.level = NSFloatingWindowLevel;
      break;
    case appkit::WindowLevel::BelowNormal:
      rec.window.level = NSNormalWindowLevel - 1;
      break;
  }
}

// The pointer stays where it is while the window that holds it is the key
// window; moving to another application lets it go.
void CocoaPlatform::apply_cursor_grab(WindowRec& rec) {
  const bool held = rec.cursor_grabbed && rec.window.isKeyWindow;
  (void)CGAssociateMouseAndMouseCursorPosition(held ? 0 : 1);
}

// NSCursor counts its hides: each window hides it at most once.
void CocoaPlatform::set_cursor_hidden(WindowRec& rec, bool hidden) {
  if (rec.cursor_hidden == hidden) return;
  rec.cursor_hidden = hidden;
  if (hidden) {
    [NSCursor hide];
  } else {
    [NSCursor unhide];
  }
}

void CocoaPlatform::set_flag(WindowRec& rec, WindowFlag flag, bool on) {
  if (appkit::set_look_flag(rec.look, flag, on)) return apply_look(rec);
  MorvelWindow* w = rec.window;
  switch (flag) {
    case WindowFlag::AlwaysOnTop:
      rec.always_on_top = on;
      apply_level(rec);
      break;
    case WindowFlag::AlwaysOnBottom:
      rec.always_on_bottom = on;
      apply_level(rec);
      break;
    case WindowFlag::VisibleOnAllWorkspaces:
      w.collectionBehavior = on ? (w.collectionBehavior | NSWindowCollectionBehaviorCanJoinAllSpaces)
                                : (w.collectionBehavior & ~NSWindowCollectionBehaviorCanJoinAllSpaces);
      break;
    case WindowFlag::ContentProtected:
      w.sharingType = on ? NSWindowSharingNone : NSWindowSharingReadOnly;
      break;
    case WindowFlag::Shadow:
      w.hasShadow = on ? YES : NO;
      break;
    case WindowFlag::CursorGrab:
      rec.cursor_grabbed = on;
      apply_cursor_grab(rec);
      break;
    case WindowFlag::CursorVisible:
      set_cursor_hidden(rec, !on);
      break;
    case WindowFlag::IgnoreCursorEvents:
      w.ignoresMouseEvents = on ? YES : NO;
      break;
    case WindowFlag::Focusable:
      w.refusesFocus = on ? NO : YES;
      break;
    case WindowFlag::Enabled:
      w.refusesInput = on ? NO : YES;
      break;
    case WindowFlag::SkipTaskbar:  // not supported
    case WindowFlag::Resizable:    // the look's
    case WindowFlag::Maximizable:
    case WindowFlag::Minimizable:
    case WindowFlag::Closable:
    case WindowFlag::Decorations:
      break;
  }
}

// Full screen without a space of its own: the window takes its screen's
// whole frame, without a title bar, and the menu bar and the Dock hide.
void CocoaPlatform::set_simple_fullscreen(WindowRec& rec, bool on) {
  MorvelWindow* w = rec.window;
  if (on == rec.simple_fullscreen.has_value()) return;
  if (on) {
    NSScreen* screen = w.screen != nil ? w.screen : screen_for_new_window();
    if (screen == nil || appkit::mask_state(w.styleMask).fullscreen) return;
    rec.simple_fullscreen = SimpleFullscreen{w.frame, NSApp.presentationOptions};
    NSApp.presentationOptions = static_cast<NSApplicationPresentationOptions>(
        NSApplicationPresentationHideDock | NSApplicationPresentationHideMenuBar);
    apply_look(rec);
    set_frame(w, to_rect(screen.frame));  // within the window's limits, as every size
    return;
  }
  const SimpleFullscreen before = *rec.simple_fullscreen;
  rec.simple_fullscreen.reset();
  NSApp.presentationOptions = before.presentation;
  apply_look(rec);
  set_frame(w, to_rect(before.frame));
}

// ---------------------------------------------------------------- the Dock tile

// The application's icon with a progress bar over it, while progress shows.
void CocoaPlatform::set_dock_progress(const ProgressState& change) {
  dock_progress_ = appkit::next_dock_progress(dock_progress_, change);
  NSDockTile* tile = NSApp.dockTile;
  if (!dock_progress_.shown) {
    if (dock_bar_ == nil) return;
    dock_bar_ = nil;
    tile.contentView = nil;
    [tile display];
    return;
  }
  if (dock_bar_ == nil) {
    const NSSize size = tile.size;
    NSImageView* icon = [[NSImageView alloc] initWithFrame:NSMakeRect(0, 0, size.width, size.height)];
    icon.image = NSApp.applicationIconImage;
    const Rect bar = appkit::dock_progress_frame({size.width, size.height});
    dock_bar_ = [[NSProgressIndicator alloc] initWithFrame:NSMakeRect(bar.x, bar.y, bar.width, bar.height)];
    dock_bar_.minValue = 0;
    dock_bar_.maxValue = 1;
    [icon addSubview:dock_bar_];
    tile.contentView = icon;
  }
  dock_bar_.indeterminate = dock_progress_.indeterminate ? YES : NO;
  dock_bar_.doubleValue = dock_progress_.value;
  [tile display];
}

// ---------------------------------------------------------------- changes

void CocoaPlatform::change_window(WindowId window, const WindowChange& change) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr || rec->closing) return;
  MorvelWindow* w = rec->window;
  namespace c = window_change;
  exhaustive_visit(
      Overload{
          [&](const c::SetTitle& v) { w.title = ns_text(v.title); },
          [&](const c::SetVisible& v) {
            if (v.visible) {
              [w orderFront:nil];
            } else {
              [w orderOut:nil];
            }
          },
          [&](const c::SetMaximized& v) {
            if ((w.isZoomed == YES) != v.maximized) [w zoom:nil];
          },
          [&](const c::SetMinimized& v) {
            if (v.minimized) {
              [w miniaturize:nil];
            } else {
              [w deminiaturize:nil];
            }
          },
          [&](const c::SetFullscreen& v) {
            if (appkit::mask_state(w.styleMask).fullscreen != v.fullscreen) [w toggleFullScreen:nil];
          },
          [&](const c::SetSimpleFullscreen& v) { set_simple_fullscreen(*rec, v.fullscreen); },
          [&](const c::Focus&) {
            [w makeKeyAndOrderFront:nil];
            activate_ignoring_other_apps();
          },
          [&](const c::SetContentSize& v) { set_content_size(w, v.size); },
          [&](const c::SetOrigin& v) { [w setFrameOrigin:NSMakePoint(v.origin.x, v.origin.y)]; },
          [&](const c::SetMinSize& v) {
            w.contentMinSize = v.size ? NSMakeSize(v.size->width, v.size->height) : NSZeroSize;
          },
          [&](const c::SetMaxSize& v) { w.contentMaxSize = content_max_size(v.size); },
          [&](const c::SetFlag& v) { set_flag(*rec, v.flag, v.on); },
          // Moves with the pointer while the left button stays down, from the
          // press that is still held; nothing without one.
          [&](const c::StartDrag&) {
            if (NSEvent* down = [w heldLeftMouseDown]) [w performWindowDragWithEvent:down];
          },
          [&](const c::RequestAttention& v) { request_attention(*rec, v.kind); },
          // Until the page's own pointer shape changes again.
          [&](const c::SetCursorIcon& v) { [ns_cursor(appkit::system_cursor(v.icon)) set]; },
          [&](const c::SetTheme& v) {
            if (@available(macOS 10.14, *)) w.appearance = appearance_of(v.theme);
          },
          [&](const c::SetBackgroundColor& v) {
            w.backgroundColor = v.color ? ns_color(*v.color) : [NSColor windowBackgroundColor];
          },
          // The Dock tile is the application's: every window's badge and progress go there.
          [&](const c::SetBadgeCount& v) {
            NSApp.dockTile.badgeLabel = v.count ? ns_text(std::to_string(*v.count)) : nil;
          },
          [&](const c::SetBadgeLabel& v) { NSApp.dockTile.badgeLabel = v.label ? ns_text(*v.label) : nil; },
          [&](const c::SetProgress& v) { set_dock_progress(v.state); },
          [&](const c::SetTitleBarStyle& v) {
            rec->look.title_bar_style = v.style;
            apply_look(*rec);
          },
          Ignore<c::StartResizeDrag, c::SetIcon, c::SetEffects>{},  // not supported
      },
      change);
}

}  // namespace morvel::platform::cocoa
