// Windows: creation from a WindowSpec, the close decision, their events,
// geometry and state.
#include <limits>

#include "shell/platform/appkit/window_size.hpp"
#include "shell/platform/cocoa/cocoa_internal.hpp"

using morvel::platform::WindowId;
using morvel::platform::cocoa::CocoaPlatform;

namespace {
char theme_context;  // tells our appearance observations from others

// What a window that takes no input drops: presses, drags, keys, scrolling and
// gestures (the pointer's moves still reach it, so hover effects stay right).
bool is_input(NSEvent* event) {
  switch (event.type) {
    case NSEventTypeLeftMouseDown:
    case NSEventTypeLeftMouseUp:
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDown:
    case NSEventTypeRightMouseUp:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDown:
    case NSEventTypeOtherMouseUp:
    case NSEventTypeOtherMouseDragged:
    case NSEventTypeKeyDown:
    case NSEventTypeKeyUp:
    case NSEventTypeScrollWheel:
    case NSEventTypeMagnify:
    case NSEventTypeRotate:
    case NSEventTypeSwipe:
    case NSEventTypeSmartMagnify:
      return true;
    default:
      return false;
  }
}
}  // namespace

@implementation MorvelWindow {
  NSEvent* _leftMouseDown;
}

- (BOOL)canBecomeKeyWindow {
  return !self.refusesFocus && !self.refusesInput;
}

- (BOOL)canBecomeMainWindow {
  return !self.refusesInput;
}

- (void)sendEvent:(NSEvent*)event {
  if (self.refusesInput && is_input(event)) return;
  if (event.type == NSEventTypeLeftMouseDown) _leftMouseDown = event;
  if (event.type == NSEventTypeLeftMouseUp) _leftMouseDown = nil;
  [super sendEvent:event];
}

// A drag's own tracking may take the mouse-up: the button's state decides.
- (NSEvent*)heldLeftMouseDown {
  if (([NSEvent pressedMouseButtons] & 1) == 0) _leftMouseDown = nil;
  return _leftMouseDown;
}

@end

@implementation MorvelWindowObserver {
  CocoaPlatform* _platform;
  WindowId _window;
}

- (instancetype)initWithPlatform:(CocoaPlatform*)platform window:(WindowId)window {
  if ((self = [super init])) {
    _platform = platform;
    _window = window;
  }
  return self;
}

// Answered at once with the core's decision: a refusal given later would
// sound the alert for Command-W.
- (BOOL)windowShouldClose:(id)sender {
  (void)sender;
  return _platform->close_requested(_window) ? YES : NO;
}

- (void)windowWillClose:(NSNotification*)notification {
  (void)notification;
  _platform->window_closing(_window);
}

- (void)windowDidBecomeKey:(NSNotification*)notification {
  (void)notification;
  _platform->window_key_changed(_window, true);
}

- (void)windowDidResignKey:(NSNotification*)notification {
  (void)notification;
  _platform->window_key_changed(_window, false);
}

- (void)windowDidMove:(NSNotification*)notification {
  (void)notification;
  _platform->window_moved(_window);
}

- (void)windowDidResize:(NSNotification*)notification {
  (void)notification;
  _platform->window_resized(_window);
}

- (void)windowDidChangeBackingProperties:(NSNotification*)notification {
  (void)notification;
  _platform->window_backing_changed(_window);
}

- (void)observeValueForKeyPath:(NSString*)keyPath
                      ofObject:(id)object
                        change:(NSDictionary*)change
                       context:(void*)context {
  if (context != &theme_context) {
    [super observeValueForKeyPath:keyPath ofObject:object change:change context:context];
    return;
  }
  _platform->window_appearance_changed(_window);
}

@end

