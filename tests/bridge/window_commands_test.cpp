// The window, webview and app commands on the fake platform: the answers of
// the allowed queries (shapes, key order, label rules, conversions to physical
// pixels on both kinds of desktop axis), the runtime texts, and, under a
// test-only permission set that opens every command, each refused command
// reached with its arguments decoded and its effect seen in the fake.
#include <gtest/gtest.h>

#include <regex>

#include "bridge_harness.hpp"
#include "permissions/capability.hpp"
#include "shell/image.hpp"

using namespace morvel;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;
namespace pf = morvel::platform;
namespace wc = morvel::platform::window_change;
namespace vc = morvel::platform::webview_change;
namespace ac = morvel::platform::app_change;

namespace {

// Equality is defaulted, so two answers match when both the outcome and the text match: the error
// "x" does not pass for the value "x". The body is compared as text, not as parsed JSON, so key
// order and number spelling count; a scale of 2 must read 2E0.
struct Answer {
  bool ok = false;
  std::string body;  // the JSON text of the value or the error
  friend bool operator==(const Answer&, const Answer&) = default;
  // Lets a failed comparison print the outcome and the JSON text. As a friend it is found through
  // its argument, which is how gtest looks for a printer.
  friend std::ostream& operator<<(std::ostream& o, const Answer& a) {
    return o << (a.ok ? "ok " : "error ") << a.body;
  }
};
// The two makers treat their text differently. This one takes finished JSON, so a string value
// needs its own quotes, as in ok(R"("Morvel")"), and a command without a result is ok("null").
Answer ok(std::string body) { return {true, std::move(body)}; }
// Takes plain text and does the quoting and escaping itself, so error("window not found") has a
// body that begins and ends with a quote mark. Passing text that is already JSON would quote it
// twice.
Answer error(const std::string& text) { return {false, json::serialize(json::string(text))}; }

// A bridge request for `command`, as a page's fetch makes it.
platform::SchemeRequest request_for(BridgeHarness& h, const std::string& command) {
  // Builds the request without sending it. The runtime tests need this because they hand it to the
  // platform delegate from inside a loop task, where call() would block the very loop it waits
  // for.
  platform::SchemeRequest q;
  q.method = "POST";
  q.uri = "ipc://localhost/" + BridgeHarness::encode(command);
  // The request carries the application's own invoke key, read from the running harness. The
  // callback and error ids can be fixed, because the tests read the answer from the responder they
  // pass along and not from a page script.
  q.headers = {{"Origin", "morvel://localhost"},
               {std::string(names::kCallbackHeader), "1"},
               {std::string(names::kErrorHeader), "2"},
               {std::string(names::kInvokeKeyHeader), h.app->invoke_key()},
               {"Content-Type", "application/json"}};
  q.body = std::vector<std::uint8_t>{'{', '}'};
  return q;
}

Answer call(BridgeHarness& h, const std::string& command, const std::string& body = "{}") {
  // Blocks the calling thread for up to 20 seconds. Window queries need the event loop to be free,
  // so this belongs on the test thread and not inside an on_loop task.
  auto r = h.invoke(command, body)->wait(std::chrono::seconds(20));
  // A timeout becomes an ordinary failed Answer. Its text has no JSON quotes, so it cannot equal
  // anything error() makes, and the comparison in the test shows that no answer came.
  if (!r) return {false, "<no answer>"};
  // The outcome is taken from the status header, not guessed from the body: an error's body is
  // JSON just as a value's is. Any status other than "ok" counts as a failure.
  return {header(*r, std::string(names::kResponseStatusHeader)) == "ok", body_of(*r)};
}

// Every command key the manifests catalogue, open to local pages of every window.
permissions::ResolvedTable open_everything() {
  // The keys come from the embedded manifests and not from a list kept here, so a command added to
  // a manifest is opened for these tests without a change in this function.
  permissions::ResolvedTable table;
  auto keys = permissions::command_keys(permissions::embedded_manifests());
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so cannot
  // stand in a function that returns a table.
  EXPECT_TRUE(keys.ok());
  for (const std::string& key : keys.value()) {
    permissions::CommandGrant grant;
    grant.windows.emplace_back("*");
    table.allowed[key] = {grant};
  }
  // Comes after the last key has been entered; the table is not touched again before it is
  // returned.
  table.seal();
  return table;
}

// The first argument, the hook that can add to the bridge's parts, stays empty. The second edits
// the application context and replaces its permission set. Tests that use the plain BridgeHarness
// keep the product's own set, which is what the refusal tests rely on.
struct OpenHarness : BridgeHarness {
  OpenHarness() : BridgeHarness({}, [](context::AppContext& c) { c.permission_set = open_everything(); }) {}
};

// The changes the fake window or web view has seen, after the loop has run
// what was posted before.
std::vector<pf::WindowChange> window_changes(BridgeHarness& h, const std::string& label = "main") {
  // The list is copied on the loop thread and returned by value, so the test can compare an
  // earlier copy with a later one while the fake goes on recording. The label must name an open
  // window, since the result of the lookup is dereferenced unchecked.
  return h.on_loop([&] { return h.fake->windows.at(h.app->window(label)->native).changes; });
}

// Looks at the newest change alone. The result is empty both when nothing was recorded and when
// the newest change is of another kind, even if a T stands earlier in the list, so callers assert
// on it before they read it.
template <class T>
std::optional<T> last(const std::vector<pf::WindowChange>& changes) {
  if (changes.empty()) return std::nullopt;
  if (const T* c = std::get_if<T>(&changes.back())) return *c;
  return std::nullopt;
}

// Hands out a reference into the fake's live state, not a copy. Call it inside an on_loop task, as
// the tests here do, so that reads and writes happen on the loop's thread; at() throws if the fake
// does not know the window.
pf::FakePlatform::FakeWindow& main_window(BridgeHarness& h) {
  return h.fake->windows.at(h.app->window("main")->native);
}

}  // namespace

// ---------------------------------------------------------------- allowed queries

