// Dispatch on the fake platform: invoke key, authorisation, routing, both
// paths, and the app family's answers.
#include <gtest/gtest.h>

#include "bridge/bridge.hpp"
#include "bridge_harness.hpp"

using namespace morvel;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;

namespace {
const std::string kStatus(names::kResponseStatusHeader);
}

TEST(Dispatch, LocalPageCallsTheAppFamily) {
  BridgeHarness h;
  struct Case { const char* command; const char* body; };
  for (auto c : {Case{"plugin:app|version", "\"0.1.0\""}, Case{"plugin:app|name", "\"Morvel\""},
                 Case{"plugin:app|identifier", "\"com.morvel.desktop\""}, Case{"plugin:app|bundle_type", "\"app\""},
                 Case{"plugin:app|shell_version", "\"1.0.0\""}}) {
    auto r = h.invoke(c.command, "")->wait();
    ASSERT_TRUE(r) << c.command;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->content_type, "application/json");
    EXPECT_EQ(header(*r, kStatus), "ok") << c.command;
    EXPECT_EQ(body_of(*r), c.body);
    EXPECT_EQ(header(*r, "Access-Control-Allow-Origin"), "*");
  }
}

TEST(Dispatch, RefusalsAndUnknownCommandsCarryTheirTexts) {
  BridgeHarness h;
  struct Case { const char* command; const char* origin; const char* text; };
  for (auto c : {
           Case{"plugin:app|version", "https://app.morvel.com", "Command plugin:app|version not allowed by ACL"},
           Case{"plugin:window|set_title", "morvel://localhost", "Command plugin:window|set_title not allowed by ACL"},
           Case{"plugin:log|log", "morvel://localhost", "Command plugin:log|log not allowed by ACL"},
           Case{"plugin:tray|new", "morvel://localhost", "plugin tray not found"},
           Case{"plugin:tray|new", "http://127.0.0.1:3000", "Command plugin:tray|new not allowed by ACL"},
           Case{"plugin:app|register_listener", "morvel://localhost", "Command register_listener not found"},
           Case{"plugin:webview|internal_toggle_devtools", "morvel://localhost",
                "Command internal_toggle_devtools not found"},
           Case{"plugin:app|version|x", "morvel://localhost", "Command plugin:app|version|x not allowed by ACL"},
           Case{"do_something", "https://app.morvel.com", "Command do_something not found"},
           Case{"do_something", "morvel://localhost", "Command do_something not found"},
           Case{"plugin:app|version", "morvel://other", "Command plugin:app|version not allowed by ACL"},
       }) {
    auto r = h.invoke(c.command, "{}", c.origin)->wait();
    ASSERT_TRUE(r) << c.command;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(header(*r, kStatus), "error") << c.command << " from " << c.origin;
    EXPECT_EQ(body_of(*r), json::serialize(json::string(c.text))) << c.command << " from " << c.origin;
  }
}

TEST(Dispatch, WrongInvokeKeyGetsNoAnswerAndRunsNothing) {
  int runs = 0;
  BridgeHarness h([&runs](app_lib::BridgeParts& p) {
    p.bridge->app_commands().command("count", [&runs](const bridge::Invocation&) {
      ++runs;
      return bridge::json_reply(nullptr);
    });
  });
  std::string wrong = h.app->invoke_key();
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  auto slot = h.invoke("count", "{}", "morvel://localhost", wrong);
  EXPECT_FALSE(slot->wait(std::chrono::milliseconds(300))) << "the request stays open";
  EXPECT_EQ(h.parts->bridge->key_mismatches(), 1u);
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(h.invoke("count", "{}")->wait());
  EXPECT_EQ(runs, 1);
}

