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
  struct Case {
    const char* command;
    const char* body;
  };
  for (auto c : {Case{"plugin:app|version", "\"0.1.0\""}, Case{"plugin:app|name", "\"Morvel\""},
                 Case{"plugin:app|identifier", "\"com.morvel.desktop\""},
                 Case{"plugin:app|bundle_type", "\"app\""}, Case{"plugin:app|shell_version", "\"1.0.0\""}}) {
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
  struct Case {
    const char* command;
    const char* origin;
    const char* text;
  };
  for (auto c : {
           Case{"plugin:app|version", "https://app.morvel.com",
                "Command plugin:app|version not allowed by ACL"},
           Case{"plugin:window|set_title", "morvel://localhost",
                "Command plugin:window|set_title not allowed by ACL"},
           Case{"plugin:log|log", "morvel://localhost", "Command plugin:log|log not allowed by ACL"},
           Case{"plugin:tray|new", "morvel://localhost", "plugin tray not found"},
           Case{"plugin:tray|new", "http://127.0.0.1:3000", "Command plugin:tray|new not allowed by ACL"},
           Case{"plugin:app|register_listener", "morvel://localhost", "Command register_listener not found"},
           Case{"plugin:webview|internal_toggle_devtools", "morvel://localhost",
                "Command internal_toggle_devtools not found"},
           Case{"plugin:app|version|x", "morvel://localhost",
                "Command plugin:app|version|x not allowed by ACL"},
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

// A wrong key is never executed and gets no answer: the request is ended
// with a network error at once, so that nothing of it (the engine holds its
// body) stays held.
TEST(Dispatch, WrongInvokeKeyIsEndedAndRunsNothing) {
  int runs = 0;
  BridgeHarness h([&runs](app_lib::BridgeParts& p) {
    p.bridge->app_commands().command("count", [&runs](const bridge::Invocation&) {
      ++runs;
      return bridge::json_reply(nullptr);
    });
  });
  std::string wrong = h.app->invoke_key();
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  auto r = h.invoke("count", "{}", "morvel://localhost", wrong)->wait();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 0) << "a network error, not a response";
  EXPECT_EQ(h.parts->bridge->key_mismatches(), 1u);
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(h.invoke("count", "{}")->wait());
  EXPECT_EQ(runs, 1);
}

// However many such requests a page sends, their bodies are never read and
// none is held; the diagnostic line is written once, not once per call.
TEST(Dispatch, WrongKeyRequestsAreEndedUnreadAndNoneIsHeld) {
  BridgeHarness h;
  std::string wrong = h.app->invoke_key();
  wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
  std::atomic<int> bodies_read{0};
  std::vector<std::shared_ptr<morvel::test::WaitableResponse>> slots;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2000; ++i) {
    platform::SchemeRequest r = h.post("plugin:app|version", "morvel://localhost", wrong);
    r.body =
        platform::SchemeBody([&bodies_read](platform::SchemeBody::Fits, platform::SchemeBody::Done done) {
          ++bodies_read;
          done({'{', '}'});
        });
    slots.push_back(h.request(std::move(r)));
  }
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  EXPECT_EQ(h.parts->bridge->key_mismatches(), 2000u);
  EXPECT_EQ(bodies_read.load(), 0);
  for (auto& slot : slots) {
    auto r = slot->wait();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 0);
  }
  EXPECT_EQ(h.on_loop([&] { return h.parts->bridge->budget(h.app->webview("main"))->calls(); }), 0u);
}