// Shapes, key order and the conversion to physical pixels: the window at
// (200, 150) points with a 28-point title bar, 1200 x 800 of content, scale 2.
TEST(WindowQueries, AnswerInTheirShapesInPhysicalPixels) {
  // Both passes describe the same physical layout and share one table of expected answers. A
  // command that forgot to convert the axis could pass with y down but would fail with y up.
  for (const pf::YAxis axis : {pf::YAxis::Down, pf::YAxis::Up}) {
    SCOPED_TRACE(axis == pf::YAxis::Down ? "y down" : "y up");
    BridgeHarness h;
    h.on_loop([&] {
      auto& f = *h.fake;
      // Two screens side by side; the second starts 100 points lower. In y-up
      // coordinates the same layout has the origin at the primary's bottom.
      const double h0 = 900;
      // Mirrors a rectangle about the primary screen's height of 900 points, giving the distance
      // of its bottom edge from the primary's bottom. The outer frame at y 150 with height 828
      // becomes 900 - 150 - 828 = -78; the content at 178 with height 800 also becomes -78, since
      // the title bar sits at the top and the bottom edges coincide.
      auto flip = [&](pf::Rect r) {
        return axis == pf::YAxis::Down ? r : pf::Rect{r.x, h0 - r.y - r.height, r.width, r.height};
      };
      f.desktop_model = {
          axis,
          {pf::Screen{"Primary", flip({0, 0, 1440, 900}), flip({0, 25, 1440, 875}), 1.0},
           pf::Screen{std::nullopt, flip({1440, 100, 1280, 1024}), flip({1440, 100, 1280, 1000}), 2.0}}};
      auto& w = main_window(h);
      // A scale of 2 makes points and pixels differ, so an answer given in points by mistake
      // cannot match the expected one.
      w.scale = 2.0;
      w.frame.outer = flip({200, 150, 1200, 828});
      w.frame.content = flip({200, 178, 1200, 800});
      // A point has no height, so turning it over is plain 900 - 200 = 700. It lies on the second
      // screen, whose scale of 2 gives 1500.25 x 2 = 3000.5 and 200 x 2 = 400 in both passes.
      f.pointer =
          axis == pf::YAxis::Down ? pf::LogicalPosition{1500.25, 200} : pf::LogicalPosition{1500.25, 700};
      return 0;
    });
    struct Case {
      const char* command;
      const char* body;
      Answer answer;
    };
    // With a scale of 1 the numbers stay as they are in points. The work area's y is 25 in both
    // passes, although its y-up rectangle starts at 900 - 25 - 875 = 0, because answers measure
    // down from the top.
    const std::string primary =
        R"({"name":"Primary","size":{"width":1440,"height":900},"position":{"x":0,"y":0},)"
        R"("workArea":{"position":{"x":0,"y":25},"size":{"width":1440,"height":875}},"scaleFactor":1E0})";
    // Each monitor's position is its own points times its own scale.
    const std::string second =
        R"({"name":null,"size":{"width":2560,"height":2048},"position":{"x":2880,"y":200},)"
        R"("workArea":{"position":{"x":2880,"y":200},"size":{"width":2560,"height":2000}},"scaleFactor":2E0})";
    // Worked through at scale 2: the content origin (200, 178) answers (400, 356), and the outer
    // height 828 answers 1656. Points given to monitor_from_point are pixels. The second monitor
    // covers x 2880 to 5440 and y 200 to 2248, so (3000, 300) is on it. (2000, 50) falls in the
    // gap between 1440 and 2880 and answers null, which is not an error.
    for (const auto& c : std::vector<Case>{
             {"get_all_windows", "{}", ok(R"(["main"])")},
             {"scale_factor", "{}", ok("2E0")},
             {"inner_position", "{}", ok(R"({"x":400,"y":356})")},
             {"outer_position", "{}", ok(R"({"x":400,"y":300})")},
             {"inner_size", "{}", ok(R"({"width":2400,"height":1600})")},
             {"outer_size", "{}", ok(R"({"width":2400,"height":1656})")},
             {"title", "{}", ok(R"("Morvel")")},
             {"theme", "{}", ok(R"("light")")},
             {"current_monitor", "{}", ok(primary)},
             {"primary_monitor", "{}", ok(primary)},
             {"available_monitors", "{}", ok("[" + primary + "," + second + "]")},
             {"monitor_from_point", R"({"x":3000,"y":300})", ok(second)},
             {"monitor_from_point", R"({"x":1439.5,"y":0})", ok(primary)},
             {"monitor_from_point", R"({"x":2000,"y":50})", ok("null")},
             {"monitor_from_point", R"({"x":-1e9,"y":1e9})", ok("null")},
             // On the second screen: its scale.
             {"cursor_position", "{}", ok(R"({"x":3.0005E3,"y":4E2})")},
         }) {
      EXPECT_EQ(call(h, std::string("plugin:window|") + c.command, c.body), c.answer)
          << c.command << " " << c.body;
    }
    EXPECT_EQ(call(h, "plugin:webview|get_all_webviews"), ok(R"([{"window_label":"main","label":"main"}])"));
    EXPECT_EQ(call(h, "plugin:webview|webview_position"), ok(R"({"x":0,"y":0})"));
    EXPECT_EQ(call(h, "plugin:webview|webview_size"), ok(R"({"width":2400,"height":1600})"));
    // A web view in the lower right quarter of the content area.
    h.on_loop([&] {
      auto& v = h.fake->webviews.at(h.main_webview());
      // The same quarter is written in two ways: y 400 from the top, or y 0 from the bottom. With
      // y up the distance from the top is 800 - 0 - 400 = 400 points, so both answer y 800 in
      // pixels. The position is relative to the content area, not to the screen.
      v.bounds = axis == pf::YAxis::Down ? pf::Rect{600, 400, 600, 400} : pf::Rect{600, 0, 600, 400};
      return 0;
    });
    EXPECT_EQ(call(h, "plugin:webview|webview_position"), ok(R"({"x":1200,"y":800})"));
    EXPECT_EQ(call(h, "plugin:webview|webview_size"), ok(R"({"width":1200,"height":800})"));
  }
}

TEST(WindowQueries, FlagsAreTheWindowsState) {
  BridgeHarness h;
  // Runs parallel to the array of members below: the command at an index is checked against the
  // member at the same index. A new flag must be added to both at the same place, or a command is
  // compared with another flag's state.
  const char* flags[] = {"is_fullscreen", "is_minimized", "is_maximized",   "is_focused",
                         "is_decorated",  "is_resizable", "is_maximizable", "is_minimizable",
                         "is_closable",   "is_visible",   "is_enabled",     "is_always_on_top"};
  bool pf::WindowState::*fields[] = {
      &pf::WindowState::fullscreen,  &pf::WindowState::minimized,   &pf::WindowState::maximized,
      &pf::WindowState::focused,     &pf::WindowState::decorated,   &pf::WindowState::resizable,
      &pf::WindowState::maximizable, &pf::WindowState::minimizable, &pf::WindowState::closable,
      &pf::WindowState::visible,     &pf::WindowState::enabled,     &pf::WindowState::always_on_top};
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    // Both values are tried, so a command that gives a fixed answer fails one of the two rounds
    // whatever the window's default is.
    for (bool value : {true, false}) {
      h.on_loop([&] {
        // Writes the state straight into the fake, without a change command. The query alone is
        // under test, and no set_ command or permission for one is needed.
        main_window(h).state.*fields[i] = value;
        return 0;
      });
      EXPECT_EQ(call(h, std::string("plugin:window|") + flags[i]), ok(value ? "true" : "false")) << flags[i];
    }
  }
}

// "label": absent, null or "" is the caller's window; another text a window of
// that label; a label of no window fails before anything is touched.
TEST(WindowQueries, LabelRules) {
  BridgeHarness h;
  struct Case {
    const char* command;
    const char* body;
    Answer answer;
  };
  // The text names the command without its plugin prefix, "title" and not "plugin:window|title",
  // so the cases pass the bare name here beside the full one.
  const auto wrong_type = [](const char* command) {
    return error(std::string("invalid args `label` for command `") + command +
                 "`: invalid type: integer 5, expected a string");
  };
  // A missing window and a missing web view have different texts, and labels are compared with
  // case: "Main" is not "main". The monitor_from_point case has valid coordinates, so its failure
  // can come from the label alone. A label of the wrong type is an argument error and does not
  // fall back to the caller's window.
  for (const auto& c : std::vector<Case>{
           {"plugin:window|title", "{}", ok(R"("Morvel")")},
           {"plugin:window|title", R"({"label":null})", ok(R"("Morvel")")},
           {"plugin:window|title", R"({"label":""})", ok(R"("Morvel")")},
           {"plugin:window|title", R"({"label":"main"})", ok(R"("Morvel")")},
           {"plugin:window|inner_size", R"({"label":"other"})", error("window not found")},
           {"plugin:window|monitor_from_point", R"({"label":"other","x":0,"y":0})",
            error("window not found")},
           {"plugin:window|internal_toggle_maximize", R"({"label":"Main"})", error("window not found")},
           {"plugin:window|title", R"({"label":5})", wrong_type("title")},
           {"plugin:webview|webview_size", R"({"label":"other"})", error("webview not found")},
           {"plugin:webview|webview_position", R"({"label":""})", ok(R"({"x":0,"y":0})")},
           {"plugin:webview|webview_position", R"({"label":5})", wrong_type("webview_position")},
       }) {
    EXPECT_EQ(call(h, c.command, c.body), c.answer) << c.command << " " << c.body;
  }
  // The list includes internal_toggle_maximize, which would change a window if the unknown label
  // "Main" fell back to the caller's. An empty list shows that it did not.
  EXPECT_TRUE(window_changes(h).empty());
}

TEST(WindowQueries, ArgumentAndRuntimeFailures) {
  BridgeHarness h;
  // x is given and valid, so the error must name the key that is missing. The reason repeats the
  // command and the key after the common prefix.
  EXPECT_EQ(call(h, "plugin:window|monitor_from_point", R"({"x":1})"),
            error("invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
                  "required key y"));
  EXPECT_EQ(call(h, "plugin:window|monitor_from_point", R"({"x":"1","y":2})"),
            error("invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected a "
                  "number"));
  // Done after the argument cases, since it takes away the screens and the pointer for the rest of
  // the test.
  h.on_loop([&] {
    h.fake->desktop_unavailable = true;
    h.fake->pointer.reset();
    return 0;
  });
  for (const char* c : {"current_monitor", "primary_monitor", "available_monitors"})
    EXPECT_EQ(call(h, std::string("plugin:window|") + c), error("runtime error: failed to get monitor")) << c;
  // The arguments are good here, so the failure comes from the desktop. It is an error and not
  // null: null is kept for a desktop that is known but has no monitor at the point.
  EXPECT_EQ(call(h, "plugin:window|monitor_from_point", R"({"x":1,"y":2})"),
            error("runtime error: failed to get monitor"));
  EXPECT_EQ(call(h, "plugin:window|cursor_position"), error("runtime error: failed to get cursor position"));
}

