// Events and channels on the fake platform.
#include <gtest/gtest.h>

#include <set>

#include "bridge/channels.hpp"
#include "bridge/events.hpp"
#include "bridge_harness.hpp"

using namespace morvel;
using bridge::EventTarget;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;
using K = EventTarget::Kind;

namespace {

// Drives the event and channel code, partly by calling its functions directly and partly by
// sending commands through a harness over a fake platform, then reads back the response and the
// scripts handed to the page. Most event tests follow one path: a listen command returns an id, an
// emit or a fake user action follows, and the ids at the end of the delivery script show who heard
// it. Channel tests send values of chosen sizes and fetch the parked ones with hand-built
// requests. Scripts pile up in the harness, so a test that counts them or waits for a repeated
// text clears them first. Platform actions run through on_loop.
const std::string kStatus(names::kResponseStatusHeader);

// Returns the raw body, so a listen gives its id as decimal text that can be spliced straight into
// later JSON. The checks here do not stop the test: with no response the result is an empty string
// and the caller carries on.
std::string invoke_ok(BridgeHarness& h, const std::string& command, const std::string& body) {
  auto r = h.invoke(command, body)->wait();
  EXPECT_TRUE(r);
  if (!r) return {};
  EXPECT_EQ(header(*r, kStatus), "ok") << command << " " << body << " -> " << body_of(*r);
  return body_of(*r);
}

// An error body is a JSON string, so it is parsed and returned without its quotes. The fetch
// checks in the channel test compare raw bodies instead, which is why their expected texts carry
// quotes.
std::string invoke_error(BridgeHarness& h, const std::string& command, const std::string& body) {
  auto r = h.invoke(command, body)->wait();
  EXPECT_TRUE(r);
  if (!r) return {};
  EXPECT_EQ(header(*r, kStatus), "error") << command << " " << body;
  return json::parse(body_of(*r)).as_string().c_str();
}

// The text serves both as the target argument of a command and as a map key, so the same kind and
// label must be passed both times. App callers pass an empty label, since the default is main.
std::string target_json(K kind, const std::string& label = "main") {
  return json::serialize(bridge::to_json(EventTarget{kind, label}));
}

// The listener ids of the last delivery of `event`.
std::string delivered_ids(BridgeHarness& h, const std::string& event) {
  std::string last;
  for (const auto& s : h.scripts())
    if (s.find("event:\"" + event + "\"") != std::string::npos) last = s;
  // The id array comes last in the script, so searching from the end skips arrays inside the
  // payload. A script ending in ",[3,4])" gives "[3,4]": the copy starts after the comma and runs
  // through the last bracket.
  auto open = last.rfind(",[");
  return open == std::string::npos ? "<none>" : last.substr(open + 1, last.rfind(']') - open);
}

}  // namespace

// Checks the filter by itself, without any delivery. A listener missing from a row's heard list
// must be refused, so the five rows over eight listeners make forty checks, refusals included.
TEST(EventTargets, EmitToFilterTable) {
  struct Case {
    EventTarget emitted;
    std::vector<EventTarget> heard;
  };
  // The two listeners labelled other appear in no heard list. They prove that a matching kind is
  // not enough when the label differs.
  const std::vector<EventTarget> all = {
      {K::Any, ""},         {K::AnyLabel, "main"},      {K::App, ""},         {K::Window, "main"},
      {K::Webview, "main"}, {K::WebviewWindow, "main"}, {K::Window, "other"}, {K::AnyLabel, "other"}};
  // AnyLabel works in both directions: emitted to main it reaches the Window, Webview and
  // WebviewWindow listeners of main, and as a listener it hears an emit to any of those three. App
  // stays apart from the labelled kinds, and an Any listener hears every row.
  for (const auto& c : std::vector<Case>{
           {{K::AnyLabel, "main"},
            {{K::Any, ""},
             {K::AnyLabel, "main"},
             {K::Window, "main"},
             {K::Webview, "main"},
             {K::WebviewWindow, "main"}}},
           {{K::Window, "main"}, {{K::Any, ""}, {K::AnyLabel, "main"}, {K::Window, "main"}}},
           {{K::Webview, "main"}, {{K::Any, ""}, {K::AnyLabel, "main"}, {K::Webview, "main"}}},
           {{K::WebviewWindow, "main"}, {{K::Any, ""}, {K::AnyLabel, "main"}, {K::WebviewWindow, "main"}}},
           {{K::App, ""}, {{K::Any, ""}, {K::App, ""}}},
       }) {
    for (const auto& listener : all) {
      bool expected = std::find(c.heard.begin(), c.heard.end(), listener) != c.heard.end();
      // The listener comes first and the emitted target second.
      EXPECT_EQ(bridge::target_accepts(listener, c.emitted), expected)
          << json::serialize(bridge::to_json(listener)) << " hearing "
          << json::serialize(bridge::to_json(c.emitted));
    }
  }
}

