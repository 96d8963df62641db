// When a web view's page ends, whatever brought its end (a new document
// committed in the main frame: a reload, a link, a form, a history step; or
// its content process ended), what the bridge kept for it goes: its listeners
// and the close request they held, its resources, parked channel data, and the
// answers and channel messages still on their way to it. Its calls in flight
// give their share of the web view's budget back when they end, and what a
// call of the page that ended leaves behind afterwards is nobody's.
#include <gtest/gtest.h>

#include <atomic>

#include "bridge/channels.hpp"
#include "bridge/events.hpp"
#include "bridge_harness.hpp"

using namespace morvel;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;

namespace {

const std::string kStatus(names::kResponseStatusHeader);

// A keyed message to the handler, as the bootstrap writes it.
std::string message(BridgeHarness& h, const std::string& cmd, int callback,
                    const std::string& payload = "{}") {
  return R"({"cmd":")" + cmd + R"(","callback":)" + std::to_string(callback) + R"(,"error":)" +
         std::to_string(callback + 1) + R"(,"payload":)" + payload + R"(,")" +
         std::string(names::kInvokeKeyField) + R"(":")" + h.app->invoke_key() + "\"}";
}

struct Ending {
  const char* how;
  // Ends the page of the main web view; the next page has committed afterwards.
  std::function<void(BridgeHarness&)> end;
};

const Ending kEndings[] = {
    {"a new document commits (a reload, a link, a form, a history step)",
     [](BridgeHarness& h) { h.fake->page_commits(h.main_webview(), "morvel://localhost/next.html"); }},
    {"the content process ends, and the reload commits",
     [](BridgeHarness& h) {
       h.fake->content_process_ends(h.main_webview());
       h.fake->page_commits(h.main_webview());
     }},
};

}  // namespace

TEST(PageEnd, WhatTheBridgeKeptForThePageIsDroppedHoweverItEnds) {
  for (const auto& ending : kEndings) {
    SCOPED_TRACE(ending.how);
    std::atomic<bool> release{false};
    BridgeHarness h([&release](app_lib::BridgeParts& p) {
      // A call that is still running when the page ends.
      p.bridge->app_commands().command("wait", [&release](const bridge::Invocation&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return bridge::json_reply(json::string("late answer"));
      });
    });
    auto view = h.app->webview("main");

    // Listeners (one holds the window's close request), an image, parked
    // channel data, and calls in flight on both paths.
    const std::string prefix(names::kEventPrefix);
    ASSERT_TRUE(
        h.invoke("plugin:event|listen", R"({"event":"e","target":{"kind":"Any"},"handler":7})")->wait());
    ASSERT_TRUE(h.invoke("plugin:event|listen",
                         R"({"event":")" + prefix +
                             R"(close-requested","target":{"kind":"Window","label":"main"},"handler":8})")
                    ->wait());
    auto made = h.invoke("plugin:image|new", R"({"rgba":[1,2,3,4],"width":1,"height":1})")->wait();
    ASSERT_TRUE(made);
    const std::string rid = body_of(*made);
    auto channel =
        h.parts->channels
            ->channel_from(json::string(std::string(names::kChannelPrefix) + "9"), view, view->page())
            .value();
    ASSERT_TRUE(channel->send_json(json::value(json::string(std::string(20000, 'x')))).ok());
    auto in_flight = h.invoke("wait", "{}");
    h.on_loop([&] {
      h.fake->post_message(h.main_webview(), "morvel://localhost/", message(h, "wait", 31));
      return 0;
    });
    EXPECT_EQ(h.parts->events->record_count(), 2u);
    EXPECT_TRUE(h.parts->events->close_held("main"));
    EXPECT_EQ(h.parts->channels->parked(), 1u);
    EXPECT_EQ(h.on_loop([&] { return h.parts->bridge->budget(view)->calls(); }), 2u);

    const auto page = view->page();
    h.clear_scripts();
    h.on_loop([&] {
      ending.end(h);
      return 0;
    });
    EXPECT_NE(view->page(), page);
    EXPECT_EQ(h.parts->events->record_count(), 0u);
    EXPECT_FALSE(h.parts->events->close_held("main")) << "the page that held the close request is gone";
    EXPECT_EQ(h.parts->channels->parked(), 0u);
    auto size = h.invoke("plugin:image|size", R"({"rid":)" + rid + "}")->wait();
    ASSERT_TRUE(size);
    EXPECT_EQ(body_of(*size), "\"The resource id " + rid + " is invalid.\"");

    // The calls in flight finish; their answers reach no page, and the old
    // page's channel sends nothing to the new one.
    release = true;
    EXPECT_TRUE(in_flight->wait()) << "the scheme path answers its (dead) request, which the engine drops";
    EXPECT_FALSE(channel->send_json(json::value(1)).ok());
    // Both calls end and give their share back.
    for (int i = 0; i < 200 && h.on_loop([&] { return h.parts->bridge->budget(view)->calls(); }) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(h.on_loop([&] { return h.parts->bridge->budget(view)->calls(); }), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const auto& script : h.scripts()) {
      EXPECT_EQ(script.find("late answer"), std::string::npos) << script;
      EXPECT_EQ(script.find("runCallback(9,"), std::string::npos) << script;
    }

    // The new page is served as any page.
    auto version = h.invoke("plugin:app|version", "{}")->wait();
    ASSERT_TRUE(version);
    EXPECT_EQ(body_of(*version), "\"0.1.0\"");
  }
}

