// The application: its delegate, the event loop and the main queue's wake-up,
// one process per user, activation, the application's own facts and its
// changes (hidden, theme, Dock icon, the pointer).
#include <unistd.h>

#include <algorithm>

#include "shell/platform/cocoa/cocoa_internal.hpp"

using morvel::platform::cocoa::CocoaPlatform;

@implementation MorvelAppDelegate {
  CocoaPlatform* _platform;
}

- (instancetype)initWithPlatform:(CocoaPlatform*)platform {
  if ((self = [super init])) _platform = platform;
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  _platform->did_finish_launching();
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  if (auto* d = _platform->delegate()) d->will_terminate();
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag {
  (void)sender;
  auto* d = _platform->delegate();
  return d != nullptr && d->reopen(flag == YES) ? YES : NO;
}

- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls {
  (void)application;
  std::vector<std::string> texts;
  for (NSURL* url in urls) texts.push_back(morvel::platform::cocoa::utf8(url.absoluteString));
  if (auto* d = _platform->delegate()) d->urls_opened(std::move(texts));
}

- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:
          (void (^)(NSArray<id<NSUserActivityRestoring>>* restorableObjects))restorationHandler {
  (void)application;
  (void)restorationHandler;
  NSURL* url = userActivity.webpageURL;
  auto* d = _platform->delegate();
  if (url == nil || d == nullptr) return NO;
  d->urls_opened({morvel::platform::cocoa::utf8(url.absoluteString)});
  return YES;
}

- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app {
  (void)app;
  return YES;
}

@end

namespace morvel::platform {

std::unique_ptr<Platform> make_cocoa_platform() { return std::make_unique<cocoa::CocoaPlatform>(); }

}  // namespace morvel::platform

namespace morvel::platform::cocoa {

// ---------------------------------------------------------------- text

NSString* ns_string(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}

NSString* ns_text(std::string_view text) {
  NSString* s = ns_string(text);
  return s != nil ? s : @"";
}

std::string utf8(NSString* text) {
  const char* bytes = text.UTF8String;
  return bytes != nullptr ? std::string(bytes) : std::string();
}

NSColor* ns_color(const Rgba& c) {
  return [NSColor colorWithSRGBRed:c.r / 255.0 green:c.g / 255.0 blue:c.b / 255.0 alpha:c.a / 255.0];
}

// ---------------------------------------------------------------- the loop

CocoaPlatform::CocoaPlatform()
    : app_delegate_([[MorvelAppDelegate alloc] initWithPlatform:this]),
      scheme_handler_([[MorvelSchemeHandler alloc] initWithPlatform:this]),
      menu_target_([[MorvelMenuTarget alloc] initWithPlatform:this]),
      schemes_([NSMutableArray array]) {
  [NSApplication sharedApplication];
  // The main queue also runs during menu tracking, live resizing and sheets.
  queue_->set_wake([weak = std::weak_ptr<MainQueue>(queue_)] {
    dispatch_async(dispatch_get_main_queue(), ^{
      if (auto queue = weak.lock()) queue->drain();
    });
  });
}

CocoaPlatform::~CocoaPlatform() {
  queue_->end();
  timers_.clear();
  if (network_monitor_ != nil) nw_path_monitor_cancel(network_monitor_);
  for (auto& [key, rec] : webviews_) webview_gone(*rec);
  for (auto& [key, rec] : windows_) {
    release_window(*rec);
    rec->window.delegate = nil;
  }
  pending_.clear();
  if (NSApp.delegate == app_delegate_) NSApp.delegate = nil;
}

namespace {

// Whether stop() is ending the application's loop: set until run() returns.
bool loop_ending = false;

// Ends the innermost event loop running. `stop:` takes effect after the next
// event, so one is sent to wake the loop. While an app-modal panel is up the
// innermost loop is the panel's, and the application's own would run on once
// the panel is gone: the loop is ended again, until it is the application's.
void end_event_loop() {
  const bool in_panel = NSApp.modalWindow != nil;
  [NSApp stop:nil];
  NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                     location:NSZeroPoint
                                modifierFlags:0
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:0
                                        data1:0
                                        data2:0];
  [NSApp postEvent:wake atStart:YES];
  if (in_panel) {
    // The main dispatch queue is served in the panel's loop and in the
    // application's alike.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 10 * 1000000), dispatch_get_main_queue(), ^{
      if (loop_ending) end_event_loop();
    });
  }
}

}  // namespace

Status CocoaPlatform::run(PlatformDelegate& delegate) {
  if (!on_main_thread()) return err("the event loop must run on the main thread");
  if (running_ || delegate_ != nullptr) return err("the event loop was already run");
  delegate_ = &delegate;
  running_ = true;
  watch_network();
  @autoreleasepool {
    NSApp.delegate = app_delegate_;
    [NSApp run];
  }
  loop_ending = false;
  running_ = false;
  queue_->end();
  return ok_status();
}

void CocoaPlatform::did_finish_launching() {
  if (launched_) return;
  launched_ = true;
  if (delegate_ != nullptr) delegate_->launched();
  // Tasks posted before the loop ran wait until launch has been reported.
  queue_->start();
}

void CocoaPlatform::stop() {
  // Nothing queued runs any more, even in what is left of this turn.
  queue_->end();
  loop_ending = true;
  end_event_loop();
}

bool CocoaPlatform::post(std::function<void()> task) { return queue_->post(std::move(task)); }

// ---------------------------------------------------------------- timers and the network