// The four marks are hyphen, slash, colon and underscore. An empty name is valid, and the byte
// ceiling test at the end relies on that to register listeners whose names cost nothing.
TEST(EventNames, AlphanumericInAnyScriptAndFourMarks) {
  // Letters and numbers by Unicode's properties: superscripts, fractions,
  // circled and Arabic-Indic digits, letters of any script.
  for (const char* ok : {"my-event", "über:ä_1/x-2", "", "日本語", "a1", "x²", "½", "①", "٣", "Ⅻ", "ǅ", "𝔸"})
    EXPECT_TRUE(bridge::valid_event_name(ok)) << ok;
  // Marks, symbols, punctuation and spaces of any script; ill-formed text.
  for (const char* bad : {"my event", "a.b", "a*", "a\"b", "tab\t", "a\u00a0b", "€", "a·b", "😀", "\xff",
                          "\xed\xa0\x80", "\xc0\xaf"})
    EXPECT_FALSE(bridge::valid_event_name(bad)) << bad;
  // A sequence cut by the name's end is refused: the bytes after the view
  // would complete it ("a日"), so reading past the end would accept it.
  constexpr std::string_view whole = "a\xe6\x97\xa5";
  EXPECT_TRUE(bridge::valid_event_name(whole));
  // The letter after the a takes three bytes. This view keeps two of them and the next one keeps
  // just the first, so both cuts fall inside a sequence.
  EXPECT_FALSE(bridge::valid_event_name(whole.substr(0, 3)));
  EXPECT_FALSE(bridge::valid_event_name(whole.substr(0, 2)));
}

// Any needs no label while Window does. Kinds are case sensitive, and the lower-case example also
// lacks a label, so its expected text shows that the bad kind is reported rather than the missing
// field.
TEST(EventTargets, ParsedFromJsonWithClearErrors) {
  EXPECT_EQ(bridge::event_target_from(json::parse(R"({"kind":"Window","label":"main"})")).value(),
            (EventTarget{K::Window, "main"}));
  EXPECT_EQ(bridge::event_target_from(json::parse(R"({"kind":"Any"})")).value(), (EventTarget{K::Any, ""}));
  EXPECT_EQ(bridge::event_target_from(json::parse(R"({"kind":"Window"})")).error().text,
            "missing field `label`");
  EXPECT_NE(
      bridge::event_target_from(json::parse(R"({"kind":"window"})")).error().text.find("unknown variant"),
      std::string::npos);
  EXPECT_FALSE(bridge::event_target_from(json::parse("5")).ok());
}