// A call of a page that ends while it runs leaves nothing for the next page:
// a listener it adds is not recorded (and holds no close request), a channel
// it reads sends nothing and parks nothing, and a message parked for it
// cannot be fetched by the next page.
TEST(PageEnd, WhatACallOfAnEndedPageLeavesBehindIsNobodys) {
  BridgeHarness h;
  auto view = h.app->webview("main");
  const auto old_page = view->page();
  auto parked = h.parts->channels->park(view, old_page, std::string("\"of the old page\"")).value();
  // The call arrived for the old page, and the next document committed while it ran.
  h.on_loop([&] {
    h.fake->page_commits(h.main_webview(), "morvel://localhost/next.html");
    return 0;
  });
  ASSERT_NE(view->page(), old_page);
  h.clear_scripts();

  const std::string close_requested = std::string(names::kEventPrefix) + "close-requested";
  auto listened = h.parts->events->listen(view, old_page, close_requested,
                                          {bridge::EventTarget::Kind::Window, "main"}, 8);
  ASSERT_FALSE(listened.ok());
  EXPECT_EQ(listened.error().text, "the page is gone");
  EXPECT_EQ(h.parts->events->record_count(), 0u);
  EXPECT_FALSE(h.parts->events->close_held("main"));

  auto channel =
      h.parts->channels->channel_from(json::string(std::string(names::kChannelPrefix) + "5"), view, old_page)
          .value();
  EXPECT_FALSE(channel->send_json(json::value(1)).ok());
  EXPECT_FALSE(channel->send_json(json::value(json::string(std::string(9000, 'x')))).ok());
  EXPECT_EQ(h.parts->channels->parked(), 0u)
      << "the old page's message went with it, and nothing new was parked";
  EXPECT_FALSE(h.parts->channels->take(view, view->page(), parked)) << "the next page cannot fetch it";
  channel.reset();  // its end marker goes nowhere either
  EXPECT_EQ(h.scripts(), std::vector<std::string>{});
}

// The close request a page holds is that web view's: the page of another web
// view in the same window, whose calls the permission set admits as well,
// cannot remove it with unlisten, even knowing its id (ids are shared by every
// web view); the page that holds it can.
TEST(PageEnd, UnlistenRemovesOnlyTheCallingWebViewsListener) {
  BridgeHarness h;
  auto record = context::main_window_record();
  record.label = "extra";
  record.url = context::webview_url_from_text("morvel://localhost/");
  const auto other = h.on_loop([&] {
    auto view = h.app->open_webview(h.app->window("main"), record).value();
    h.fake->page_commits(view->native);
    return view->native;
  });
  const std::string event = std::string(names::kEventPrefix) + "close-requested";
  auto held =
      h.invoke("plugin:event|listen",
               R"({"event":")" + event + R"(","target":{"kind":"Window","label":"main"},"handler":8})")
          ->wait();
  ASSERT_TRUE(held);
  ASSERT_EQ(header(*held, kStatus), "ok");
  const std::string id = body_of(*held);
  ASSERT_TRUE(h.parts->events->close_held("main"));

  auto unlisten = [&](std::optional<platform::WebviewId> from) {
    auto r = h.post("plugin:event|unlisten");
    const std::string body = R"({"event":")" + event + R"(","eventId":)" + id + "}";
    r.body = std::vector<std::uint8_t>(body.begin(), body.end());
    auto answer = h.request(std::move(r), from)->wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(body_of(*answer), "null") << "an id it does not have is not an error";
  };
  unlisten(other);
  EXPECT_TRUE(h.parts->events->close_held("main")) << "another web view's page removed the hold";
  EXPECT_EQ(h.parts->events->record_count(), 1u);
  unlisten(std::nullopt);
  EXPECT_FALSE(h.parts->events->close_held("main"));
  EXPECT_EQ(h.parts->events->record_count(), 0u);
}