TEST(WindowQueries, ThemeFollowsTheWindow) {
  BridgeHarness h;
  EXPECT_EQ(call(h, "plugin:window|theme"), ok(R"("light")"));
  h.on_loop([&] {
    // The theme changes on the platform's side, on the loop thread, with no command from the page.
    // Asking before and after shows that the answer follows the window and is not fixed when it is
    // created.
    h.fake->theme_becomes(h.app->window("main")->native, pf::Theme::Dark);
    return 0;
  });
  EXPECT_EQ(call(h, "plugin:window|theme"), ok(R"("dark")"));
}

TEST(WindowQueries, ToggleMaximizeOnlyWhenResizable) {
  BridgeHarness h;
  auto maximized = [&] { return call(h, "plugin:window|is_maximized"); };
  EXPECT_EQ(call(h, "plugin:window|internal_toggle_maximize"), ok("null"));
  EXPECT_EQ(maximized(), ok("true"));
  EXPECT_EQ(call(h, "plugin:window|internal_toggle_maximize"), ok("null"));
  EXPECT_EQ(maximized(), ok("false"));
  h.on_loop([&] {
    // The window is not maximized at this point, so if the next toggle ignored this flag the state
    // would turn to true and a third change would be recorded.
    main_window(h).state.resizable = false;
    return 0;
  });
  // A toggle on a window that cannot be resized still answers null: to the page it is a success
  // that does nothing, not an error.
  EXPECT_EQ(call(h, "plugin:window|internal_toggle_maximize"), ok("null"));
  EXPECT_EQ(maximized(), ok("false"));
  // Three toggles were answered but two changes recorded, so the third was dropped before it
  // reached the platform and was not merely without effect there.
  EXPECT_EQ(window_changes(h).size(), 2u);
  // The answer is "not found", not a refusal by the permission set, even under the product's own
  // set.
  EXPECT_EQ(call(h, "plugin:webview|internal_toggle_devtools"),
            error("Command internal_toggle_devtools not found"));
}

// ---------------------------------------------------------------- runtime texts

// A query that the loop does not take up in time is answered "failed to
// receive"; one that the loop drops unrun at once, without waiting that long.
TEST(WindowRuntime, AQueryTheLoopNeverAnswers) {
  BridgeHarness h;
  // Shortened so that the query gives up long before the 10 seconds the test allows for the
  // answer.
  h.app->main_thread().set_wait(std::chrono::milliseconds(200));
  // Holds the loop until the test has its answer. If an assertion ends the test early, destroying
  // this promise makes the future ready, so the waiting loop task is let go before the harness,
  // declared earlier, is torn down.
  std::promise<void> release;
  auto released = release.get_future().share();
  // Shared by the test and the responder, so the response object stays alive for whichever of them
  // finishes last.
  auto blocked = std::make_shared<morvel::test::WaitableResponse>();
  // The request is made on the loop's thread and the task then stays there. The query's own loop
  // task has to queue behind it and cannot start, so the answer the test receives must come from
  // the wait running out.
  ASSERT_TRUE(h.fake->post([&, released, blocked] {
    auto q = request_for(h, "plugin:window|inner_size");
    h.fake->delegate().scheme_request(h.main_webview(), std::move(q),
                                      std::make_unique<morvel::test::Responder>(blocked));
    released.wait();  // the loop is busy until the test lets it go
  }));
  auto answer = blocked->wait(std::chrono::seconds(10));
  ASSERT_TRUE(answer);
  EXPECT_EQ(body_of(*answer), R"("runtime error: failed to receive message from webview")");
  // Must come after the answer has been checked. Releasing the loop earlier would let the queued
  // query run and answer with a real size.
  release.set_value();
  EXPECT_EQ(call(h, "plugin:window|title"), ok(R"("Morvel")"))
      << "the late task did nothing and the loop goes on";
}