TEST(Events, ListenEmitUnlistenFromALocalPage) {
  BridgeHarness h;
  auto first =
      invoke_ok(h, "plugin:event|listen", R"({"event":"my-event","target":{"kind":"Any"},"handler":7})");
  auto second =
      invoke_ok(h, "plugin:event|listen", R"({"event":"my-event","target":{"kind":"Any"},"handler":8})");
  // The ids are compared as numbers because the step from 9 to 10 changes the length of the text.
  // An empty body from a failed listen would make stoul throw and end the test here.
  EXPECT_EQ(std::stoul(second), std::stoul(first) + 1) << "ids come from one counter";
  // Handler 7 belongs to the first listen, so this finds that registration's script and not the
  // second one's.
  auto listen_script = h.wait_script("handlerId:7");
  ASSERT_TRUE(listen_script);
  EXPECT_NE(listen_script->find(names::kListenersObject), std::string::npos);

  invoke_ok(h, "plugin:event|emit", R"({"event":"my-event","payload":{"a":1}})");
  auto delivery = h.wait_script("payload:{\"a\":1}");
  ASSERT_TRUE(delivery);
  // One script serves both listeners, with their ids in the order they registered.
  EXPECT_NE(delivery->find("[" + first + "," + second + "]"), std::string::npos) << *delivery;

  // A payload left out reaches listeners as null rather than failing the command.
  invoke_ok(h, "plugin:event|emit", R"({"event":"my-event"})");
  EXPECT_TRUE(h.wait_script("payload:null"));

  // Unlisten answers null whether or not the id exists, so a page may repeat it without handling
  // an error.
  EXPECT_EQ(invoke_ok(h, "plugin:event|unlisten", R"({"event":"my-event","eventId":)" + first + "}"), "null");
  EXPECT_EQ(invoke_ok(h, "plugin:event|unlisten", R"({"event":"my-event","eventId":999999})"), "null");
  // Drops the earlier deliveries, so the ids read below can come only from the emit that follows
  // the unlisten.
  h.clear_scripts();
  invoke_ok(h, "plugin:event|emit", R"({"event":"my-event","payload":2})");
  ASSERT_TRUE(h.wait_script("payload:2"));
  EXPECT_EQ(delivered_ids(h, "my-event"), "[" + second + "]");
}

// Each text names the argument and the short command name, without the plugin prefix, before
// giving the reason.
TEST(Events, ArgumentErrors) {
  BridgeHarness h;
  const std::string reason = std::string(bridge::kEventNameReason);
  EXPECT_EQ(invoke_error(h, "plugin:event|listen", R"({"event":"a b","target":{"kind":"Any"},"handler":1})"),
            "invalid args `event` for command `listen`: " + reason);
  EXPECT_EQ(invoke_error(h, "plugin:event|emit", R"({"event":"a.b"})"),
            "invalid args `event` for command `emit`: " + reason);
  EXPECT_EQ(invoke_error(h, "plugin:event|listen", R"({"event":"x","handler":1})"),
            "invalid args `target` for command `listen`: command listen missing required key target");
  // An id sent as a string is refused, not converted, even though its text is a valid number.
  EXPECT_EQ(invoke_error(h, "plugin:event|unlisten", R"({"event":"x","eventId":"1"})"),
            "invalid args `eventId` for command `unlisten`: invalid type: string \"1\", expected u32");
  EXPECT_EQ(h.parts->events->record_count(), 0u) << "nothing registered by a refused listen";
}

// Repeats part of the filter table through real commands, with six listeners of different kinds on
// one event and one page.
TEST(Events, EmitToDeliversThroughTheFilter) {
  BridgeHarness h;
  // Ids are looked up by target so that expectations can name targets instead of guessing numbers.
  std::map<std::string, std::string> ids;  // target json -> id
  // This order matters: deliveries list ids in registration order and are compared as text, so the
  // expected lists below must name their targets in the same order.
  for (auto t : {target_json(K::Any), target_json(K::AnyLabel), target_json(K::Window),
                 target_json(K::Webview), target_json(K::WebviewWindow), target_json(K::App, "")})
    ids[t] = invoke_ok(h, "plugin:event|listen", R"({"event":"e","target":)" + t + R"(,"handler":1})");
  auto emit_to = [&](const std::string& target) {
    // Without the clear, the wait below could be satisfied by the previous emit and the old ids
    // would be read.
    h.clear_scripts();
    invoke_ok(h, "plugin:event|emit_to", R"({"target":)" + target + R"(,"event":"e","payload":0})");
    EXPECT_TRUE(h.wait_script("event:\"e\""));
    return delivered_ids(h, "e");
  };
  // If the six ids were 1 to 6, the Window expectation would become "[1,2,3]". A comma is added
  // once something follows the opening bracket.
  auto list = [&](std::initializer_list<std::string> targets) {
    std::string s = "[";
    for (const auto& t : targets) s += (s.size() > 1 ? "," : "") + ids[t];
    return s + "]";
  };
  EXPECT_EQ(emit_to(target_json(K::Window)),
            list({target_json(K::Any), target_json(K::AnyLabel), target_json(K::Window)}));
  EXPECT_EQ(emit_to(target_json(K::App, "")), list({target_json(K::Any), target_json(K::App, "")}));
  EXPECT_EQ(emit_to(target_json(K::AnyLabel)),
            list({target_json(K::Any), target_json(K::AnyLabel), target_json(K::Window),
                  target_json(K::Webview), target_json(K::WebviewWindow)}));
}

