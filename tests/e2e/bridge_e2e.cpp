// The bridge in the real web engine: bootstrap globals, both paths, the
// request-reading rules, refusals by address (whole catalogue, remote pages,
// remote frames), and the drag-region script.
#include <thread>

#include "catalogue.hpp"
#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

std::string text(const json::value& v) { return json::serialize(v); }

json::value parse(const char* s) { return json::parse(s); }

// What a page that checked every key of the command catalogue reports.
const std::int64_t kCatalogueSize = std::ssize(test::kCatalogue);
// The count comes from the catalogue compiled into the test, so a page that checked too few keys
// fails even though its mismatch list is empty.
json::value every_key_checked() {
  return json::object{{"checked", kCatalogueSize}, {"mismatches", json::array()}};
}

}  // namespace

// Waiting for "ready" also files each report that arrives before it, and the checks below read
// those from the map. A report the page sends after "ready" would not be there, and `at` would
// throw.
TEST(BridgeLocalPage, GlobalsCallsAndRequestRules) {
  HostRun run("bridge.html");
  ASSERT_TRUE(run.report("ready", 60s));
  const auto& r = run.reports();
  EXPECT_EQ(
      r.at("firstSight"),
      parse(R"({"bridge":"object","shell":true,"ipc":"object","ipcPost":"function","invoke":"function"})"));
  EXPECT_EQ(r.at("metadata"),
            parse(R"({"currentWindow":{"label":"main"},"currentWebview":{"label":"main"}})"));
  EXPECT_EQ(r.at("pattern"), parse(R"({"pattern":"brownfield"})"));
  EXPECT_EQ(r.at("patternFrozen"), json::value(true));
  EXPECT_EQ(r.at("convert"), json::value("asset://localhost/%2Ftmp%2Fa%20b.png"));
  EXPECT_EQ(r.at("pathConstants"), parse(R"({"sep":"/","delimiter":":"})"));
  EXPECT_EQ(r.at("readOnly"), json::value(true));
  EXPECT_EQ(r.at("keyNotExposed"), json::value(true));
  EXPECT_EQ(r.at("prototypeExtensible"), json::value(true));
  EXPECT_EQ(r.at("app"), parse(R"({"version":{"ok":"0.1.0"},"name":{"ok":"Morvel"},
      "identifier":{"ok":"com.morvel.desktop"},"bundle_type":{"ok":"app"},"shell_version":{"ok":"1.0.0"}})"));
  EXPECT_EQ(r.at("refusals"), parse(R"({
      "setTitle":{"err":"Command plugin:window|set_title not allowed by ACL"},
      "listenerCmd":{"err":"Command register_listener not found"},
      "bare":{"err":"Command nope not found"},
      "tray":{"err":"plugin tray not found"},
      "log":{"err":"Command plugin:log|log not allowed by ACL"},
      "print":{"err":"Command plugin:webview|print not allowed by ACL"}})"));

  // Each entry holds one hand-made request and its answer as the page saw it: HTTP status, a state
  // that may be null, and the body text.
  const auto& raw = r.at("raw").as_object();
  // Passing nullptr for `state` means the entry must hold JSON null there. The ASSERTs leave only
  // this lambda, so one malformed entry does not stop the checks of the following ones. The body
  // is compared as raw text, which is why a JSON string answer is expected with its quotes, as in
  // "\"0.1.0\"".
  auto expect_raw = [&](const char* name, int status, const char* state, const char* body) {
    ASSERT_TRUE(raw.contains(name)) << name;
    const auto& v = raw.at(name);
    ASSERT_TRUE(v.is_object()) << name << ": " << text(v);
    EXPECT_EQ(v.at("status").as_int64(), status) << name;
    if (state)
      EXPECT_EQ(v.at("state"), json::value(state)) << name;
    else
      EXPECT_TRUE(v.at("state").is_null()) << name;
    EXPECT_EQ(v.at("body").as_string(), body) << name;
  };
  expect_raw("plus12", 200, "ok", "\"0.1.0\"");
  expect_raw("minus1", 500, nullptr, "Morvel callback header value must be a numeric string");
  expect_raw("loneSign", 500, nullptr, "Morvel error header value must be a numeric string");
  expect_raw("tooBig", 500, nullptr, "Morvel callback header value must be a numeric string");
  // A failing command still answers with status 200: the failure is told by the state "error", and
  // the body is the message as a JSON string. The 500 answers around it have no state and a plain
  // text body.
  expect_raw("noType", 200, "error",
             "\"invalid args `event` for command `emit`: command emit expected a value for key event but the "
             "IPC call "
             "used a bytes payload\"");
  expect_raw("textPlain", 500, nullptr, "content type text/plain is not implemented");
  expect_raw("emptyJson", 200, "ok", "\"0.1.0\"");
  expect_raw("noKeyHeader", 500, nullptr, "missing Morvel-Invoke-Key header");
  expect_raw("get", 405, nullptr, "only POST and OPTIONS are allowed");
  expect_raw("put", 405, nullptr, "only POST and OPTIONS are allowed");
  // Only the status and the reported line are fixed here. The column and the rest of the message
  // are left open, so the check does not depend on the parser's exact wording.
  EXPECT_EQ(raw.at("badJson").at("status").as_int64(), 500);
  EXPECT_NE(raw.at("badJson").at("body").as_string().find(" at line 2 column "), json::string::npos)
      << text(raw.at("badJson"));
  EXPECT_EQ(r.at("wrongKey"), parse(R"({"answer":"network error","ran":false})"))
      << "ended at once, unanswered and unrun";
  // The page can only see a network error, so the reason is looked for in the program's stderr.
  EXPECT_NE(run.child().err().find("invoke key does not match"), std::string::npos);
}