// A web view's calls in flight are bounded in number and in bytes: past
// either bound a call is answered at once with an error, and once earlier
// calls are answered there is room again. A body larger than a call may
// carry is refused as soon as the read has seen that much.
TEST(Dispatch, CallsInFlightAreBoundedInNumberAndBytes) {
  BridgeHarness h;
  auto view = h.app->webview("main");
  auto budget = [&] { return h.on_loop([&] { return h.parts->bridge->budget(view); }); };
  // Bodies that the platform is still reading hold their calls in flight.
  std::vector<platform::SchemeBody::Done> reading;
  std::vector<platform::SchemeBody::Fits> asking;
  auto held_request = [&](std::size_t reported) {
    platform::SchemeRequest r = h.post("plugin:app|version");
    r.body =
        platform::SchemeBody([&, reported](platform::SchemeBody::Fits fits, platform::SchemeBody::Done done) {
          if (reported > 0 && !fits(reported)) return;
          asking.push_back(std::move(fits));
          reading.push_back(std::move(done));
        });
    return h.request(std::move(r));
  };
  for (std::size_t i = 0; i < limits::kMaxCallsInFlight; ++i)
    ASSERT_FALSE(held_request(0)->wait(std::chrono::milliseconds(0)));
  EXPECT_EQ(budget()->calls(), limits::kMaxCallsInFlight);
  auto refused = h.invoke("plugin:app|version", "")->wait();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(body_of(*refused), bridge::too_many_calls_text());
  EXPECT_EQ(header(*refused, "Access-Control-Allow-Origin"), "*");

  h.on_loop([&] {
    reading.clear();
    asking.clear();
    return 0;
  });
  EXPECT_EQ(budget()->calls(), 0u) << "a read that never ends gives its call back when dropped";
  auto again = h.invoke("plugin:app|version", "")->wait();
  ASSERT_TRUE(again);
  EXPECT_EQ(body_of(*again), "\"0.1.0\"");

  // Bytes: three bodies of 30 MiB do not fit at once.
  EXPECT_FALSE(held_request(30 << 20)->wait(std::chrono::milliseconds(0)));
  EXPECT_FALSE(held_request(30 << 20)->wait(std::chrono::milliseconds(0)));
  EXPECT_EQ(budget()->bytes(), std::size_t{60} << 20);
  auto third = held_request(30 << 20)->wait();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 503);
  EXPECT_EQ(body_of(*third), bridge::too_many_calls_text());
  EXPECT_EQ(budget()->calls(), 2u);

  // Size: one byte past the largest body.
  auto large = held_request(limits::kMaxBodyBytes + 1)->wait();
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(body_of(*large), bridge::too_large_text(limits::kMaxBodyBytes));
  h.on_loop([&] {
    reading.clear();
    asking.clear();
    return 0;
  });
  EXPECT_EQ(budget()->bytes(), 0u);
  EXPECT_EQ(budget()->calls(), 0u);
}

// Bodies too large to parse where they arrive, and bodies that the platform
// reads later, are answered like any other.
TEST(Dispatch, LargeAndLaterBodiesAreAnswered) {
  BridgeHarness h([](app_lib::BridgeParts& p) {
    p.bridge->app_commands().command("echo", [](const bridge::Invocation& c) {
      return bridge::json_reply(std::get<json::value>(c.request.body));
    });
  });
  const std::string large = "{\"a\":\"" + std::string(limits::kInlineBodyLimit * 4, 'x') + "\"}";
  auto r = h.invoke("echo", large)->wait();
  ASSERT_TRUE(r);
  EXPECT_EQ(body_of(*r), large);

  platform::SchemeBody::Done later;
  platform::SchemeRequest request = h.post("echo");
  request.body = platform::SchemeBody(
      [&later](platform::SchemeBody::Fits, platform::SchemeBody::Done done) { later = std::move(done); });
  auto slot = h.request(std::move(request));
  EXPECT_FALSE(slot->wait(std::chrono::milliseconds(50)));
  h.on_loop([&] {
    later({'[', '1', ']'});
    return 0;
  });
  auto answer = slot->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(body_of(*answer), "[1]");

  auto bad = h.invoke("echo", "{" + std::string(limits::kInlineBodyLimit * 2, ' '))->wait();
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 500);
}

TEST(Dispatch, RequestsThatCannotBeReadAreRefusedBeforeDispatch) {
  BridgeHarness h;
  // %3A is ':' and %7C is '|', as encode() would write them. The request carries no invoke key and
  // still gets a 405 instead of being held, so the method is checked before the key.
  platform::SchemeRequest get{"GET", "ipc://localhost/plugin%3Aapp%7Cversion", {}, {}};
  auto r = h.request(get)->wait();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 405);
  EXPECT_EQ(body_of(*r), "only POST and OPTIONS are allowed");
  EXPECT_EQ(header(*r, "Access-Control-Allow-Origin"), "*");
  // Without this header a page of another origin could not read the response status header from
  // its script.
  EXPECT_EQ(header(*r, "Access-Control-Expose-Headers"), kStatus);

  // The empty key makes post() fill in the right one, so the content type is the only thing wrong
  // with this call.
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

  h.clear_scripts();
  post("not a url", message("plugin:app|version", h.app->invoke_key()));
  post("morvel://localhost/", message("plugin:app|identifier", "wrong-key-wrong-key-"));
  post("morvel://localhost/", "{not json");  // no key: not even parsed
  post("morvel://localhost/", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(h.scripts().empty()) << "dropped messages produce no script";
}