namespace morvel::platform::cocoa {

LogicalSize content_size(NSWindow* window) {
  NSView* content = window.contentView;
  const NSSize size = content.bounds.size;
  return {size.width, size.height};
}

// setFrame:display: holds the frame to neither contentMinSize nor
// contentMaxSize: every size the backend gives a window goes through here.
void set_frame(NSWindow* window, const Rect& wanted) {
  const NSSize min = window.contentMinSize;
  const NSSize max = window.contentMaxSize;
  const Rect frame = appkit::frame_within_limits(to_rect(window.frame), content_size(window), wanted,
                                                 {{min.width, min.height}, {max.width, max.height}});
  [window setFrame:NSMakeRect(frame.x, frame.y, frame.width, frame.height) display:YES];
}

void set_content_size(NSWindow* window, LogicalSize size) {
  set_frame(window, geometry::frame_for_content_size(to_rect(window.frame), content_size(window), size));
}

NSSize content_max_size(const std::optional<LogicalSize>& size) {
  constexpr CGFloat kNone = std::numeric_limits<CGFloat>::max();
  if (!size) return NSMakeSize(kNone, kNone);
  return NSMakeSize(size->width > 0 ? size->width : kNone, size->height > 0 ? size->height : kNone);
}

Result<WindowId> CocoaPlatform::create_window(const WindowSpec& options) {
  if (!launched_) return err("windows can be created only after launch");
  const appkit::WindowStyle style = appkit::window_style(options);
  MorvelWindow* window =
      [[MorvelWindow alloc] initWithContentRect:NSMakeRect(0, 0, options.size.width, options.size.height)
                                      styleMask:static_cast<NSWindowStyleMask>(style.style_mask)
                                        backing:NSBackingStoreBuffered
                                          defer:NO];
  if (window == nil) return err("the window could not be created");
  window.releasedWhenClosed = NO;  // the record owns it
  window.title = ns_text(options.title);
  if (@available(macOS 11.0, *)) window.titlebarSeparatorStyle = NSTitlebarSeparatorStyleNone;
  if (options.min_size) window.contentMinSize = NSMakeSize(options.min_size->width, options.min_size->height);
  if (options.max_size) window.contentMaxSize = content_max_size(*options.max_size);
  window.hasShadow = options.shadow ? YES : NO;
  if (options.background) window.backgroundColor = ns_color(*options.background);
  if (@available(macOS 10.14, *)) window.appearance = appearance_of(options.theme);
  // The size asked for is the content view's, whatever the title bar.
  set_content_size(window, options.size);

  const NSRect frame = window.frame;
  LogicalPosition origin;
  if (options.position) {
    origin = geometry::frame_origin(*options.position, frame.size.height, primary_height());
  } else {
    NSScreen* screen = screen_for_new_window();
    origin = geometry::centred({frame.size.width, frame.size.height},
                               screen != nil ? to_rect(screen.visibleFrame) : Rect{});
  }
  [window setFrameOrigin:NSMakePoint(origin.x, origin.y)];

  auto rec = std::make_unique<WindowRec>();
  rec->handle = WindowId{next_id_++};
  rec->window = window;
  rec->look = appkit::window_look(options);
  rec->always_on_top = options.always_on_top;
  apply_look(*rec);
  apply_level(*rec);
  rec->observer = [[MorvelWindowObserver alloc] initWithPlatform:this window:rec->handle];
  window.delegate = rec->observer;
  // A window with a theme of its own hears nothing while the system's changes;
  // it hears of its own changes.
  observe_appearance(window, rec->observer, &theme_context);
  const WindowId handle = rec->handle;
  windows_.emplace(static_cast<std::uint64_t>(handle), std::move(rec));

  if (options.visible) {
    if (options.focus) {
      [window makeKeyAndOrderFront:nil];
    } else {
      [window orderFront:nil];
    }
  }
  if (options.maximized) [window zoom:nil];
  if (options.fullscreen) [window toggleFullScreen:nil];
  return handle;
}

void CocoaPlatform::destroy_window(WindowId window) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr || rec->closing) return;
  [rec->window close];  // no close request; windowWillClose: follows at once
}

bool CocoaPlatform::close_requested(WindowId window) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr || rec->closing || delegate_ == nullptr) return true;  // nothing holds it
  return delegate_->window_close_requested(window);
}

void CocoaPlatform::window_closing(WindowId window) {
  auto it = windows_.find(static_cast<std::uint64_t>(window));
  if (it == windows_.end() || it->second->closing) return;
  WindowRec& rec = *it->second;
  rec.closing = true;
  release_window(rec);
  rec.window.delegate = nil;
  for (auto v = webviews_.begin(); v != webviews_.end();) {
    if (v->second->window == window) {
      webview_gone(*v->second);
      v = webviews_.erase(v);
    } else {
      ++v;
    }
  }
  // AppKit is still inside -[NSWindow close] (this is its notification), and
  // the record held the last reference: the window is kept until the main
  // queue's next turn, when close has returned.
  MorvelWindow* closing = rec.window;
  dispatch_async(dispatch_get_main_queue(), ^{
    (void)closing;
  });
  windows_.erase(it);
  // Reported on a later turn: the core may be inside destroy_window right now.
  queue_->post([this, window] {
    if (delegate_ != nullptr) delegate_->window_destroyed(window);
  });
}