// Covers two rules for events raised by the shell: a listener on the window's label receives them,
// and a close-requested listener keeps the window open when its target is the window itself.
TEST(Events, ShellEventsReachWindowListenersAndCloseIsHeldOnlyByWindowTargets) {
  BridgeHarness h;
  const std::string prefix(names::kEventPrefix);
  invoke_ok(
      h, "plugin:event|listen",
      R"({"event":")" + prefix + R"(resize","target":{"kind":"WebviewWindow","label":"main"},"handler":1})");
  invoke_ok(h, "plugin:event|listen",
            R"({"event":")" + prefix + R"(close-requested","target":{"kind":"Any"},"handler":2})");
  // Hearing close-requested and holding the window are separate. The listeners registered up to
  // the Window one may hear the event, yet none of them may block the close.
  EXPECT_FALSE(h.parts->events->close_held("main")) << "an Any listener does not hold the window";
  for (const char* kind : {"Webview", "AnyLabel"}) {
    invoke_ok(h, "plugin:event|listen",
              R"({"event":")" + prefix + R"(close-requested","target":{"kind":")" + kind +
                  R"(","label":"main"},"handler":4})");
    EXPECT_FALSE(h.parts->events->close_held("main")) << "a " << kind << " listener does not hold the window";
  }
  // The scale has to change before the resize, because the reported size depends on it: 900 by 700
  // at scale 2 becomes the 1800 by 1400 expected below.
  h.on_loop([&] {
    h.fake->scale_becomes(h.fake->windows.begin()->first, 2.0);
    h.fake->user_resizes(h.fake->windows.begin()->first, {900, 700});
    return 0;
  });
  EXPECT_TRUE(h.wait_script(R"(payload:{"width":1800,"height":1400})"));

  invoke_ok(h, "plugin:event|listen",
            R"({"event":")" + prefix +
                R"(close-requested","target":{"kind":"Window","label":"main"},"handler":3})");
  EXPECT_TRUE(h.parts->events->close_held("main"));
  // The hold applies to the label named in the target, so it does not spread to other windows.
  EXPECT_FALSE(h.parts->events->close_held("other"));
  h.on_loop([&] {
    h.fake->user_requests_close(h.fake->windows.begin()->first);
    return 0;
  });
  EXPECT_TRUE(h.wait_script("close-requested"));
  // The close request was announced to the page but did not close the window.
  EXPECT_EQ(h.app->windows().size(), 1u) << "held open";
}

// A value is the prefix followed by a decimal number that fits 32 bits, with an optional plus
// sign. 4294967296 is one more than the largest such number, so it is refused instead of wrapping
// to 0.
TEST(Channels, ValuesAreChecked) {
  const std::string prefix(names::kChannelPrefix);
  EXPECT_EQ(bridge::parse_channel_value(prefix + "42").value(), 42u);
  EXPECT_EQ(bridge::parse_channel_value(prefix + "+7").value(), 7u);
  for (const std::string& bad :
       std::vector<std::string>{prefix, prefix + "-1", prefix + "+", prefix + "4294967296", prefix + "1x",
                                std::string("42"), std::string("__CHANNEL__42")}) {
    auto r = bridge::parse_channel_value(bad);
    ASSERT_FALSE(r.ok()) << bad;
    // The whole input is quoted back in the message, prefix included.
    EXPECT_EQ(r.error().text,
              "invalid channel value `" + bad + "`, expected a string in the `" + prefix + "ID` format");
  }
}