TEST(WindowRuntime, AQueryDroppedByAnEndingLoopIsAnsweredAtOnce) {
  BridgeHarness h;
  // Makes the timeout useless as an explanation: at 60 seconds it lies far beyond the 20 seconds
  // the test waits, so an answer that arrives can only come from the dropped task.
  h.app->main_thread().set_wait(std::chrono::seconds(60));
  auto blocked = std::make_shared<morvel::test::WaitableResponse>();
  ASSERT_TRUE(h.fake->post([&, blocked] {
    auto q = request_for(h, "plugin:window|title");
    h.fake->delegate().scheme_request(h.main_webview(), std::move(q),
                                      std::make_unique<morvel::test::Responder>(blocked));
    // Wait until the command's task is queued behind this one, then stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stops the loop from within the task ahead of the query's, so the query is still queued when
    // the loop ends and is discarded without running.
    h.fake->stop();
  }));
  const auto started = std::chrono::steady_clock::now();
  auto answer = blocked->wait(std::chrono::seconds(20));
  ASSERT_TRUE(answer);
  EXPECT_EQ(body_of(*answer), R"("runtime error: failed to receive message from webview")");
  // A dropped query and one that timed out give the same text, so the elapsed time is what tells
  // them apart. The measure includes the 300 milliseconds of sleep above and stays well below the
  // 60 second wait.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// A command that arrives while the application is ending.
TEST(WindowRuntime, ACommandWhileTheApplicationEnds) {
  BridgeHarness h;
  // Filled by the reply callback, which holds it by reference; the test waits on its future below,
  // so it outlives the call.
  std::promise<bridge::InvokeResponse> answered;
  h.on_loop([&] {
    h.app->request_exit();
    return 0;
  });
  // Waits for the loop's thread to end, so that the command below meets a closed loop and not one
  // that is still winding down. From here on on_loop has no thread to run on.
  h.loop.join();
  // Filled by hand and given straight to the bridge, since no loop is left to deliver a page's
  // request. The command, a local page address and the invoke key must all be good; otherwise the
  // bridge could refuse the call before it tries the loop.
  bridge::InvokeRequest request;
  request.command = "plugin:window|title";
  request.page_address = *util::parse_absolute_url("morvel://localhost/");
  request.body = json::object{};
  request.invoke_key = h.app->invoke_key();
  h.parts->bridge->dispatch(h.app->webview("main"), std::move(request),
                            [&](bridge::InvokeResponse r) { answered.set_value(std::move(r)); });
  auto r = answered.get_future().get();
  // Checked first, because std::get on the wrong alternative throws. Closed is told apart from a
  // failure to receive: here the task could not be posted at all.
  ASSERT_TRUE(std::holds_alternative<bridge::ErrorReply>(r));
  EXPECT_EQ(std::get<bridge::ErrorReply>(r).value,
            json::value("runtime error: the event loop has been closed"));
}

// ---------------------------------------------------------------- refused commands, opened

TEST(WindowActions, RefusedByTheProductsPermissionSet) {
  BridgeHarness h;
  // The value "x" is no valid size, yet set_size answers with the refusal and not with an argument
  // error, so permission is decided before arguments are decoded.
  for (const char* c : {"set_title", "close", "start_dragging", "set_size", "create"})
    EXPECT_EQ(call(h, std::string("plugin:window|") + c, R"({"value":"x"})"),
              error(std::string("Command plugin:window|") + c + " not allowed by ACL"));
  for (const char* c : {"app_hide", "set_app_theme", "default_window_icon", "remove_data_store"})
    EXPECT_EQ(call(h, std::string("plugin:app|") + c),
              error(std::string("Command plugin:app|") + c + " not allowed by ACL"));
  EXPECT_TRUE(window_changes(h).empty());
}

// Each action with a good value: null, and the change in the fake.
TEST(WindowActions, EachChangeReachesThePlatform) {
  OpenHarness h;
  h.on_loop([&] {
    // With a scale of 2, physical sizes must arrive halved while logical ones arrive unchanged,
    // which tells the two forms apart in the cases below.
    main_window(h).scale = 2;
    return 0;
  });
  struct Case {
    const char* command;
    const char* body;
    std::function<bool(const pf::WindowChange&)> seen;
  };
  using F = pf::WindowFlag;
  // Makes a predicate that wants one flag with one value. It captures both by value, because the
  // predicate is stored in the table and runs after this call has returned.
  auto flag = [](F f, bool on) {
    return [f, on](const pf::WindowChange& c) {
      auto* v = std::get_if<wc::SetFlag>(&c);
      return v && v->flag == f && v->on == on;
    };
  };
  // The cases run in this order against one window, and some depend on it: toggle_maximize expects
  // true because unmaximize ran before it, and the title set here is read back after the loop.
  // Keep the order when adding a case.
  const std::vector<Case> cases = {
      {"hide", "{}",
       [](auto& c) { return std::get_if<wc::SetVisible>(&c) && !std::get<wc::SetVisible>(c).visible; }},
      {"show", "{}",
       [](auto& c) { return std::get_if<wc::SetVisible>(&c) && std::get<wc::SetVisible>(c).visible; }},
      {"maximize", "{}",
       [](auto& c) { return std::get_if<wc::SetMaximized>(&c) && std::get<wc::SetMaximized>(c).maximized; }},
      {"unmaximize", "{}",
       [](auto& c) { return std::get_if<wc::SetMaximized>(&c) && !std::get<wc::SetMaximized>(c).maximized; }},
      {"toggle_maximize", "{}",
       [](auto& c) { return std::get_if<wc::SetMaximized>(&c) && std::get<wc::SetMaximized>(c).maximized; }},
      {"minimize", "{}",
       [](auto& c) { return std::get_if<wc::SetMinimized>(&c) && std::get<wc::SetMinimized>(c).minimized; }},
      {"unminimize", "{}",
       [](auto& c) { return std::get_if<wc::SetMinimized>(&c) && !std::get<wc::SetMinimized>(c).minimized; }},
      {"set_focus", "{}", [](auto& c) { return std::holds_alternative<wc::Focus>(c); }},
      {"start_dragging", "{}", [](auto& c) { return std::holds_alternative<wc::StartDrag>(c); }},
      {"start_resize_dragging", R"({"value":"NorthWest"})",
       [](auto& c) {
         return std::get_if<wc::StartResizeDrag>(&c) &&
                std::get<wc::StartResizeDrag>(c).edge == pf::ResizeEdge::NorthWest;
       }},
      {"request_user_attention", R"({"value":"Critical"})",
       [](auto& c) {
         return std::get_if<wc::RequestAttention>(&c) &&
                std::get<wc::RequestAttention>(c).kind == pf::AttentionKind::Critical;
       }},
      {"request_user_attention", R"({"value":null})",
       [](auto& c) {
         // Null is a valid value and reaches the platform as a request without a kind; the command
         // does not skip the call.
         return std::get_if<wc::RequestAttention>(&c) && !std::get<wc::RequestAttention>(c).kind;
       }},
      {"set_title", R"({"value":"Other"})",
       [](auto& c) { return std::get_if<wc::SetTitle>(&c) && std::get<wc::SetTitle>(c).title == "Other"; }},
      {"set_size", R"({"value":{"Logical":{"width":640.5,"height":480}}})",
       [](auto& c) {
         return std::get_if<wc::SetContentSize>(&c) &&
                std::get<wc::SetContentSize>(c).size == pf::LogicalSize{640.5, 480};
       }},
      {"set_size", R"({"value":{"Physical":{"width":640,"height":480}}})",
       [](auto& c) {
         // 640 x 480 pixels at scale 2 are 320 x 240 points. The platform takes sizes in points,
         // so the command converts before it passes them on.
         return std::get_if<wc::SetContentSize>(&c) &&
                std::get<wc::SetContentSize>(c).size == pf::LogicalSize{320, 240};
       }},
      {"set_min_size", R"({"value":{"Logical":{"width":300,"height":200}}})",
       [](auto& c) {
         return std::get_if<wc::SetMinSize>(&c) &&
                std::get<wc::SetMinSize>(c).size == pf::LogicalSize{300, 200};
       }},
      {"set_min_size", R"({"value":null})",
       [](auto& c) { return std::get_if<wc::SetMinSize>(&c) && !std::get<wc::SetMinSize>(c).size; }},
      {"set_max_size", R"({"value":{"Physical":{"width":3000,"height":2000}}})",
       [](auto& c) {
         return std::get_if<wc::SetMaxSize>(&c) &&
                std::get<wc::SetMaxSize>(c).size == pf::LogicalSize{1500, 1000};
       }},
      {"set_size_constraints", R"({"value":{"maxWidth":900,"maxHeight":null}})",
       [](auto& c) {
         // A side that is null arrives as 0 beside the side that was given, so {900, 0} bounds the
         // width alone. A limit with no sides at all is an empty size instead, as the set_min_size
         // case with null shows.
         return std::get_if<wc::SetMaxSize>(&c) &&
                std::get<wc::SetMaxSize>(c).size == pf::LogicalSize{900, 0};
       }},
      {"set_resizable", R"({"value":false})", flag(F::Resizable, false)},
      {"set_maximizable", R"({"value":false})", flag(F::Maximizable, false)},
      {"set_minimizable", R"({"value":false})", flag(F::Minimizable, false)},
      {"set_closable", R"({"value":false})", flag(F::Closable, false)},
      {"set_decorations", R"({"value":false})", flag(F::Decorations, false)},
      {"set_always_on_top", R"({"value":true})", flag(F::AlwaysOnTop, true)},
      {"set_always_on_bottom", R"({"value":true})", flag(F::AlwaysOnBottom, true)},
      {"set_visible_on_all_workspaces", R"({"value":true})", flag(F::VisibleOnAllWorkspaces, true)},
      {"set_content_protected", R"({"value":true})", flag(F::ContentProtected, true)},
      {"set_shadow", R"({"value":false})", flag(F::Shadow, false)},
      {"set_skip_taskbar", R"({"value":true})", flag(F::SkipTaskbar, true)},
      {"set_cursor_grab", R"({"value":true})", flag(F::CursorGrab, true)},
      {"set_cursor_visible", R"({"value":false})", flag(F::CursorVisible, false)},
      {"set_ignore_cursor_events", R"({"value":true})", flag(F::IgnoreCursorEvents, true)},
      {"set_focusable", R"({"value":false})", flag(F::Focusable, false)},
      {"set_enabled", R"({"value":false})", flag(F::Enabled, false)},
      {"set_fullscreen", R"({"value":true})",
       [](auto& c) {
         return std::get_if<wc::SetFullscreen>(&c) && std::get<wc::SetFullscreen>(c).fullscreen;
       }},
      {"set_simple_fullscreen", R"({"value":true})",
       [](auto& c) {
         return std::get_if<wc::SetSimpleFullscreen>(&c) && std::get<wc::SetSimpleFullscreen>(c).fullscreen;
       }},
      {"set_cursor_icon", R"({"value":"nwseResize"})",
       [](auto& c) {
         return std::get_if<wc::SetCursorIcon>(&c) &&
                std::get<wc::SetCursorIcon>(c).icon == pf::CursorIcon::NwseResize;
       }},
      {"set_theme", R"({"value":"dark"})",
       [](auto& c) {
         return std::get_if<wc::SetTheme>(&c) && std::get<wc::SetTheme>(c).theme == pf::Theme::Dark;
       }},
      {"set_theme", R"({})",
       [](auto& c) { return std::get_if<wc::SetTheme>(&c) && !std::get<wc::SetTheme>(c).theme; }},
      {"set_background_color", R"({"value":"#10203080"})",
       [](auto& c) {
         // Eight hex digits are red, green, blue and then alpha: 10, 20, 30 and 80 are 16, 32, 48
         // and 128.
         return std::get_if<wc::SetBackgroundColor>(&c) &&
                std::get<wc::SetBackgroundColor>(c).color == pf::Rgba{16, 32, 48, 128};
       }},
      {"set_background_color", R"({"value":[1,2,3]})",
       [](auto& c) {
         // Three components leave alpha out, and it then defaults to 255, fully opaque.
         return std::get_if<wc::SetBackgroundColor>(&c) &&
                std::get<wc::SetBackgroundColor>(c).color == pf::Rgba{1, 2, 3, 255};
       }},
      {"set_effects",
       R"({"value":{"effects":["sidebar","hudWindow"],"state":"active","radius":8,"color":"#fff"}})",
       [](auto& c) {
         // The materials must arrive in the order given. In the short colour form each digit is
         // doubled, so #fff is 255, 255, 255, again with alpha 255.
         auto* e = std::get_if<wc::SetEffects>(&c);
         return e && e->effects &&
                e->effects->materials ==
                    std::vector{pf::EffectMaterial::Sidebar, pf::EffectMaterial::HudWindow} &&
                e->effects->state == pf::EffectState::Active && e->effects->radius == 8.0 &&
                e->effects->color == pf::Rgba{255, 255, 255, 255};
       }},
      {"set_icon", R"({"value":{"Rgba":{"rgba":[1,2,3,4,5,6,7,8],"width":2,"height":1}}})",
       [](auto& c) {
         // Two pixels by one at four bytes a pixel need exactly 8 bytes; a different count is
         // refused, as the bad-value cases show with 3 bytes for one pixel.
         auto* i = std::get_if<wc::SetIcon>(&c);
         return i && i->icon && i->icon->width == 2 && i->icon->rgba.size() == 8;
       }},
      {"set_icon", R"({"value":{"Rgba":{"rgba":[255,0,128,255],"width":1,"height":1}}})",
       [](auto& c) {
         auto* i = std::get_if<wc::SetIcon>(&c);
         return i && i->icon && i->icon->rgba == std::vector<std::uint8_t>{255, 0, 128, 255};
       }},
      {"set_badge_count", R"({"value":7})",
       [](auto& c) {
         // A count above 0 is passed on as a number, while 0, in the next case, arrives as no
         // count at all.
         return std::get_if<wc::SetBadgeCount>(&c) && std::get<wc::SetBadgeCount>(c).count == 7u;
       }},
      {"set_badge_count", R"({"value":0})",
       [](auto& c) { return std::get_if<wc::SetBadgeCount>(&c) && !std::get<wc::SetBadgeCount>(c).count; }},
      {"set_badge_label", R"({"value":"new"})",
       [](auto& c) {
         return std::get_if<wc::SetBadgeLabel>(&c) && std::get<wc::SetBadgeLabel>(c).label == "new";
       }},
      {"set_progress_bar", R"({"value":{"status":"paused","progress":40}})",
       [](auto& c) {
         auto* p = std::get_if<wc::SetProgress>(&c);
         return p && p->state.status == pf::ProgressStatus::Paused && p->state.progress == 40u;
       }},
      {"set_progress_bar", R"({"value":{"progress":100}})",
       [](auto& c) {
         // A status that was left out stays empty and is not replaced by "normal", so the platform
         // can tell it from one the page chose. 100 is the highest progress accepted; 101 is
         // refused.
         auto* p = std::get_if<wc::SetProgress>(&c);
         return p && !p->state.status && p->state.progress == 100u;
       }},
      {"set_title_bar_style", R"({"value":"overlay"})",
       [](auto& c) {
         return std::get_if<wc::SetTitleBarStyle>(&c) &&
                std::get<wc::SetTitleBarStyle>(c).style == pf::TitleBarStyle::Overlay;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const auto before = window_changes(h).size();
    EXPECT_EQ(call(h, std::string("plugin:window|") + c.command, c.body), ok("null"));
    const auto after = window_changes(h);
    // Fatal on purpose: without a new change, back() would show the previous case's change, or be
    // undefined on an empty list. It asks for more and not for exactly one more, so a command may
    // make several changes; the last is the one examined.
    ASSERT_GT(after.size(), before);
    EXPECT_TRUE(c.seen(after.back()));
  }
  EXPECT_EQ(call(h, "plugin:window|title"), ok(R"("Other")")) << "the fake applied the title";
  EXPECT_EQ(call(h, "plugin:window|set_overlay_icon", R"({"value":1})"),
            error("Command set_overlay_icon not found"));

  // A window that reports a scale of 0 takes physical values as points.
  h.on_loop([&] {
    main_window(h).scale = 0;
    return 0;
  });
  EXPECT_EQ(call(h, "plugin:window|set_size", R"({"value":{"Physical":{"width":640,"height":480}}})"),
            ok("null"));
  // The same call gave 320 x 240 at scale 2. Here the size must come through as 640 x 480, which
  // also shows that nothing was divided by 0.
  const auto size = last<wc::SetContentSize>(window_changes(h));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->size, (pf::LogicalSize{640, 480}));
}

// Positions: the outer frame's origin in the backend's coordinates.
TEST(WindowActions, PositionsCentringAndThePointerConvertToTheBackendsCoordinates) {
  for (const pf::YAxis axis : {pf::YAxis::Down, pf::YAxis::Up}) {
    SCOPED_TRACE(axis == pf::YAxis::Down ? "y down" : "y up");
    OpenHarness h;
    const bool up = axis == pf::YAxis::Up;
    h.on_loop([&] {
      // The top 40 points are outside the work area. With y down the area therefore starts at 40;
      // with y up it starts at 0 and simply ends 40 points short of the screen's 800.
      h.fake->desktop_model = {axis,
                               {pf::Screen{"S", {0, 0, 1000, 800}, {0, up ? 0.0 : 40.0, 1000, 760}, 2.0}}};
      auto& w = main_window(h);
      w.scale = 2;
      w.frame.outer = {0, 0, 400, 300};
      w.frame.content = {0, up ? 0.0 : 20.0, 400, 280};
      return 0;
    });
    EXPECT_EQ(call(h, "plugin:window|set_position", R"({"value":{"Physical":{"x":100,"y":60}}})"),
              ok("null"));
    auto origin = last<wc::SetOrigin>(window_changes(h));
    ASSERT_TRUE(origin);
    // (100, 60) in pixels is (50, 30) in points. With y up the origin is the frame's bottom edge:
    // 800 - 30 - 300 = 470.
    EXPECT_EQ(origin->origin, (pf::LogicalPosition{50, up ? 800.0 - 30 - 300 : 30.0}));
    EXPECT_EQ(call(h, "plugin:window|outer_position"), ok(R"({"x":100,"y":60})"));
    // A position may be negative and fractional in points, unlike a size. Reading it back at scale
    // 2 gives -20 and 11, so setting and asking use inverse conversions on both axes.
    EXPECT_EQ(call(h, "plugin:window|set_position", R"({"value":{"Logical":{"x":-10,"y":5.5}}})"),
              ok("null"));
    EXPECT_EQ(call(h, "plugin:window|outer_position"), ok(R"({"x":-20,"y":11})"));

    // Centred in the work area (the whole screen less 40 points at the top).
    EXPECT_EQ(call(h, "plugin:window|center"), ok("null"));
    origin = last<wc::SetOrigin>(window_changes(h));
    ASSERT_TRUE(origin);
    // x is (1000 - 400) / 2 = 300. With y down it is 40 + (760 - 300) / 2 = 270; with y up the
    // work area starts at 0, so it is 230. Centring in the whole screen would give 250 on both
    // axes.
    EXPECT_EQ(origin->origin, (pf::LogicalPosition{300, up ? 230.0 : 270.0}));

    // The pointer goes to a point of the content area, given top-down.
    EXPECT_EQ(call(h, "plugin:window|set_cursor_position", R"({"value":{"Physical":{"x":10,"y":20}}})"),
              ok("null"));
    const auto app_changes = h.on_loop([&] { return h.fake->app_changes; });
    // Moving the pointer is recorded as a change of the application, not of the window, so it
    // appears in this list and not in window_changes.
    ASSERT_EQ(app_changes.size(), 1u);
    const auto* pointer = std::get_if<ac::SetPointerPosition>(&app_changes[0]);
    ASSERT_TRUE(pointer);
    const auto content = h.on_loop([&] { return main_window(h).frame.content; });
    // The expected pointer position is measured from the top of the screen even when the backend's
    // y axis points up, so the content's bottom edge is turned into its top here. The pixels (10,
    // 20) add 5 and 10 points to that corner.
    const double content_top = up ? 800 - content.y - content.height : content.y;
    EXPECT_EQ(pointer->position, (pf::LogicalPosition{content.x + 5, content_top + 10}));
  }
}

// Bad values: the invalid-argument text, and no change.
TEST(WindowActions, BadValuesAreRefusedAndChangeNothing) {
  OpenHarness h;
  struct Case {
    const char* command;
    const char* body;
    std::string text;
  };
  // Puts together the common frame of an argument error from the bare command name, the key and
  // the reason. Errors found after decoding, such as an unknown resource id or too few pixel
  // bytes, lack this frame, so those cases write their text out whole.
  auto invalid = [](const char* command, const char* key, const std::string& reason) {
    return "invalid args `" + std::string(key) + "` for command `" + command + "`: " + reason;
  };
  // Physical sizes must be whole and not negative, physical positions whole but of either sign,
  // and logical values finite. 1e999 is too large for a double, so it stands for a number that is
  // not finite. Names are matched with case: "critical" and "Dark" are unknown variants. An object
  // must not hold both Physical and Logical, and unknown fields are errors, not ignored.
  const std::vector<Case> cases = {
      {"set_title", "{}", invalid("set_title", "value", "command set_title missing required key value")},
      {"set_title", R"({"value":1})",
       invalid("set_title", "value", "invalid type: integer 1, expected a string")},
      {"set_resizable", R"({"value":"yes"})",
       invalid("set_resizable", "value", R"(invalid type: string "yes", expected a boolean)")},
      {"set_size", R"({"value":{"Device":{"width":1,"height":1}}})",
       invalid("set_size", "value", "unknown variant `Device`, expected `Physical` or `Logical`")},
      {"set_size", R"({"value":{"Physical":{"width":-1,"height":1}}})",
       invalid("set_size", "value", "invalid value: integer `-1`, expected u32")},
      {"set_size", R"({"value":{"Logical":{"width":10}}})",
       invalid("set_size", "value", "missing field `height`")},
      {"set_size", R"({"value":{"Logical":{"width":-10,"height":1}}})",
       invalid("set_size", "value", "invalid value: a size cannot be negative")},
      {"set_size", R"({"value":{"Logical":{"width":10,"height":-1}}})",
       invalid("set_size", "value", "invalid value: a size cannot be negative")},
      {"set_size", R"({"value":{"Logical":{"width":10,"height":1e999}}})",
       invalid("set_size", "value", "invalid value: `height` must be a finite number")},
      {"set_position", R"({"value":{"Logical":{"x":1e999,"y":0}}})",
       invalid("set_position", "value", "invalid value: `x` must be a finite number")},
      {"set_size", R"({"value":[1,2]})",
       invalid(
           "set_size", "value",
           R"(invalid type: sequence, expected a size ({"Physical": {"width", "height"}} or {"Logical": {...}}))")},
      {"set_position", R"({"value":{"Physical":{"x":1.5,"y":1}}})",
       invalid("set_position", "value", "invalid type: floating point 1.5E0, expected i32")},
      {"set_position", R"({"value":{"Physical":{"x":1,"y":1},"Logical":{"x":1,"y":1}}})",
       invalid(
           "set_position", "value",
           R"(expected exactly one of `Physical` or `Logical` in a position ({"Physical": {"x", "y"}} or {"Logical": {...}}))")},
      {"start_resize_dragging", R"({"value":"Up"})",
       invalid("start_resize_dragging", "value",
               "unknown variant `Up`, expected one of `East`, `North`, `NorthEast`, `NorthWest`, `South`, "
               "`SouthEast`, "
               "`SouthWest`, `West`")},
      {"request_user_attention", R"({"value":"critical"})",
       invalid("request_user_attention", "value",
               "unknown variant `critical`, expected `Critical` or `Informational`")},
      {"set_progress_bar", R"({"value":{"status":"done"}})",
       invalid(
           "set_progress_bar", "value",
           "unknown variant `done`, expected one of `none`, `normal`, `indeterminate`, `paused`, `error`")},
      {"set_progress_bar", R"({"value":{"progress":101}})",
       invalid("set_progress_bar", "value",
               "invalid value: integer `101`, expected a progress from 0 to 100")},
      {"set_progress_bar", R"({"value":{"state":"normal"}})",
       invalid("set_progress_bar", "value", "unknown field `state`, expected one of `status`, `progress`")},
      {"set_cursor_icon", R"({"value":"pointer"})",
       invalid("set_cursor_icon", "value",
               "unknown variant `pointer`, expected one of `default`, `crosshair`, `hand`, `arrow`, `move`, "
               "`text`, `wait`, "
               "`help`, `progress`, `notAllowed`, `contextMenu`, `cell`, `verticalText`, `alias`, `copy`, "
               "`noDrop`, `grab`, "
               "`grabbing`, `allScroll`, `zoomIn`, `zoomOut`, `eResize`, `nResize`, `neResize`, `nwResize`, "
               "`sResize`, "
               "`seResize`, `swResize`, `wResize`, `ewResize`, `nsResize`, `neswResize`, `nwseResize`, "
               "`colResize`, "
               "`rowResize`")},
      {"set_theme", R"({"value":"Dark"})",
       invalid("set_theme", "value", "unknown variant `Dark`, expected `light` or `dark`")},
      {"set_background_color", R"({"value":"#12345"})",
       invalid(
           "set_background_color", "value",
           "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff")},
      {"set_effects", R"({"value":{"effects":["mica"]}})",
       invalid("set_effects", "value",
               "unknown variant `mica`, expected one of `appearanceBased`, `light`, `dark`, `mediumLight`, "
               "`ultraDark`, "
               "`titlebar`, `selection`, `menu`, `popover`, `sidebar`, `headerView`, `sheet`, "
               "`windowBackground`, "
               "`hudWindow`, `fullScreenUI`, `tooltip`, `contentBackground`, `underWindowBackground`, "
               "`underPageBackground`")},
      {"set_effects", R"({"value":{"state":"active"}})",
       invalid("set_effects", "value", "missing field `effects`")},
      {"set_icon", R"({"value":"/tmp/icon.png"})",
       invalid("set_icon", "value", "expected RGBA image data, found a file path")},
      {"set_icon", R"({"value":[137,80,78,71]})",
       invalid("set_icon", "value", "expected RGBA image data, found raw bytes")},
      {"set_icon", R"({"value":{"rgba":[]}})",
       invalid("set_icon", "value", "data did not match any variant of untagged enum JsImage")},
      {"set_icon", R"({"value":12345})", "The resource id 12345 is invalid."},
      {"set_icon", R"({"value":{"Rgba":{"rgba":[1,2,3],"width":1,"height":1}}})",
       "invalid image: 1x1 pixels need 4 bytes of RGBA data, but 3 were given"},
      {"set_badge_count", R"({"value":-1})",
       invalid("set_badge_count", "value", "invalid value: integer `-1`, expected u64")},
      {"set_title_bar_style", R"({"value":"hidden"})",
       invalid("set_title_bar_style", "value",
               "unknown variant `hidden`, expected one of `visible`, `transparent`, `overlay`")},
      {"set_size_constraints", R"({"value":{"minWidth":-5}})",
       invalid("set_size_constraints", "value",
               "invalid value: `minWidth` must be a finite number of at least 0")},
      {"set_size_constraints", R"({"value":{"min_width":5}})",
       invalid(
           "set_size_constraints", "value",
           "unknown field `min_width`, expected one of `minWidth`, `minHeight`, `maxWidth`, `maxHeight`")},
      {"create", R"({"options":{"colour":"red"}})",
       ""},  // the window record's unknown-field text, checked below
      {"set_title", R"({"label":"other","value":"x"})", "window not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const Answer a = call(h, std::string("plugin:window|") + c.command, c.body);
    EXPECT_FALSE(a.ok);
    // An empty text marks a case whose full message is not compared; here it must merely fail, and
    // the start of the message is checked after the loop.
    if (!c.text.empty()) {
      EXPECT_EQ(a, error(c.text));
    }
  }
  // Searches for the beginning of the message, so the list of known fields that follows can grow
  // without a change to this test.
  EXPECT_NE(
      call(h, "plugin:window|create", R"({"options":{"colour":"red"}})")
          .body.find("invalid args `options` for command `create`: unknown field `colour`, expected one of"),
      std::string::npos);
  // Checked once after all the cases: since nothing was recorded, no bad value was partly applied
  // before its error was found. The window count shows the same for create.
  EXPECT_TRUE(window_changes(h).empty());
  EXPECT_EQ(h.app->windows().size(), 1u);
}

TEST(WindowActions, UnsupportedChangesNameTheCommandAndThePlatformAndChangeNothing) {
  OpenHarness h;
  h.on_loop([&] {
    // Returning false makes the fake report a change as unsupported. Shadow is one value of the
    // general flag change, so the predicate looks inside SetFlag; refusing the whole type would
    // also refuse set_resizable, which must still work.
    h.fake->window_support = [](const pf::WindowChange& c) {
      auto* f = std::get_if<wc::SetFlag>(&c);
      return !std::holds_alternative<wc::SetBadgeCount>(c) && !(f && f->flag == pf::WindowFlag::Shadow) &&
             !std::holds_alternative<wc::SetMaximized>(c);
    };
    h.fake->webview_support = [](const pf::WebviewChange& c) {
      return !std::holds_alternative<vc::Print>(c);
    };
    h.fake->app_support = [](const pf::AppChange& c) {
      return !std::holds_alternative<ac::SetDockVisible>(c);
    };
    h.fake->identified_data_stores = false;
    return 0;
  });
  EXPECT_EQ(call(h, "plugin:window|set_badge_count", R"({"value":3})"),
            error("set_badge_count is not supported on Fake"));
  EXPECT_EQ(call(h, "plugin:window|set_shadow", R"({"value":false})"),
            error("set_shadow is not supported on Fake"));
  EXPECT_EQ(call(h, "plugin:window|set_resizable", R"({"value":false})"), ok("null"))
      << "another flag is supported";
  // The platform refuses the maximize change, but the error names the command the page called, not
  // the change behind it.
  EXPECT_EQ(call(h, "plugin:window|internal_toggle_maximize"),
            error("internal_toggle_maximize is not supported on Fake"));
  EXPECT_EQ(call(h, "plugin:webview|print"), error("print is not supported on Fake"));
  EXPECT_EQ(call(h, "plugin:app|set_dock_visibility", R"({"visible":false})"),
            error("set_dock_visibility is not supported on Fake"));
  EXPECT_EQ(call(h, "plugin:app|fetch_data_store_identifiers"),
            error("fetch_data_store_identifiers is not supported on Fake"));
  // The one change is set_resizable's, the single supported call above. The refused ones left no
  // record.
  EXPECT_EQ(window_changes(h).size(), 1u);
  EXPECT_TRUE(h.on_loop([&] { return h.fake->app_changes; }).empty());
}

// Where the desktop keeps positions from programs (Wayland), the position and
// pointer queries say so, like the changes it cannot carry out.
TEST(WindowQueries, PositionsAreNotSupportedWhereTheDesktopKeepsThem) {
  OpenHarness h;
  h.on_loop([&] {
    h.fake->positions_known = false;
    return 0;
  });
  for (const char* command : {"inner_position", "outer_position", "cursor_position"})
    EXPECT_EQ(call(h, std::string("plugin:window|") + command),
              error(std::string(command) + " is not supported on Fake"))
        << command;
  // A size needs no knowledge of where the window is, so it is answered as usual. The harness
  // window has a scale of 1 by default, so pixels equal points here.
  EXPECT_EQ(call(h, "plugin:window|inner_size"), ok(R"({"width":1200,"height":800})")) << "sizes are known";
}

TEST(WindowActions, CreateCloseAndDestroyKeepTheTables) {
  OpenHarness h;
  EXPECT_EQ(call(h, "plugin:window|create",
                 R"({"options":{"label":"second","title":"Second","width":300,"height":200}})"),
            ok("null"));
  // Labels are unique among windows. The second create fails on the label, and the first window
  // keeps its title and size, which the queries below read.
  EXPECT_EQ(call(h, "plugin:window|create", R"({"options":{"label":"second"}})"),
            error("a window labelled `second` exists"));
  // This webview command makes a whole window of the same label, so "third" shows up among the
  // windows as well.
  EXPECT_EQ(call(h, "plugin:webview|create_webview_window", R"({"options":{"label":"third"}})"), ok("null"));
  auto labels = call(h, "plugin:window|get_all_windows");
  EXPECT_EQ(labels, ok(R"(["main","second","third"])"));
  EXPECT_EQ(call(h, "plugin:window|title", R"({"label":"second"})"), ok(R"("Second")"));
  EXPECT_EQ(call(h, "plugin:window|inner_size", R"({"label":"second"})"),
            ok(R"({"width":300,"height":200})"));
  // No title was given for this window, so it has the default, which differs from the main
  // window's own "Morvel".
  EXPECT_EQ(call(h, "plugin:window|title", R"({"label":"third"})"), ok(R"("Morvel Shell")"));

  EXPECT_EQ(call(h, "plugin:window|destroy", R"({"label":"third"})"), ok("null"));
  EXPECT_EQ(call(h, "plugin:window|close", R"({"label":"second"})"), ok("null"));
  // Without this the two lists below could still contain windows that are on their way out.
  h.settle();  // closing and destroying end in later loop turns than the replies
  EXPECT_EQ(call(h, "plugin:window|get_all_windows"), ok(R"(["main"])"));
  EXPECT_EQ(call(h, "plugin:webview|get_all_webviews"), ok(R"([{"window_label":"main","label":"main"}])"));
}

// ---------------------------------------------------------------- web views

TEST(WebviewActions, EachChangeReachesThePlatform) {
  OpenHarness h;
  auto changes = [&] { return h.on_loop([&] { return h.fake->webviews.at(h.main_webview()).changes; }); };
  struct Case {
    const char* command;
    const char* body;
    std::function<bool(const pf::WebviewChange&)> seen;
  };
  // Run in order on one web view. The size is set before the position, and the position case
  // expects the 300 x 200 set just before it; swapping the two would break both expectations.
  const std::vector<Case> cases = {
      {"webview_hide", "{}",
       [](auto& c) { return std::get_if<vc::SetVisible>(&c) && !std::get<vc::SetVisible>(c).visible; }},
      {"webview_show", "{}",
       [](auto& c) { return std::get_if<vc::SetVisible>(&c) && std::get<vc::SetVisible>(c).visible; }},
      {"set_webview_focus", "{}", [](auto& c) { return std::holds_alternative<vc::Focus>(c); }},
      {"set_webview_zoom", R"({"value":1.5})",
       [](auto& c) { return std::get_if<vc::SetZoom>(&c) && std::get<vc::SetZoom>(c).factor == 1.5; }},
      {"set_webview_background_color", R"({"value":{"red":1,"green":2,"blue":3}})",
       [](auto& c) {
         // The object form without an alpha gives 255, as the three-component list does for
         // windows.
         return std::get_if<vc::SetBackgroundColor>(&c) &&
                std::get<vc::SetBackgroundColor>(c).color == pf::Rgba{1, 2, 3, 255};
       }},
      {"set_webview_auto_resize", R"({"value":true})",
       [](auto& c) { return std::get_if<vc::SetAutoResize>(&c) && std::get<vc::SetAutoResize>(c).on; }},
      {"clear_all_browsing_data", "{}",
       [](auto& c) { return std::holds_alternative<vc::ClearBrowsingData>(c); }},
      {"print", "{}", [](auto& c) { return std::holds_alternative<vc::Print>(c); }},
      {"set_webview_size", R"({"value":{"Logical":{"width":300,"height":200}}})",
       [](auto& c) {
         return std::get_if<vc::SetBounds>(&c) &&
                std::get<vc::SetBounds>(c).bounds == pf::Rect{0, 0, 300, 200};
       }},
      {"set_webview_position", R"({"value":{"Logical":{"x":10,"y":20}}})",
       [](auto& c) {
         // The platform takes a web view's bounds as one rectangle, so a command that moves it
         // must send the present size along. Sending a size of 0 here would make the view vanish.
         return std::get_if<vc::SetBounds>(&c) &&
                std::get<vc::SetBounds>(c).bounds == pf::Rect{10, 20, 300, 200};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    EXPECT_EQ(call(h, std::string("plugin:webview|") + c.command, c.body), ok("null"));
    const auto seen = changes();
    // Guards back() against an empty list. A list that merely failed to grow is caught by the
    // predicate, because neighbouring cases expect different changes.
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(c.seen(seen.back()));
  }
  EXPECT_EQ(call(h, "plugin:webview|webview_position"), ok(R"({"x":10,"y":20})"));
  EXPECT_EQ(call(h, "plugin:webview|webview_size"), ok(R"({"width":300,"height":200})"));
  // A zoom factor multiplies the page's size, so 0 is refused along with negative values; the
  // command fails before the platform is asked.
  EXPECT_EQ(call(h, "plugin:webview|set_webview_zoom", R"({"value":0})"),
            error("invalid args `value` for command `set_webview_zoom`: invalid value: a zoom factor must be "
                  "a finite number above 0"));
  EXPECT_EQ(call(h, "plugin:webview|print", R"({"label":"nope"})"), error("webview not found"));
  EXPECT_EQ(call(h, "plugin:webview|reparent", R"({"window":"nope"})"), error("window not found"));
  EXPECT_EQ(
      call(h, "plugin:webview|reparent", "{}"),
      error("invalid args `window` for command `reparent`: command reparent missing required key window"));
}

TEST(WebviewActions, CreateMoveAndCloseWebviews) {
  OpenHarness h;
  EXPECT_EQ(call(h, "plugin:window|create", R"({"options":{"label":"second"}})"), ok("null"));
  EXPECT_EQ(
      call(h, "plugin:webview|create_webview",
           R"({"windowLabel":"main","options":{"label":"side","x":10,"y":20,"width":100,"height":50}})"),
      ok("null"));
  // The window is named by its own key here, windowLabel, while the label inside the options is
  // the new web view's. An unknown window fails and the web view is not made.
  EXPECT_EQ(call(h, "plugin:webview|create_webview", R"({"windowLabel":"nope","options":{"label":"x"}})"),
            error("window not found"));
  EXPECT_EQ(call(h, "plugin:webview|webview_position", R"({"label":"side"})"), ok(R"({"x":10,"y":20})"));
  EXPECT_EQ(call(h, "plugin:webview|webview_size", R"({"label":"side"})"),
            ok(R"({"width":100,"height":50})"));

  EXPECT_EQ(call(h, "plugin:webview|reparent", R"({"label":"side","window":"second"})"), ok("null"));
  // After the move "side" is listed under its new window with its own label unchanged, and
  // "second" has two web views.
  EXPECT_EQ(call(h, "plugin:webview|get_all_webviews"),
            ok(R"([{"window_label":"main","label":"main"},{"window_label":"second","label":"second"},)"
               R"({"window_label":"second","label":"side"}])"));
  // Taken while the web view is still open: once it is closed its label finds nothing, and the
  // checks on the fake need the native id.
  const auto native = h.app->webview("side")->native;
  // The list above is the application's own record; this reads the fake's. Both must agree that
  // the web view moved, or later calls would act on the wrong window.
  EXPECT_EQ(h.on_loop([&] { return h.fake->webviews.at(native).window; }), h.app->window("second")->native);

  EXPECT_EQ(call(h, "plugin:webview|webview_close", R"({"label":"side"})"), ok("null"));
  // The fake keeps a closed web view's entry and marks it, so the lookup by native id still works
  // after the label has gone.
  EXPECT_TRUE(h.on_loop([&] { return h.fake->webviews.at(native).closed; }));
  EXPECT_EQ(call(h, "plugin:webview|webview_size", R"({"label":"side"})"), error("webview not found"));
}

// The labels the bootstrap's metadata script gives the pages of a web view:
// currentWindow's and currentWebview's, as the web view was created with them.
std::pair<std::string, std::string> metadata_labels(BridgeHarness& h, const std::string& webview) {
  // Each group captures the label with its quotes, so that it can be parsed as a JSON string
  // below. The pattern expects currentWindow directly before currentWebview, and a label
  // containing a quote mark would not match. Being static, the expression is compiled once.
  static const std::regex kLabels(
      R"(currentWindow: \{ label: ("[^"]*") \},\s*currentWebview: \{ label: ("[^"]*") \})");
  const auto native = h.app->webview(webview)->native;
  // Reads the scripts the web view was created with, not what a page has run, and copies them on
  // the loop thread. The copy also keeps the text alive that the match results point into.
  const auto scripts = h.on_loop([&] { return h.fake->webviews.at(native).options.user_scripts; });
  for (const auto& script : scripts) {
    std::smatch m;
    if (std::regex_search(script.source, m, kLabels))
      return {std::string(json::parse(m[1].str()).as_string()),
              std::string(json::parse(m[2].str()).as_string())};
  }
  // Reports the failure without a fatal assertion, which a function returning a value cannot use.
  // The empty pair returned next equals none of the expected labels, so the caller's comparison
  // fails too.
  ADD_FAILURE() << "no metadata script in " << webview << "'s bootstrap";
  return {};
}

TEST(WebviewActions, EachWebviewsMetadataNamesItsWindowAndItself) {
  OpenHarness h;
  // Fatal, because metadata_labels dereferences the web view it looks up: if one of these had not
  // been created, there would be nothing to dereference.
  ASSERT_EQ(call(h, "plugin:window|create", R"({"options":{"label":"second"}})"), ok("null"));
  ASSERT_EQ(call(h, "plugin:webview|create_webview_window", R"({"options":{"label":"third"}})"), ok("null"));
  ASSERT_EQ(
      call(h, "plugin:webview|create_webview", R"({"windowLabel":"second","options":{"label":"side"}})"),
      ok("null"));
  // Together the four cover a window's first web view, made by either command, and one added
  // later, both to the caller's window and to another. In the last two the window's label and the
  // web view's differ.
  ASSERT_EQ(call(h, "plugin:webview|create_webview", R"({"windowLabel":"main","options":{"label":"inner"}})"),
            ok("null"));
  using Labels = std::pair<std::string, std::string>;
  EXPECT_EQ(metadata_labels(h, "main"), (Labels{"main", "main"}));
  EXPECT_EQ(metadata_labels(h, "second"), (Labels{"second", "second"}));
  EXPECT_EQ(metadata_labels(h, "third"), (Labels{"third", "third"}));
  EXPECT_EQ(metadata_labels(h, "side"), (Labels{"second", "side"})) << "added to another window";
  EXPECT_EQ(metadata_labels(h, "inner"), (Labels{"main", "inner"})) << "added to the main window";
}

// ---------------------------------------------------------------- app

TEST(AppActions, RefusedAppCommandsWhenOpened) {
  OpenHarness h;
  EXPECT_EQ(call(h, "plugin:app|app_hide"), ok("null"));
  EXPECT_EQ(call(h, "plugin:app|app_show"), ok("null"));
  EXPECT_EQ(call(h, "plugin:app|set_app_theme", R"({"theme":"dark"})"), ok("null"));
  // A null theme is passed on as no theme, undoing the choice made by the call before it.
  EXPECT_EQ(call(h, "plugin:app|set_app_theme", R"({"theme":null})"), ok("null"));
  EXPECT_EQ(call(h, "plugin:app|set_dock_visibility", R"({"visible":false})"), ok("null"));
  EXPECT_EQ(call(h, "plugin:app|set_dock_visibility", "{}"),
            error("invalid args `visible` for command `set_dock_visibility`: command set_dock_visibility "
                  "missing required key visible"));
  EXPECT_EQ(call(h, "plugin:app|set_app_theme", R"({"theme":"blue"})"),
            error("invalid args `theme` for command `set_app_theme`: unknown variant `blue`, expected "
                  "`light` or `dark`"));
  const auto changes = h.on_loop([&] { return h.fake->app_changes; });
  // Seven calls were made, but the two with bad arguments must leave no record, so five remain.
  // The assertion is fatal because the lines below index the list, which follows the order of the
  // calls.
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_FALSE(std::get<ac::SetVisible>(changes[0]).visible);
  EXPECT_TRUE(std::get<ac::SetVisible>(changes[1]).visible);
  EXPECT_EQ(std::get<ac::SetTheme>(changes[2]).theme, pf::Theme::Dark);
  EXPECT_FALSE(std::get<ac::SetTheme>(changes[3]).theme);
  EXPECT_FALSE(std::get<ac::SetDockVisible>(changes[4]).visible);

  // The default window icon becomes an image of the caller's table.
  auto rid = call(h, "plugin:app|default_window_icon");
  ASSERT_TRUE(rid.ok);
  // The answer's body is the resource id as a JSON number. Looking it up in the main web view's
  // own table, by type, shows that the image belongs to the caller, and the same id then serves as
  // the value of set_icon.
  auto image = h.app->webview("main")->resources.lookup<shell::Image>(
      static_cast<shell::ResourceId>(json::parse(rid.body).to_number<std::uint64_t>()));
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE((*image)->pixels().ok());
  // ...and can be the window's icon.
  EXPECT_EQ(call(h, "plugin:window|set_icon", R"({"value":)" + rid.body + "}"), ok("null"));
  auto icon = last<wc::SetIcon>(window_changes(h));
  ASSERT_TRUE(icon && icon->icon);
  EXPECT_EQ(icon->icon->width, (*image)->width());

  // Data stores.
  h.on_loop([&] {
    // A shorter list fills the rest of the 16 bytes with zeros, so the answers below show 1, 2, 3
    // followed by thirteen zeros.
    h.fake->data_stores = {pf::DataStoreId{1, 2, 3}, pf::DataStoreId{9}};
    return 0;
  });
  EXPECT_EQ(call(h, "plugin:app|fetch_data_store_identifiers"),
            ok("[[1,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0],[9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]]"));
  EXPECT_EQ(call(h, "plugin:app|remove_data_store", R"({"uuid":[9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"),
            ok("null"));
  // The same identifier a second time: the store has gone, so the platform's own text comes back.
  // This also proves that the first call removed it.
  EXPECT_EQ(call(h, "plugin:app|remove_data_store", R"({"uuid":[9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"),
            error("the fake platform has no data store with that identifier"));
  // The length is checked when the argument is decoded, so a short list is refused and not filled
  // up with zeros.
  EXPECT_EQ(call(h, "plugin:app|remove_data_store", R"({"uuid":[1,2]})"),
            error("invalid args `uuid` for command `remove_data_store`: invalid length 2, expected an array "
                  "of 16 bytes"));
  // An identifier WebKit refuses never reaches the platform.
  EXPECT_EQ(call(h, "plugin:app|remove_data_store", R"({"uuid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})"),
            error("invalid args `uuid` for command `remove_data_store`: invalid value: 16 zero bytes, "
                  "expected a data store identifier (WebKit refuses 0 and 1)"));
  // Two stores less the one removed leaves one; the repeated, short and all-zero calls removed
  // nothing.
  EXPECT_EQ(h.on_loop([&] { return h.fake->data_stores.size(); }), 1u);
}