// A remote frame inside a local page is refused by its own address on the
// bridge scheme; its keyed message-handler posts (the frame has a handler, as
// on macOS) are dropped unanswered: only the main frame posts calls.
TEST(BridgeLocalPage, RemoteFrameIsRefusedByItsOwnAddressAndUnheardOnTheHandler) {
  HostRun run("bridge.html?frame=" + http_server().url("frame.html"));
  // Waits for the frame's own report, not the page's "ready", since the checks below use nothing
  // else.
  auto frame = run.report("remoteFrame", 90s);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->at("globals"), parse(R"({"bridge":"undefined","ipc":"undefined","handler":true})"));
  // Shows that the whole catalogue was tried; without it the empty mismatch list in the next check
  // could also come from a frame that did nothing.
  EXPECT_EQ(frame->at("checked").as_int64(), kCatalogueSize);
  EXPECT_EQ(frame->at("fetchMismatches"), json::array());
  EXPECT_EQ(frame->at("handlerAnswers"), json::array());
}

// The page is served over HTTP, so its address is what the refusals depend on. The counter checked
// last must stay at zero: it shows that the answers came by the bridge scheme and not by the
// fallback that the next test covers.
TEST(BridgeRemotePage, EveryFamilyCommandIsRefusedOnThePrimaryPath) {
  HostRun run(http_server().url("remote.html"));
  ASSERT_TRUE(run.report("ready", 90s));
  const auto& r = run.reports();
  EXPECT_EQ(r.at("firstSight"), parse(R"({"bridge":"object","ipc":"object"})"))
      << "the bootstrap is placed anyway";
  EXPECT_EQ(r.at("catalogue"), every_key_checked());
  EXPECT_EQ(r.at("bare"), parse(R"({"err":"Command nope not found"})"));
  EXPECT_EQ(r.at("listen"), parse(R"({"err":"Command plugin:event|listen not allowed by ACL"})"));
  EXPECT_EQ(r.at("blockedRequests"), json::value(0));
}

// The same page and the same expected refusals as in the test above, but the query makes the page
// use the fallback. The catalogue result must be equal on both paths, so a rule changed for one of
// them alone fails here.
TEST(BridgeRemotePage, EveryFamilyCommandIsRefusedOnTheFallbackPath) {
  HostRun run(http_server().url("remote.html?fallback"));
  ASSERT_TRUE(run.report("ready", 90s));
  EXPECT_EQ(run.reports().at("blockedRequests"), json::value(1))
      << "only the first call tries the bridge scheme";
  EXPECT_EQ(run.reports().at("catalogue"), every_key_checked());
  EXPECT_EQ(run.reports().at("bare"), parse(R"({"err":"Command nope not found"})"));
}