// A page that sends calls with a wrong key (a stale or forged one) cannot
// make the shell keep more than a fixed number of them, and their bodies are
// never read; the diagnostic line is written once, not once per call.
TEST(Dispatch, WrongKeyRequestsAreHeldWithinALimitAndTheirBodiesAreNeverRead) {
  BridgeHarness h;
  std::string wrong = h.app->invoke_key();
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  std::atomic<int> bodies_read{0};
  std::vector<std::shared_ptr<morvel::test::WaitableResponse>> slots;
  ::testing::internal::CaptureStderr();
  for (std::size_t i = 0; i < bridge::kMaxHeldRequests + 3; ++i) {
    platform::SchemeRequest r = h.post("plugin:app|version", "morvel://localhost", wrong);
    r.body = platform::SchemeBody([&bodies_read](platform::SchemeBody::Done done) {
      ++bodies_read;
      done({'{', '}'});
    });
    slots.push_back(h.request(std::move(r)));
  }
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  EXPECT_EQ(h.parts->bridge->key_mismatches(), bridge::kMaxHeldRequests + 3);
  EXPECT_EQ(bodies_read.load(), 0);
  EXPECT_EQ(h.on_loop([&] { return h.parts->bridge->held_requests(h.app->webview("main")); }),
            bridge::kMaxHeldRequests);
  for (std::size_t i = 0; i < 3; ++i) {
    auto r = slots[i]->wait();
    ASSERT_TRUE(r) << "the oldest are ended";
    EXPECT_EQ(r->status, 0) << "with a network error";
  }
  EXPECT_FALSE(slots[3]->wait(std::chrono::milliseconds(100))) << "the rest stay open";
  EXPECT_FALSE(slots.back()->wait(std::chrono::milliseconds(1)));
}

// Bodies too large to parse where they arrive, and bodies that the platform
// reads later, are answered like any other.
TEST(Dispatch, LargeAndLaterBodiesAreAnswered) {
  BridgeHarness h([](app_lib::BridgeParts& p) {
    p.bridge->app_commands().command("echo", [](const bridge::Invocation& c) {
      return bridge::json_reply(std::get<json::value>(c.request.body));
    });
  });
  const std::string large = "{\"a\":\"" + std::string(bridge::kInlineBodyLimit * 4, 'x') + "\"}";
  auto r = h.invoke("echo", large)->wait();
  ASSERT_TRUE(r);
  EXPECT_EQ(body_of(*r), large);

  platform::SchemeBody::Done later;
  platform::SchemeRequest request = h.post("echo");
  request.body = platform::SchemeBody([&later](platform::SchemeBody::Done done) { later = std::move(done); });
  auto slot = h.request(std::move(request));
  EXPECT_FALSE(slot->wait(std::chrono::milliseconds(50)));
  h.on_loop([&] {
    later({'[', '1', ']'});
    return 0;
  });
  auto answer = slot->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(body_of(*answer), "[1]");

  auto bad = h.invoke("echo", "{" + std::string(bridge::kInlineBodyLimit * 2, ' '))->wait();
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 500);
}

TEST(Dispatch, RequestsThatCannotBeReadAreRefusedBeforeDispatch) {
  BridgeHarness h;
  platform::SchemeRequest get{"GET", "ipc://localhost/plugin%3Aapp%7Cversion", {}, {}};
  auto r = h.request(get)->wait();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 405);
  EXPECT_EQ(body_of(*r), "only POST and OPTIONS are allowed");
  EXPECT_EQ(header(*r, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(*r, "Access-Control-Expose-Headers"), kStatus);

  auto text = h.invoke("plugin:app|version", "x", "morvel://localhost", "", "text/plain")->wait();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->status, 500);
  EXPECT_EQ(body_of(*text), "content type text/plain is not implemented");
}

TEST(Dispatch, EachCallAnswersOnceFromTheTaskPool) {
  BridgeHarness h;
  std::vector<std::shared_ptr<morvel::test::WaitableResponse>> slots;
  for (int i = 0; i < 200; ++i) slots.push_back(h.invoke("plugin:app|version", ""));
  for (auto& s : slots) {
    ASSERT_TRUE(s->wait());
    EXPECT_EQ(s->count(), 1);
  }
}