// Data ids are drawn from the random source (here a scripted one), an id in
// use is drawn again, and a parked message is fetched once, by the web view
// it was parked for: any other web view, or a wrong guess, finds nothing.
TEST(Channels, DirectBelowThresholdsParkedAboveAndFetchedOnceByTheirOwnWebView) {
  BridgeHarness h;
  auto& channels = *h.parts->channels;
  // Three messages get parked but four draws are used: the first takes 100, the second draws 100
  // again and moves on to 101, and the third takes 7. The next draw finds the list empty and
  // fails.
  std::vector<std::uint32_t> draws = {100, 100, 101, 7};
  channels.set_random_source([&draws]() -> Result<std::uint32_t> {
    if (draws.empty()) return err("no more draws");
    const std::uint32_t id = draws.front();
    draws.erase(draws.begin());
    return id;
  });
  auto view = h.app->webview("main");
  auto a = channels.channel_from(json::string(std::string(names::kChannelPrefix) + "5"), view, view->page())
               .value();
  auto b = channels.channel_from(json::string(std::string(names::kChannelPrefix) + "6"), view, view->page())
               .value();

  // The size counts serialized bytes, including the two quotes, so 8192 means 8190 letters. Both
  // helpers use the same rule, which lets the fetched body be compared with the value sent.
  auto json_of_size = [](std::size_t n) { return "\"" + std::string(n - 2, 'x') + "\""; };
  auto value_of_size = [](std::size_t n) { return json::value(json::string(std::string(n - 2, 'x'))); };
  // The sends sit on both sides of each limit: JSON goes inline at 8191 bytes and is parked at
  // 8192, raw bytes go inline at 1023 and are parked at 1024.
  ASSERT_TRUE(a->send_json(value_of_size(8191)).ok());
  ASSERT_TRUE(a->send_json(value_of_size(8192)).ok());
  ASSERT_TRUE(a->send_bytes(bridge::Bytes(1023, 1)).ok());
  ASSERT_TRUE(a->send_bytes(bridge::Bytes(1024, 2)).ok());
  ASSERT_TRUE(b->send_json(value_of_size(9000)).ok());
  EXPECT_EQ(channels.parked(), 3u);
  auto failed = b->send_json(value_of_size(9000));
  ASSERT_FALSE(failed.ok()) << "a failing random source fails the send";
  EXPECT_EQ(failed.error().text, "no more draws");

  auto scripts = h.scripts();
  // Five successful sends give five scripts in sending order. The sixth send failed before any
  // script reached the page, so it adds none.
  ASSERT_EQ(scripts.size(), 5u);
  EXPECT_NE(scripts[0].find("{message:\"x"), std::string::npos);
  // Indexes count the messages of one channel from 0, so the four sent on a take 0 to 3, parked
  // ones included.
  EXPECT_NE(scripts[0].find(",index:0})"), std::string::npos);
  EXPECT_NE(scripts[1].find(std::string(names::kChannelFetchCommand)), std::string::npos);
  EXPECT_NE(scripts[1].find("\"100\""), std::string::npos) << "first data id";
  EXPECT_NE(scripts[2].find("new Uint8Array("), std::string::npos);
  EXPECT_NE(scripts[3].find("\"101\""), std::string::npos) << "an id in use is drawn again";
  EXPECT_NE(scripts[4].find("\"7\""), std::string::npos);

  auto record = context::main_window_record();
  record.label = "other";
  record.url = context::webview_url_from_text("morvel://localhost/");
  // The page has to commit before the second web view can act as a requester with a page of its
  // own.
  auto other = h.on_loop([&] {
    (void)h.app->open_window(record).value();
    h.fake->page_commits(h.app->webview("other")->native);
    return h.app->webview("other");
  });
  // The request is built by hand because these checks must choose the web view it comes from and
  // the channel id header it carries.
  auto fetch = [&](const std::string& id, const shell::WebviewPtr& from) {
    platform::SchemeRequest r;
    r.method = "POST";
    r.uri = "ipc://localhost/" + BridgeHarness::encode(std::string(names::kChannelFetchCommand));
    r.headers = {{"Origin", "https://app.morvel.com"},  // needs no grant
                 {std::string(names::kCallbackHeader), "1"},
                 {std::string(names::kErrorHeader), "2"},
                 {std::string(names::kInvokeKeyHeader), h.app->invoke_key()},
                 {"Content-Type", "application/json"}};
    // An empty id leaves the header out altogether, which is how the missing header case is made.
    if (!id.empty()) r.headers.emplace_back(std::string(names::kChannelIdHeader), id);
    r.body = std::vector<std::uint8_t>{'n', 'u', 'l', 'l'};
    // The slot is shared with the responder, so the answer can arrive from the loop while this
    // thread waits on it.
    auto slot = std::make_shared<morvel::test::WaitableResponse>();
    h.on_loop([&] {
      h.fake->delegate().scheme_request(from->native, std::move(r),
                                        std::make_unique<morvel::test::Responder>(slot));
      return 0;
    });
    return slot->wait().value();
  };
  // The refused tries come before the rightful fetch on purpose: if they consumed the message, the
  // fetch of 100 below would fail.
  EXPECT_EQ(body_of(fetch("100", other)), "\"data not found\"") << "parked for another web view";
  EXPECT_EQ(body_of(fetch("8", view)), "\"data not found\"") << "a wrong guess";
  auto parked_json = fetch("100", view);
  EXPECT_EQ(header(parked_json, kStatus), "ok");
  EXPECT_EQ(body_of(parked_json), json_of_size(8192));
  // The id header takes a leading plus sign, as channel values do.
  auto parked_bytes = fetch("+101", view);
  EXPECT_EQ(parked_bytes.content_type, "application/octet-stream");
  EXPECT_EQ(parked_bytes.body, bridge::Bytes(1024, 2));
  EXPECT_EQ(body_of(fetch("100", view)), "\"data not found\"") << "fetched once";
  EXPECT_EQ(body_of(fetch("7", other)), "\"data not found\"");
  EXPECT_EQ(header(fetch("7", view), kStatus), "ok") << "another web view's try took nothing";
  EXPECT_EQ(body_of(fetch("", view)), "\"missing channel id header\"");
  // An id that is not a number is answered just like an absent header.
  EXPECT_EQ(body_of(fetch("abc", view)), "\"missing channel id header\"");

  h.clear_scripts();
  // Dropping the channel tells the page that it has ended. The end message takes the next index,
  // 4, after messages 0 to 3, and goes to callback 5, the id in the channel's value.
  a.reset();
  auto end = h.wait_script("end:true");
  ASSERT_TRUE(end);
  EXPECT_NE(end->find("runCallback(5,{end:true,index:4})"), std::string::npos) << *end;
}