TEST(BridgeFallback, BlockedSchemeFallsBackOnceAndCarriesLargeValues) {
  HostRun run("fallback.html");
  auto f = run.report("fallback", 60s);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->at("first"), parse(R"({"ok":"0.1.0"})"));
  for (const auto& later : f->at("later").as_array()) EXPECT_EQ(later, parse(R"({"ok":"Morvel"})"));
  // Taken together with the next check this shows that the counter stood at 1 after the first call
  // and did not grow during the later ones.
  EXPECT_EQ(f->at("warningsAfterFirst").as_int64(), 1);
  EXPECT_EQ(f->at("warnings").as_int64(), 1) << "later calls go straight to the message handler";
  EXPECT_EQ(f->at("arrayEqual"), json::value(true));
  EXPECT_EQ(f->at("stringEqual"), json::value(true));
  EXPECT_EQ(f->at("quotesEqual"), json::value(true));
  EXPECT_EQ(f->at("bytes"), parse(R"({"ok":[0,1,255]})")) << "raw bytes travel as an array of numbers";
  EXPECT_EQ(f->at("refused"), parse(R"({"err":"Command plugin:window|set_title not allowed by ACL"})"));
}

TEST(BridgeLocalPage, DragRegionsAskForDraggingAndMaximisingAndZoomKeysAskForNothing) {
  HostRun run("bridge.html");
  ASSERT_TRUE(run.report("ready", 60s));
  // A copy, taken before any click. The positions are used for all the clicks below, so the window
  // must keep its size during the test.
  auto layout = run.reports().at("layout");
  auto w = run.window();
  ASSERT_FALSE(w.empty());
  // The web view fills the window below the menu bar.
  auto geometry = capture("xwininfo -id " + w + " | awk '/Height:/ {print $2}'");
  // What remains of the window's height is the menu bar above the page. With a window 800 high and
  // an inner height of 770, `top` is 30, and an element at y 12 in the page is clicked at y 42 in
  // the window. Nothing is scaled, so page pixels and X pixels must be the same size.
  int top = std::stoi(geometry) - static_cast<int>(layout.at("innerHeight").as_int64());
  auto at = [&](const char* id) {
    const auto& p = layout.at(id).as_array();
    return std::to_string(p[0].as_int64()) + " " + std::to_string(top + p[1].as_int64());
  };
  // Number of the next answer to the "r" key. The page numbers its answers too, so this must grow
  // by exactly one for each "r" sent: four times in `clicks` and once at the end, from rejections0
  // to rejections4.
  int probe = 0;
  // Clicks an element, then presses "r" to make the page report the refusals it collected.
  // `repeat` 2 gives a double click, as the presses are 60 ms apart.
  auto clicks = [&](const char* id, int repeat) {
    // The namespace is spelled out because the local `run` hides the function of that name. `at`
    // gives "x y", which the shell splits into the two coordinates.
    e2e::run("xdotool mousemove --window " + w + " " + at(id) + " click --repeat " + std::to_string(repeat) +
             " --delay 60 1");
    // Leaves time for a refusal to travel back to the page. Asking sooner could return an empty
    // list and report the refusal only with the next probe.
    std::this_thread::sleep_for(600ms);
    run.key("r");
    // The substitute string equals neither expected array, so a report that does not come also
    // fails the caller's comparison.
    return run.report("rejections" + std::to_string(probe++), 10s).value_or(json::value("no report"));
  };
  const json::value dragging = json::array{"Command plugin:window|start_dragging not allowed by ACL"};
  EXPECT_EQ(clicks("drag", 1), dragging) << "a press on the marked element asks to drag (refused)";
  EXPECT_EQ(clicks("child", 1), json::array()) << "its children are not examined";
  EXPECT_EQ(clicks("nodrag", 1), json::array()) << "the value \"false\" unmarks";
  // A double click asks to toggle maximisation, which a local page may: only
  // the first click's drag is refused. (window_e2e sees the window maximised.)
  EXPECT_EQ(clicks("drag", 2), dragging);
  // Zoom keys are off: no zoom script asks for anything.
  run.key("ctrl+plus ctrl+equal ctrl+minus ctrl+0");
  // The same steps as in `clicks` without the mouse, since a click here could add refusals of its
  // own.
  std::this_thread::sleep_for(600ms);
  run.key("r");
  EXPECT_EQ(run.report("rejections" + std::to_string(probe++), 10s).value_or(json::value("no report")),
            json::array());
}