// Only the main frame's current document is heard; a subframe's message,
// keyed and well-formed, gets no answer, no console line, nothing.
TEST(Fallback, MessagesOfSubframesAndLeavingDocumentsAreDropped) {
  BridgeHarness h;
  const std::string keyed = R"({"cmd":"plugin:app|identifier","callback":11,"error":22,"payload":{},")" +
                            std::string(names::kInvokeKeyField) + R"(":")" + h.app->invoke_key() + "\"}";
  const std::string unreadable =
      R"({"cmd":7,")" + std::string(names::kInvokeKeyField) + R"(":")" + h.app->invoke_key() + "\"}";
  auto post = [&](const platform::PostingDocument& poster, const std::string& text) {
    h.on_loop([&] {
      h.fake->post_message(h.main_webview(), poster, text);
      return 0;
    });
  };
  platform::PostingDocument subframe = platform::main_frame_document("morvel://localhost/frame.html");
  subframe.main_frame = false;
  platform::PostingDocument leaving = platform::main_frame_document("https://app.morvel.com/");
  leaving.frame_url = "morvel://localhost/index.html";
  for (const auto& poster : {subframe, leaving}) {
    post(poster, keyed);
    post(poster, unreadable);
    post(poster, "{not json");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(h.scripts().empty());
  EXPECT_EQ(h.parts->bridge->key_mismatches(), 0u) << "not even looked at";
  post(platform::main_frame_document("morvel://localhost/index.html"), keyed);
  EXPECT_TRUE(h.wait_script("com.morvel.desktop"));
}

// A keyed message that cannot be taken is answered to its error callback
// when the envelope's ids can be read (so that its call settles), and
// otherwise written to the console at a bounded pace.
TEST(Fallback, KeyedMessagesThatCannotBeTakenSettleOrReachTheConsoleAtAPace) {
  BridgeHarness h;
  const std::string key_member =
      ",\"" + std::string(names::kInvokeKeyField) + "\":\"" + h.app->invoke_key() + "\"}";
  auto post = [&](const std::string& text) {
    h.on_loop([&] {
      h.fake->post_message(h.main_webview(), "morvel://localhost/", text);
      return 0;
    });
  };
  post(
      R"({"cmd":"plugin:app|version","callback":11,"error":22,"options":{"headers":{"a b":"v"}},"payload":{})" +
      key_member);
  auto header = h.wait_script("invalid header");
  ASSERT_TRUE(header);
  EXPECT_NE(header->find("[[22,\"invalid header `a b` `v`\"]]"), std::string::npos) << *header;

  const std::string large =
      R"({"cmd":"plugin:app|version","callback":11,"error":23,"options":{},"payload":")" +
      std::string(limits::kMaxMessageBytes, 'x') + "\"" + key_member;
  post(large);
  auto too_large = h.wait_script("call too large");
  ASSERT_TRUE(too_large);
  EXPECT_NE(too_large->find("[[23,\"" + bridge::too_large_text(limits::kMaxMessageBytes) + "\"]]"),
            std::string::npos)
      << *too_large;

  h.clear_scripts();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) post(R"({"cmd":7)" + key_member);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto scripts = h.scripts();
  std::size_t lines = 0;
  for (const auto& script : scripts) {
    for (std::size_t at = script.find("console.error("); at != std::string::npos;
         at = script.find("console.error(", at + 1))
      ++lines;
  }
  // Ten a second: the loop takes well under a second, but a slow machine may see a second window.
  EXPECT_GE(lines, limits::kMaxConsoleErrorsPerSecond);
  EXPECT_LE(lines, limits::kMaxConsoleErrorsPerSecond * static_cast<std::size_t>(seconds.count() + 2));
  EXPECT_NE(scripts.front().find("message field `cmd` must be a string"), std::string::npos)
      << scripts.front();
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
  EXPECT_EQ(
      bridge::Args("cmd", bytes).required<std::string>("s").error().text,
      "invalid args `s` for command `cmd`: command cmd expected a value for key s but the IPC call used a "
      "bytes payload");
}

TEST(Keys, ComparedWholly) {
  EXPECT_TRUE(bridge::keys_equal("abc", "abc"));
  EXPECT_FALSE(bridge::keys_equal("abc", "abd"));
  // These two pairs of 20 characters differ only in the last and only in the first place, so a
  // comparison that skipped either end would be caught.
  EXPECT_FALSE(bridge::keys_equal("0123456789abcdefghij", "0123456789abcdefghik"));
  EXPECT_FALSE(bridge::keys_equal("0123456789abcdefghij", "1123456789abcdefghij"));
  // A key that is merely a prefix of the other is unequal.
  EXPECT_FALSE(bridge::keys_equal("abc", "abcd"));
  EXPECT_FALSE(bridge::keys_equal("", "a"));
}