TEST(Channels, DataIdsComeFromTheRandomSource) {
  BridgeHarness h;
  auto view = h.app->webview("main");
  std::set<std::uint32_t> ids;
  for (int i = 0; i < 64; ++i) {
    // Nothing is fetched in between, so all 64 messages are parked at once and their ids have to
    // differ.
    auto id = h.parts->channels->park(view, view->page(), std::string("\"x\""));
    ASSERT_TRUE(id.ok());
    ids.insert(*id);
  }
  EXPECT_EQ(ids.size(), 64u);
  // The last set element is the largest id. A counter from 0 would stop at 63 and one from 1 at
  // 64, while random draws over a wide range practically never all stay that low.
  EXPECT_GT(*ids.rbegin(), 64u) << "not a counter from 0";
}

TEST(Events, FileDragsReachAnyLabelListenersOfTheWindow) {
  BridgeHarness h;
  const std::string prefix(names::kEventPrefix);
  for (const char* name : {"drag-enter", "drag-over", "drag-drop", "drag-leave"})
    invoke_ok(
        h, "plugin:event|listen",
        R"({"event":")" + prefix + name + R"(","target":{"kind":"AnyLabel","label":"main"},"handler":1})");
  invoke_ok(h, "plugin:event|listen",
            R"({"event":")" + prefix + R"(drag-drop","target":{"kind":"App"},"handler":2})");
  // Removes the scripts of the five listens, so the four counted below are the drag deliveries in
  // order.
  h.clear_scripts();
  h.on_loop([&] {
    auto view = h.main_webview();
    h.fake->file_drag(view, {platform::DragKind::Enter, {"/tmp/a.txt", "/tmp/b c.png"}, {10, 20}});
    // Positions are rounded to whole numbers: 11.4 becomes 11 and 20.6 becomes 21. An over event
    // carries the position without paths.
    h.fake->file_drag(view, {platform::DragKind::Over, {}, {11.4, 20.6}});
    h.fake->file_drag(view, {platform::DragKind::Drop, {"/tmp/a.txt", "/tmp/b c.png"}, {12, 21}});
    // A leave has neither paths nor position to report, so its payload is null.
    h.fake->file_drag(view, {platform::DragKind::Leave, {}, {}});
    return 0;
  });
  auto scripts = h.scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_NE(scripts[0].find(R"(payload:{"paths":["/tmp/a.txt","/tmp/b c.png"],"position":{"x":10,"y":20}})"),
            std::string::npos)
      << scripts[0];
  EXPECT_NE(scripts[1].find(R"(payload:{"position":{"x":11,"y":21}})"), std::string::npos) << scripts[1];
  EXPECT_NE(scripts[2].find("drag-drop"), std::string::npos);
  EXPECT_EQ(delivered_ids(h, prefix + "drag-drop").find(','), std::string::npos)
      << "the App listener hears nothing";
  EXPECT_NE(scripts[3].find("payload:null"), std::string::npos);
}

