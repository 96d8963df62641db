// Windows: creation from a WindowSpec, the close decision, their events and queries.
#include <limits>

#include "shell/platform/appkit/window_style.hpp"
#include "shell/platform/cocoa/cocoa_internal.hpp"

using morvel::platform::WindowId;
using morvel::platform::cocoa::CocoaPlatform;

namespace {
char theme_context;  // tells our appearance observations from others
}  // namespace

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
  if (auto* d = _platform->delegate()) d->window_focus_changed(_window, true);
}

- (void)windowDidResignKey:(NSNotification*)notification {
  (void)notification;
  if (auto* d = _platform->delegate()) d->window_focus_changed(_window, false);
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

namespace {

NSColor* ns_color(const Rgba& c) {
  return [NSColor colorWithSRGBRed:c.r / 255.0 green:c.g / 255.0 blue:c.b / 255.0 alpha:c.a / 255.0];
}

// 0 stands for "no limit" in that dimension.
NSSize max_size(LogicalSize size) {
  constexpr CGFloat kNone = std::numeric_limits<CGFloat>::max();
  return NSMakeSize(size.width > 0 ? size.width : kNone, size.height > 0 ? size.height : kNone);
}

}  // namespace

Result<WindowId> CocoaPlatform::create_window(const WindowSpec& options) {
  if (!launched_) return err("windows can be created only after launch");
  const appkit::WindowStyle style = appkit::window_style(options);
  NSWindow* window =
      [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, options.size.width, options.size.height)
                                  styleMask:static_cast<NSWindowStyleMask>(style.style_mask)
                                    backing:NSBackingStoreBuffered
                                      defer:NO];
  if (window == nil) return err("the window could not be created");
  window.releasedWhenClosed = NO;  // the record owns it
  window.title = ns_text(options.title);
  window.titlebarAppearsTransparent = style.titlebar_transparent ? YES : NO;
  window.titleVisibility = style.title_hidden ? NSWindowTitleHidden : NSWindowTitleVisible;
  if (@available(macOS 11.0, *)) window.titlebarSeparatorStyle = NSTitlebarSeparatorStyleNone;
  [window standardWindowButton:NSWindowZoomButton].enabled = style.zoom_button_enabled ? YES : NO;
  if (options.min_size) window.contentMinSize = NSMakeSize(options.min_size->width, options.min_size->height);
  if (options.max_size) window.contentMaxSize = max_size(*options.max_size);
  window.hasShadow = options.shadow ? YES : NO;
  if (options.always_on_top) window.level = NSFloatingWindowLevel;
  if (options.background) window.backgroundColor = ns_color(*options.background);
  if (options.theme) {
    if (@available(macOS 10.14, *)) {
      window.appearance = [NSAppearance
          appearanceNamed:*options.theme == Theme::Dark ? NSAppearanceNameDarkAqua : NSAppearanceNameAqua];
    }
  }

  const NSRect frame = window.frame;
  LogicalPosition origin;
  if (options.position) {
    origin = geometry::frame_origin(*options.position, frame.size.height, primary_height());
  } else {
    NSScreen* screen = screen_for_new_window();
    origin = geometry::centred_origin({frame.size.width, frame.size.height},
                                      screen != nil ? to_rect(screen.visibleFrame) : Rect{});
  }
  [window setFrameOrigin:NSMakePoint(origin.x, origin.y)];

  auto rec = std::make_unique<WindowRec>();
  rec->handle = WindowId{next_id_++};
  rec->window = window;
  rec->fixed_theme = options.theme;
  rec->observer = [[MorvelWindowObserver alloc] initWithPlatform:this window:rec->handle];
  window.delegate = rec->observer;
  if (!options.theme) {
    [window addObserver:rec->observer forKeyPath:@"effectiveAppearance" options:0 context:&theme_context];
  }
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
  if (!rec.fixed_theme) [rec.window removeObserver:rec.observer forKeyPath:@"effectiveAppearance" context:&theme_context];
  rec.window.delegate = nil;
  for (auto v = webviews_.begin(); v != webviews_.end();) {
    if (v->second->window == window) {
      webview_gone(*v->second);
      v = webviews_.erase(v);
    } else {
      ++v;
    }
  }
  // The closing notification holds the window until AppKit is done with it.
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
  delegate_->window_moved(window, geometry::physical_area(to_rect(w.frame), primary_height(), w.backingScaleFactor).position);
}

void CocoaPlatform::window_resized(WindowId window) {
  if (delegate_ != nullptr && find_window(window) != nullptr) delegate_->window_resized(window, inner_size(window));
}

void CocoaPlatform::window_backing_changed(WindowId window) {
  if (delegate_ != nullptr && find_window(window) != nullptr)
    delegate_->window_scale_changed(window, scale_factor(window), inner_size(window));
}

void CocoaPlatform::window_appearance_changed(WindowId window) {
  WindowRec* rec = find_window(window);
  if (rec == nullptr || rec->fixed_theme || delegate_ == nullptr) return;
  delegate_->window_theme_changed(window, theme_of(rec->window));
}

std::string CocoaPlatform::window_title(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr ? utf8(rec->window.title) : std::string();
}

// The content view: with a full-size content view it covers the whole frame,
// and the web view fills it.
LogicalSize CocoaPlatform::inner_size(WindowId window) const {
  const WindowRec* rec = find_window(window);
  if (rec == nullptr) return {};
  NSView* content = rec->window.contentView;
  const NSSize size = content.bounds.size;
  return {size.width, size.height};
}

double CocoaPlatform::scale_factor(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr ? rec->window.backingScaleFactor : 1.0;
}

Theme CocoaPlatform::theme(WindowId window) const {
  const WindowRec* rec = find_window(window);
  if (rec == nullptr) return Theme::Light;
  return rec->fixed_theme ? *rec->fixed_theme : theme_of(rec->window);
}

bool CocoaPlatform::is_focused(WindowId window) const {
  const WindowRec* rec = find_window(window);
  return rec != nullptr && rec->window.isKeyWindow == YES;
}

}  // namespace morvel::platform::cocoa