void CocoaPlatform::window_moved(WindowId window) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr || delegate_ == nullptr) return;
  NSWindow* w = rec->window;
  const Rect top_down = geometry::flip(to_rect(w.frame), primary_height());
  delegate_->window_moved(
      window, geometry::to_physical(LogicalPosition{top_down.x, top_down.y}, w.backingScaleFactor));
}

void CocoaPlatform::window_resized(WindowId window) {
  if (delegate_ != nullptr && find_window(window) != nullptr)
    delegate_->window_resized(window, inner_size(window));
}

void CocoaPlatform::window_backing_changed(WindowId window) {
  if (delegate_ != nullptr && find_window(window) != nullptr)
    delegate_->window_scale_changed(window, scale_factor(window), inner_size(window));
}

void CocoaPlatform::window_appearance_changed(WindowId window) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr || delegate_ == nullptr) return;
  delegate_->window_theme_changed(window, theme_of(rec->window));
}

void CocoaPlatform::window_key_changed(WindowId window, bool key) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr) return;
  apply_cursor_grab(*rec);
  if (delegate_ != nullptr) delegate_->window_focus_changed(window, key);
}

void CocoaPlatform::release_window(WindowRec& rec) {
  stop_observing_appearance(rec.window, rec.observer, &theme_context);
  set_cursor_hidden(rec, false);
  rec.cursor_grabbed = false;
  apply_cursor_grab(rec);
  if (rec.attention) [NSApp cancelUserAttentionRequest:*rec.attention];
  rec.attention.reset();
  if (rec.simple_fullscreen) NSApp.presentationOptions = rec.simple_fullscreen->presentation;
  rec.simple_fullscreen.reset();
}

std::string CocoaPlatform::window_title(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr ? utf8(rec->window.title) : std::string();
}

LogicalSize CocoaPlatform::inner_size(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr ? content_size(rec->window) : LogicalSize{};
}

double CocoaPlatform::scale_factor(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr ? rec->window.backingScaleFactor : 1.0;
}

Theme CocoaPlatform::theme(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr ? theme_of(rec->window) : Theme::Light;
}

bool CocoaPlatform::is_focused(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr && rec->window.isKeyWindow == YES;
}

// Bottom-up, as AppKit has them; the content rectangle is the content view's,
// as for inner_size.
WindowFrame CocoaPlatform::window_frame(WindowId window) const {
  const WindowRec* rec = find_window(window);
  if (rec == nullptr) return {};
  NSWindow* w = rec->window;
  NSView* content = w.contentView;
  return {to_rect(w.frame), to_rect([w convertRectToScreen:[content convertRect:content.bounds toView:nil]])};
}

WindowState CocoaPlatform::window_state(WindowId window) const {
  const WindowRec* rec = find_window(window);
  if (rec == nullptr) return {};
  MorvelWindow* w = rec->window;
  // Filling the screen without a space of its own, the window shows no title
  // bar; its settings are as they were.
  const std::uint64_t mask = rec->simple_fullscreen ? appkit::window_style(rec->look).style_mask
                                                    : static_cast<std::uint64_t>(w.styleMask);
  const appkit::MaskState bits = appkit::mask_state(mask);
  WindowState s;
  s.visible = w.isVisible == YES;
  s.minimized = w.isMiniaturized == YES;
  s.maximized = w.isZoomed == YES;
  s.fullscreen = bits.fullscreen || rec->simple_fullscreen.has_value();
  s.focused = w.isKeyWindow == YES;
  s.decorated = bits.decorated;
  s.resizable = bits.resizable;
  s.maximizable = [w standardWindowButton:NSWindowZoomButton].isEnabled == YES;
  s.minimizable = bits.minimizable;
  s.closable = bits.closable;
  s.enabled = w.refusesInput == NO;
  s.always_on_top = w.level == NSFloatingWindowLevel;
  return s;
}

}  // namespace morvel::platform::cocoa