// Four threads run fifty rounds each of listen, emit and, on even rounds, unlisten.
TEST(Events, ConcurrentListenEmitAndUnlistenKeepTheRecordsConsistent) {
  BridgeHarness h;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 2 share one event name, 1 and 3 the other, so they compete both within one
      // event's records and across events.
      const std::string event = "load-" + std::to_string(t % 2);
      for (int i = 0; i < 50; ++i) {
        auto id = h.invoke("plugin:event|listen",
                           R"({"event":")" + event + R"(","target":{"kind":"Any"},"handler":1})")
                      ->wait();
        auto emitted = h.invoke("plugin:event|emit",
                                R"({"event":")" + event + R"(","payload":)" + std::to_string(i) + "}")
                           ->wait();
        // Failures are counted in an atomic and checked once after the join.
        if (!id || !emitted || header(*id, kStatus) != "ok" || header(*emitted, kStatus) != "ok") ++failures;
        if (id && i % 2 == 0)
          h.invoke("plugin:event|unlisten", R"({"event":")" + event + R"(","eventId":)" + body_of(*id) + "}")
              ->wait();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Each thread removes its even rounds, 25 of 50, which leaves 25 for each of the four threads.
  EXPECT_EQ(h.parts->events->record_count(), 100u) << "every other listener of 200 was removed";
}

// Listeners, channels and the close hold belong to the web view whose page
// made them: a later web view that takes the same label hears nothing of
// them, and a closed one holds no window open.
TEST(Events, RecordsAndChannelsBelongToTheirWebViewNotItsLabel) {
  BridgeHarness h;
  auto record = context::main_window_record();
  record.label = "other";
  record.url = context::webview_url_from_text("morvel://localhost/");
  // Called twice with the same record, so the second window takes over the label of the first. The
  // native id is returned so that the window can be destroyed later.
  auto open_other = [&] {
    return h.on_loop([&] {
      auto win = h.app->open_window(record).value();
      h.fake->page_commits(h.app->webview("other")->native);
      return win->native;
    });
  };
  const platform::WindowId first = open_other();
  auto old_view = h.app->webview("other");
  const std::string prefix(names::kEventPrefix);
  ASSERT_TRUE(h.parts->events->listen(old_view, old_view->page(), "ping", {}, 7).ok());
  // The page lives in other but targets main, so it holds a window that outlives it. Closing other
  // must release that hold.
  ASSERT_TRUE(h.parts->events
                  ->listen(old_view, old_view->page(), prefix + "close-requested",
                           {bridge::EventTarget::Kind::Window, "main"}, 8)
                  .ok());
  auto channel =
      h.parts->channels
          ->channel_from(json::string(std::string(names::kChannelPrefix) + "9"), old_view, old_view->page())
          .value();
  EXPECT_TRUE(h.parts->events->close_held("main"));

  h.on_loop([&] {
    h.fake->destroy_window(first);
    return 0;
  });
  // Confirms that the label is free before it is reused. Otherwise the second opening would not
  // test a takeover.
  ASSERT_TRUE(h.on_loop([&] { return h.app->webview("other") == nullptr; }));
  open_other();
  auto new_view = h.app->webview("other");
  ASSERT_NE(new_view, old_view);
  EXPECT_FALSE(h.parts->events->close_held("main")) << "a closed page holds nothing";
  // The emit succeeds with no listener left to hear it. The channel send below fails, because its
  // own web view is gone even though another now has the label.
  ASSERT_TRUE(h.parts->events->emit("ping", 1).ok());
  EXPECT_FALSE(channel->send_json(json::value("late")).ok());
  // Reads the scripts of the new web view itself, where any delivery routed by label would show
  // up.
  const auto scripts = h.on_loop([&] { return h.fake->webviews.at(new_view->native).scripts; });
  EXPECT_EQ(scripts, std::vector<std::string>{}) << "the new page got none of the old one's deliveries";
}

// A web view holds listeners up to its ceilings of count and of the bytes of
// their names and labels; past either the listen is refused with a clear
// text before the page is asked to record anything, and an unlisten gives
// the room back.
TEST(Events, AWebViewsListenersHaveCeilings) {
  BridgeHarness h;
  auto view = h.app->webview("main");
  // Fills all places but one by calling listen directly. Each listener costs one byte for the name
  // e, so the count runs out long before the bytes do.
  h.on_loop([&] {
    for (std::size_t i = 0; i + 1 < limits::kMaxListeners; ++i)
      EXPECT_TRUE(h.parts->events->listen(view, view->page(), "e", EventTarget{K::Any, ""}, 1).ok());
    return 0;
  });
  const std::string listen = R"({"event":"e","target":{"kind":"Any"},"handler":1})";
  // Takes the last free place through the command, which shows that the ceiling itself is still
  // allowed.
  const std::string last = invoke_ok(h, "plugin:event|listen", listen);
  h.clear_scripts();
  EXPECT_EQ(invoke_error(h, "plugin:event|listen", listen), bridge::too_many_listeners_text());
  EXPECT_EQ(h.parts->events->record_count(), limits::kMaxListeners);
  for (const auto& s : h.scripts()) EXPECT_EQ(s.find("handlerId"), std::string::npos) << "nothing recorded";
  // Removing one listener makes room for exactly one more, and the listen below takes it.
  invoke_ok(h, "plugin:event|unlisten", R"({"event":"e","eventId":)" + last + "}");
  invoke_ok(h, "plugin:event|listen", listen);
  // Spells the numbers out, so changing either limit also requires a look at the text that pages
  // receive.
  EXPECT_EQ(bridge::too_many_listeners_text(),
            "too many listeners: a web view may have at most 16384 listeners holding 4194304 bytes");
}

TEST(Events, AWebViewsListenersHaveACeilingOfBytes) {
  BridgeHarness h;
  // The name and the target's label together, to the byte.
  const std::string name(limits::kMaxListenerBytes - 4, 'n');
  // The name is four bytes short of the ceiling and the label main fills those four: 4194300 plus
  // 4 makes 4194304.
  const std::string at_limit =
      R"({"event":")" + name + R"(","target":{"kind":"Window","label":"main"},"handler":1})";
  EXPECT_NE(invoke_ok(h, "plugin:event|listen", at_limit), "");
  // The name is empty, so the one-letter label alone takes the total over the ceiling.
  EXPECT_EQ(invoke_error(h, "plugin:event|listen",
                         R"({"event":"","target":{"kind":"Window","label":"m"},"handler":1})"),
            bridge::too_many_listeners_text())
      << "one byte past";
  // With an empty name and no label it adds zero bytes, so it still fits when the byte total is
  // exactly at its ceiling.
  EXPECT_NE(invoke_ok(h, "plugin:event|listen", R"({"event":"","target":{"kind":"Any"},"handler":1})"), "")
      << "a listener without texts of its own";
}