TimerId CocoaPlatform::start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  const std::uint64_t id = next_timer_++;
  timers_[id] = std::move(task);
  const std::int64_t nanoseconds = std::max<std::int64_t>(0, delay.count()) * 1000000;
  std::shared_ptr<MainQueue> queue = queue_;
  CocoaPlatform* platform = this;
  // The main queue runs during menu tracking, live resizing and sheets too.
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, nanoseconds), dispatch_get_main_queue(), ^{
    if (!queue->ended()) platform->fire_timer(id);  // once the loop has ended the platform may be gone
  });
  return TimerId{id};
}

void CocoaPlatform::fire_timer(std::uint64_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;  // cancelled
  auto task = std::move(it->second);
  timers_.erase(it);
  task();
}

void CocoaPlatform::cancel_timer(TimerId timer) { timers_.erase(static_cast<std::uint64_t>(timer)); }

void CocoaPlatform::watch_network() {
  if (network_monitor_ != nil) return;
  // Each change of the path that leaves the network reachable is reported (the
  // core retries only what waits for the network); the first report comes at once.
  network_monitor_ = nw_path_monitor_create();
  std::shared_ptr<MainQueue> queue = queue_;
  CocoaPlatform* platform = this;
  nw_path_monitor_set_update_handler(network_monitor_, ^(nw_path_t path) {
    if (queue->ended() || nw_path_get_status(path) != nw_path_status_satisfied) return;
    if (auto* d = platform->delegate()) d->network_available();
  });
  nw_path_monitor_set_queue(network_monitor_, dispatch_get_main_queue());
  nw_path_monitor_start(network_monitor_);
}

bool CocoaPlatform::on_main_thread() const { return [NSThread isMainThread] == YES; }

// ---------------------------------------------------------------- one process per user

Result<InstanceRole> CocoaPlatform::register_instance() {
  // LaunchServices hands a bundle opened again to the process it runs; only a
  // program started on its own (the bundle's executable, from a terminal)
  // gets here while another runs. A process still launching is left to the
  // data folder's lock: two that start together would each hand over to the
  // other.
  NSString* bundle = NSBundle.mainBundle.bundleIdentifier;
  if (bundle == nil) return InstanceRole::First;
  const pid_t self = getpid();
  for (NSRunningApplication* other in [NSRunningApplication runningApplicationsWithBundleIdentifier:bundle]) {
    if (other.processIdentifier == self || other.terminated || !other.finishedLaunching) continue;
    other_instance_ = other;
    return InstanceRole::Second;
  }
  return InstanceRole::First;
}

Status CocoaPlatform::hand_over() {
  NSRunningApplication* other = other_instance_;
  if (other == nil || other.terminated) return err("the other process of the application has ended");
  // All its windows forward, as a click on its Dock icon brings them.
  BOOL asked = NO;
  if (@available(macOS 14.0, *)) {
    // Activation is cooperative from macOS 14: the system may decline it.
    asked = [other activateWithOptions:NSApplicationActivateAllWindows];
  } else {
#if MORVEL_DEPLOYMENT_TARGET < 140000
    // The terminal this launch came from is the active application.
    asked =
        [other activateWithOptions:NSApplicationActivateAllWindows | NSApplicationActivateIgnoringOtherApps];
#endif
  }
  if (asked == NO) return err("it could not be activated");
  return ok_status();
}

// ---------------------------------------------------------------- the application

void CocoaPlatform::set_activation_policy_regular() {
  [NSApp setActivationPolicy:NSApplicationActivationPolicyRegular];
}

// From macOS 14 -activate is a request that the system may refuse (it does
// for a launch from a terminal and for a focus change while another
// application is active), and the window would stay behind. The call that
// activates is deprecated only for deployment targets of macOS 14 and later,
// where nothing else is left.
void CocoaPlatform::activate_ignoring_other_apps() {
#if MORVEL_DEPLOYMENT_TARGET < 140000
  [NSApp activateIgnoringOtherApps:YES];
#else
  [NSApp activate];
#endif
}

bool CocoaPlatform::supports(const AppChange& change) const {
  namespace c = app_change;
  return exhaustive_visit(
      Overload{Answer<true, c::SetVisible, c::SetTheme, c::SetDockVisible, c::SetPointerPosition>{}}, change);
}

void CocoaPlatform::change_app(const AppChange& change) {
  namespace c = app_change;
  exhaustive_visit(Overload{
                       [](const c::SetVisible& v) {
                         if (v.visible) {
                           [NSApp unhide:nil];
                         } else {
                           [NSApp hide:nil];
                         }
                       },
                       [](const c::SetTheme& v) {
                         if (@available(macOS 10.14, *)) NSApp.appearance = appearance_of(v.theme);
                       },
                       [](const c::SetDockVisible& v) {
                         [NSApp setActivationPolicy:v.visible ? NSApplicationActivationPolicyRegular
                                                              : NSApplicationActivationPolicyAccessory];
                       },
                       // Already top-down from the primary screen's top-left corner.
                       [](const c::SetPointerPosition& v) {
                         (void)CGWarpMouseCursorPosition(CGPoint{v.position.x, v.position.y});
                       },
                   },
                   change);
}

void CocoaPlatform::perform_action(StandardAction action) {
  if (SEL selector = action_of(action)) [NSApp sendAction:selector to:nil from:nil];
}

std::filesystem::path CocoaPlatform::user_data_dir() const {
  NSArray<NSString*>* folders =
      NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, YES);
  return folders.count > 0 ? std::filesystem::path(utf8(folders.firstObject)) : std::filesystem::path();
}

WindowRec* CocoaPlatform::find_window(WindowId window) const {
  auto it = windows_.find(static_cast<std::uint64_t>(window));
  return it == windows_.end() ? nullptr : it->second.get();
}

WebviewRec* CocoaPlatform::find_webview(WebviewId webview) const {
  auto it = webviews_.find(static_cast<std::uint64_t>(webview));
  return it == webviews_.end() ? nullptr : it->second.get();
}

}  // namespace morvel::platform::cocoa