// A reply counts in its web view's budget until it has been handed to the
// engine, and a reply larger than any may be is refused with its text, on
// both paths. On the message handler raw bytes are measured as the JSON
// numbers they become, before that text is written.
TEST(Dispatch, RepliesAreMeasuredAndHeldInTheBudget) {
  BridgeHarness h([](app_lib::BridgeParts& p) {
    // Answers {"n": bytes} with that many bytes, raw or as a JSON string.
    p.bridge->app_commands().command("reply", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      const auto& args = std::get<json::value>(c.request.body).as_object();
      const auto n = static_cast<std::size_t>(args.at("n").to_number<double>());
      if (args.contains("raw")) return bridge::BytesReply{bridge::Bytes(n, 200)};
      return bridge::JsonReply{"\"" + std::string(n - 2, 'r') + "\""};
    });
  });
  auto view = h.app->webview("main");
  auto budget = [&] { return h.on_loop([&] { return h.parts->bridge->budget(view); }); };
  auto scheme = [&](std::size_t n, bool raw) {
    const std::string body = "{\"n\":" + std::to_string(n) + (raw ? ",\"raw\":1}" : "}");
    return h.invoke("reply", body)->wait();
  };
  const std::size_t limit = limits::kMaxReplyBytes;
  for (bool raw : {false, true}) {
    SCOPED_TRACE(raw ? "raw bytes" : "JSON");
    auto at_limit = scheme(limit, raw);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->body.size(), limit);
    EXPECT_EQ(header(*at_limit, kStatus), "ok");
    auto past = scheme(limit + 1, raw);
    ASSERT_TRUE(past);
    EXPECT_EQ(header(*past, kStatus), "error");
    EXPECT_EQ(body_of(*past), "\"" + bridge::reply_too_large_text() + "\"");
  }
  // A scheme reply lets go of its place in a main-thread task posted after
  // the one that hands the response to the engine, which the page may see
  // first: wait for those turns.
  h.settle_until([&] { return budget()->calls() == 0; });
  EXPECT_EQ(budget()->calls(), 0u);
  EXPECT_EQ(budget()->bytes(), 0u);

  // On the message handler: 200 is written "200,", so 1 + 4 × bytes of text.
  const std::string key_member =
      ",\"" + std::string(names::kInvokeKeyField) + "\":\"" + h.app->invoke_key() + "\"}";
  auto post = [&](std::uint32_t error, std::size_t n) {
    h.on_loop([&] {
      h.fake->post_message(h.main_webview(), "morvel://localhost/",
                           R"({"cmd":"reply","callback":1,"error":)" + std::to_string(error) +
                               R"(,"options":{},"payload":{"raw":1,"n":)" + std::to_string(n) + "}" +
                               key_member);
      return 0;
    });
  };
  post(31, (limit - 1) / 4);
  post(32, (limit - 1) / 4 + 1);
  auto refused = h.wait_script("[[32,");
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("[[32,\"" + bridge::reply_too_large_text() + "\"]]"), std::string::npos)
      << refused->substr(0, 200);
  EXPECT_TRUE(h.wait_script("[[1,JSON.parse('[200,200")) << "the reply at the limit is written";
  h.on_loop([] { return 0; });
  EXPECT_EQ(budget()->calls(), 0u) << "handed to the engine";
  EXPECT_EQ(budget()->bytes(), 0u);
}

// A reply the budget cannot hold beside the calls in flight is answered with
// the budget's text instead, and the room it reserved comes back.
TEST(Dispatch, AReplyTheBudgetCannotHoldIsAnsweredWithItsText) {
  BridgeHarness h([](app_lib::BridgeParts& p) {
    p.bridge->app_commands().command("big", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      if (auto room = c.reserve_reply(std::size_t{20} << 20); !room) return bridge::error_reply(room.error());
      return bridge::BytesReply{bridge::Bytes(std::size_t{20} << 20, 1)};
    });
  });
  auto view = h.app->webview("main");
  auto budget = [&] { return h.on_loop([&] { return h.parts->bridge->budget(view); }); };
  // Three bodies of 15 MiB still being read hold 45 MiB: 19 MiB are left.
  std::vector<platform::SchemeBody::Done> reading;
  for (int i = 0; i < 3; ++i) {
    platform::SchemeRequest r = h.post("plugin:app|version");
    r.body = platform::SchemeBody([&](platform::SchemeBody::Fits fits, platform::SchemeBody::Done done) {
      ASSERT_TRUE(fits(std::size_t{15} << 20));
      reading.push_back(std::move(done));
    });
    ASSERT_FALSE(h.request(std::move(r))->wait(std::chrono::milliseconds(0)));
  }
  auto refused = h.invoke("big", "{}")->wait();
  ASSERT_TRUE(refused);
  EXPECT_EQ(header(*refused, kStatus), "error");
  EXPECT_EQ(body_of(*refused), "\"" + bridge::too_many_calls_text() + "\"");
  h.on_loop([&] {
    reading.clear();
    return 0;
  });
  auto answered = h.invoke("big", "{}")->wait();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->body.size(), std::size_t{20} << 20);
  h.settle_until([&] { return budget()->bytes() == 0; });
  EXPECT_EQ(budget()->bytes(), 0u);
}
