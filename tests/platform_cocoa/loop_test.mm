// The Cocoa backend's loop with an app-modal panel up: -[NSApplication stop:]
// ends only the innermost loop, the panel's, so stop() must end the
// application's own as well once the panel is gone.
#import <AppKit/AppKit.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "contract.hpp"
#include "shell/platform/cocoa/cocoa_platform.hpp"

namespace {

using namespace std::chrono_literals;

TEST(CocoaLoop, StopWhileAnAppModalPanelIsUpEndsTheLoop) {
  auto platform = morvel::platform::make_cocoa_platform();
  platform->set_activation_policy_regular();
  morvel::contract::Recorder recorder;
  bool panel_returned = false;
  recorder.on_launched = [&] {
    (void)platform->start_timer(500ms, [&] { platform->stop(); });
    (void)platform->post([&] {
      NSAlert* alert = [[NSAlert alloc] init];
      alert.messageText = @"An app-modal panel";
      (void)[alert runModal];
      panel_returned = true;
    });
  };
  // Before the fix the loop ran on after the panel: the test would hang.
  std::thread guard([] {
    std::this_thread::sleep_for(60s);
    std::fputs("the loop did not end within 60 s\n", stderr);
    std::_Exit(1);
  });
  guard.detach();
  EXPECT_TRUE(platform->run(recorder).ok());
  EXPECT_TRUE(panel_returned) << "the panel's loop ended first";
}

}  // namespace
