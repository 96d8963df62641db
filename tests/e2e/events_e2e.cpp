// Events and channels in the real web engine, and the close request a page
// can hold.
#include <sys/wait.h>

#include <thread>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

json::value parse(const char* s) { return json::parse(s); }

// Reads shell-event reports until one with `tag` arrives.
std::optional<json::value> shell_event(HostRun& run, int& next, const std::string& tag,
                                       std::chrono::milliseconds timeout = 10s) {
  // Reports of other shell events may come first; they are skipped.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // `next` belongs to the caller and counts the page's shell reports: "shell0", "shell1" and so
  // on. Reading by number means none is missed, even if an earlier wait for another report has
  // already filed it.
  while (std::chrono::steady_clock::now() < deadline) {
    // Only the remaining time is handed on, so skipped events do not extend the total wait.
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto e = run.maybe_report("shell" + std::to_string(next), left);
    if (!e) return std::nullopt;
    // Advanced before the tag is checked, so a skipped event is not read again and the following
    // call starts after the match.
    ++next;
    if (e->at("tag") == json::value(tag)) return e;
  }
  return std::nullopt;
}

}  // namespace

TEST(Events, ListenEmitUnlistenEmitToAndChannelsFromALocalPage) {
  HostRun run("events.html");
  ASSERT_TRUE(run.report("ready", 60s));
  const auto& r = run.reports();

  const auto& basic = r.at("basic");
  // The ids are assigned at run time, so the expected events below are built from them rather than
  // written as constants.
  auto a = basic.at("ids").as_array()[0], b = basic.at("ids").as_array()[1];
  EXPECT_EQ(b.as_int64(), a.as_int64() + 1);
  // Both listeners hear the same emit, the one registered first coming first, and each event
  // carries the id of the listener it is delivered to.
  json::array first = {
      json::object{{"tag", "a"}, {"event", "my-event"}, {"payload", parse(R"({"a":1})")}, {"id", a}},
      json::object{{"tag", "b"}, {"event", "my-event"}, {"payload", parse(R"({"a":1})")}, {"id", b}}};
  EXPECT_EQ(basic.at("first"), first);
  // Both listeners still get an event when nothing was sent with it; its payload is then null.
  EXPECT_EQ(basic.at("noPayload").as_array().size(), 2u);
  EXPECT_TRUE(basic.at("noPayload").as_array()[0].at("payload").is_null());
  // Only the second listener is left and its id is unchanged. The extra parentheses keep the macro
  // from splitting the braces at their commas.
  EXPECT_EQ(basic.at("afterUnlisten"),
            (json::array{json::object{{"tag", "b"}, {"event", "my-event"}, {"payload", 2}, {"id", b}}}));
  EXPECT_TRUE(basic.at("unlisten").is_null());
  EXPECT_TRUE(basic.at("unknown").is_null());

  const std::string reason = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  const auto& names = r.at("names");
  for (const char* bad : {"a b", "a.b", "a*"})
    EXPECT_EQ(names.at(bad), (json::object{{"err", "invalid args `event` for command `listen`: " + reason}}))
        << bad;
  // Letters outside ASCII count as alphanumeric, and the name uses each of the four permitted
  // signs.
  EXPECT_TRUE(names.at("über:ä_1/x-2").as_object().contains("ok"));

  // Each key is the target of an emit, and its list names the listeners that heard it. The
  // listener "any" is in every list, while "other" is reached only by the emit to "any".
  EXPECT_EQ(r.at("routed"), parse(R"({
      "window":["any","anyLabel","window"],
      "anyLabel":["any","anyLabel","webview","webviewWindow","window"],
      "app":["any","app"],
      "webview":["any","anyLabel","webview"],
      "any":["any","anyLabel","app","other","webview","webviewWindow","window"]})"));

  // The sizes lie on both sides of 8192 for strings and of 1024 for bytes. The indexes run from 0
  // without a gap, so order is kept across those sizes, and `end` equals the number of messages.
  EXPECT_EQ(r.at("channel"), parse(R"({"end":5,"messages":[
      {"index":0,"kind":"string","size":8191},
      {"index":1,"kind":"string","size":8192},
      {"index":2,"kind":"bytes","size":1023},
      {"index":3,"kind":"bytes","size":1024},
      {"index":4,"kind":"object","size":14}]})"));
  // The prefix alone is not enough: a negative number after it is refused as an id, and the
  // command reports this as an invalid argument.
  EXPECT_EQ(
      r.at("channelBad"),
      parse(
          R"({"err":"invalid args `channel` for command `__test_channel`: invalid channel value `__CHANNEL__:-1`, expected a string in the `__CHANNEL__:ID` format"})"));
}

TEST(Events, ResizingTheWindowDeliversItsSizeInPhysicalPixels) {
  HostRun run("events.html");
  ASSERT_TRUE(run.report("ready", 60s));
  auto w = run.window();
  ASSERT_FALSE(w.empty());
  // Qualified because the local `run` hides the function. The --sync option waits until the window
  // has changed size.
  e2e::run("xdotool windowsize --sync " + w + " 1000 700");
  // The first resize may take 10 seconds to come; after that, 1.5 seconds without another one ends
  // the loop.
  int next = 0;
  std::optional<json::value> resize;
  // Several resizes may be reported while the window settles; take the last.
  while (auto e = shell_event(run, next, "resize", resize ? 1500ms : 10s)) resize = e;
  ASSERT_TRUE(resize);
  // The content area is the web view's: the page's own size in device pixels.
  const auto& inner = resize->at("inner").as_array();
  // The width is known in advance, but the height is compared with what the page measured itself,
  // as the menu bar takes a part of the 700 pixels.
  EXPECT_EQ(resize->at("payload"), (json::object{{"width", 1000}, {"height", inner[1]}}))
      << json::serialize(*resize);
  EXPECT_EQ(inner[0], json::value(1000));
  // Shows that the whole window did get the height asked for, so a smaller height in the payload
  // is due to the content area.
  auto height = std::stoi(capture("xwininfo -id " + w + " | awk '/Height:/ {print $2}'"));
  EXPECT_EQ(height, 700);
}

// Each case has its own scope, so the first program is gone before the second starts. The two
// differ only in the target of the page's close listener.
TEST(Events, AWindowTargetedCloseListenerHoldsTheWindowAndAnyDoesNot) {
  {
    HostRun run("events.html?hold=window");
    ASSERT_TRUE(run.report("ready", 60s));
    run.key("ctrl+w");
    int next = 0;
    // Hearing the event comes first: it proves that the key reached the program, without which a
    // window that stays open would show nothing.
    EXPECT_TRUE(shell_event(run, next, "close")) << "the page hears the request";
    EXPECT_FALSE(run.wait_exit(1500ms)) << "and the window stays open";
    EXPECT_FALSE(run.window().empty());
  }
  {
    HostRun run("events.html?hold=any");
    ASSERT_TRUE(run.report("ready", 60s));
    run.key("ctrl+w");
    auto status = run.wait_exit();
    ASSERT_TRUE(status);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a program
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
}

// With the listen call refused, no listener exists that could hold the window, so the same key
// that the holding page resists must end the program normally.
TEST(Events, ARemotePageHoldsNoListenerAndHearsNothing) {
  HostRun run(http_server().url("remote.html"));
  ASSERT_TRUE(run.report("ready", 60s));
  EXPECT_EQ(run.reports().at("listen"), parse(R"({"err":"Command plugin:event|listen not allowed by ACL"})"));
  run.key("ctrl+w");
  auto status = run.wait_exit();
  ASSERT_TRUE(status) << "its close request is never held";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}