// A command still running when the application is torn down finishes first,
// with the tables, the bridge and the events it uses still there.
TEST(Dispatch, TeardownWaitsForRunningCommands) {
  std::atomic<bool> finished{false};
  std::shared_ptr<morvel::test::WaitableResponse> slot;
  {
    BridgeHarness h([&finished](app_lib::BridgeParts& p) {
      p.bridge->app_commands().command("slow", [&finished, &p](const bridge::Invocation& c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)c.app.webviews();
        (void)p.events->emit("late", nullptr);
        finished = true;
        return bridge::json_reply(nullptr);
      });
    });
    slot = h.invoke("slow", "{}");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the command is running
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(slot->wait(std::chrono::milliseconds(1)));
}

TEST(Fallback, ReplyScriptGoesToTheRightCallback) {
  BridgeHarness h;
  auto post = [&](const std::string& frame, const std::string& text) {
    h.on_loop([&] {
      h.fake->post_message(h.main_webview(), frame, text);
      return 0;
    });
  };
  auto message = [&](const std::string& cmd, const std::string& key) {
    return R"({"cmd":")" + cmd + R"(","callback":11,"error":22,"payload":{},")" +
           std::string(names::kInvokeKeyField) + R"(":")" + key + "\"}";
  };
  post("morvel://localhost/index.html", message("plugin:app|version", h.app->invoke_key()));
  auto ok = h.wait_script("\"0.1.0\"");
  ASSERT_TRUE(ok);
  EXPECT_NE(ok->find("[[11,"), std::string::npos);

  post("https://evil.example/frame.html", message("plugin:app|name", h.app->invoke_key()));
  auto refused = h.wait_script("not allowed by ACL");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("[[22,"), std::string::npos);
  EXPECT_NE(refused->find("Command plugin:app|name not allowed by ACL"), std::string::npos);

  post("morvel://localhost/", "{not json");
  EXPECT_TRUE(h.wait_script("console.error("));

  h.clear_scripts();
  post("not a url", message("plugin:app|version", h.app->invoke_key()));
  post("morvel://localhost/", message("plugin:app|identifier", "wrong-key-wrong-key-"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(h.scripts().empty()) << "dropped messages produce no script";
}

TEST(Args, DecodingTextsAndOptionalValues) {
  json::value body = json::parse(R"({"s":"x","n":5,"b":true,"null":null,"neg":-1})");
  std::variant<json::value, bridge::Bytes> v = body;
  bridge::Args args("cmd", v);
  EXPECT_EQ(args.required<std::string>("s").value(), "x");
  EXPECT_EQ(args.required<std::uint32_t>("n").value(), 5u);
  EXPECT_FALSE(args.optional<std::string>("null").value().has_value());
  EXPECT_FALSE(args.optional<std::string>("absent").value().has_value());
  EXPECT_EQ(args.required<std::string>("absent").error().text,
            "invalid args `absent` for command `cmd`: command cmd missing required key absent");
  EXPECT_EQ(args.required<bool>("s").error().text,
            "invalid args `s` for command `cmd`: invalid type: string \"x\", expected a boolean");
  EXPECT_FALSE(args.required<std::uint32_t>("neg").ok());
  std::variant<json::value, bridge::Bytes> bytes = bridge::Bytes{1, 2};
  EXPECT_EQ(bridge::Args("cmd", bytes).required<std::string>("s").error().text,
            "invalid args `s` for command `cmd`: command cmd expected a value for key s but the IPC call used a "
            "bytes payload");
}

TEST(Keys, ComparedWholly) {
  EXPECT_TRUE(bridge::keys_equal("abc", "abc"));
  EXPECT_FALSE(bridge::keys_equal("abc", "abd"));
  EXPECT_FALSE(bridge::keys_equal("0123456789abcdefghij", "0123456789abcdefghik"));
  EXPECT_FALSE(bridge::keys_equal("0123456789abcdefghij", "1123456789abcdefghij"));
  EXPECT_FALSE(bridge::keys_equal("abc", "abcd"));
  EXPECT_FALSE(bridge::keys_equal("", "a"));
}
