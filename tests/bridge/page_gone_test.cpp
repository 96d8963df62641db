// When a web view's page is gone (its content process ended), what the bridge
// kept for it goes: parked channel data, listeners, and the answers and
// channel messages still on their way to it; its calls in flight give their
// share of the web view's budget back when they end.
#include <gtest/gtest.h>

#include <atomic>

#include "bridge/channels.hpp"
#include "bridge/events.hpp"
#include "bridge_harness.hpp"

using namespace morvel;
using morvel::test::BridgeHarness;

TEST(PageGone, WhatTheBridgeKeptForTheDeadPageIsDropped) {
  std::atomic<bool> release{false};
  BridgeHarness h([&release](app_lib::BridgeParts& p) {
    // A call that is still running when the page dies.
    p.bridge->app_commands().command("wait", [&release](const bridge::Invocation&) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return bridge::json_reply(json::string("late answer"));
    });
  });
  auto view = h.app->webview("main");

  // A listener, parked channel data, and calls in flight on both paths.
  auto listened =
      h.invoke("plugin:event|listen", R"({"event":"e","target":{"kind":"Any"},"handler":7})")->wait();
  ASSERT_TRUE(listened);
  auto channel =
      h.parts->channels->channel_from(json::string(std::string(names::kChannelPrefix) + "9"), view).value();
  ASSERT_TRUE(channel->send_json(json::value(json::string(std::string(20000, 'x')))).ok());
  auto in_flight = h.invoke("wait", "{}");
  h.on_loop([&] {
    h.fake->post_message(h.main_webview(), "morvel://localhost/",
                         R"({"cmd":"wait","callback":31,"error":32,"payload":{},")" +
                             std::string(names::kInvokeKeyField) + R"(":")" + h.app->invoke_key() + "\"}");
    return 0;
  });
  EXPECT_EQ(h.parts->events->record_count(), 1u);
  EXPECT_EQ(h.parts->channels->parked(), 1u);
  EXPECT_EQ(h.on_loop([&] { return h.parts->bridge->budget(view)->calls(); }), 2u);

  const auto page = view->page();
  h.on_loop([&] {
    h.fake->content_process_ends(h.main_webview());
    return 0;
  });
  EXPECT_NE(view->page(), page);
  EXPECT_EQ(h.parts->events->record_count(), 0u);
  EXPECT_EQ(h.parts->channels->parked(), 0u);

  // The calls in flight finish; their answers reach no page, and the old
  // page's channel sends nothing to the new one.
  h.clear_scripts();
  release = true;
  EXPECT_TRUE(in_flight->wait()) << "the scheme path answers its (dead) request, which the engine drops";
  EXPECT_FALSE(channel->send_json(json::value(1)).ok());
  // Both calls end and give their share back.
  for (int i = 0; i < 200 && h.on_loop([&] { return h.parts->bridge->budget(view)->calls(); }) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(h.on_loop([&] { return h.parts->bridge->budget(view)->calls(); }), 0u);
  h.on_loop([&] {
    h.fake->page_commits(h.main_webview());
    return 0;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const auto& script : h.scripts()) {
    EXPECT_EQ(script.find("late answer"), std::string::npos) << script;
    EXPECT_EQ(script.find("runCallback(9,"), std::string::npos) << script;
  }

  // The new page is served as any page.
  auto version = h.invoke("plugin:app|version", "{}")->wait();
  ASSERT_TRUE(version);
  EXPECT_EQ(morvel::test::body_of(*version), "\"0.1.0\"");
}
