// A page's state ends with its document, in the real engine: whatever a local
// page made the shell keep (a close request it holds, its listeners, an image,
// a parked channel message, a call still running) is gone once the main frame
// commits a new document, by a reload or a link, while a same-document
// navigation (a fragment, pushState) keeps it; and a remote page that follows
// hears nothing addressed to the page before it, however it prepares.
#include <sys/wait.h>

#include <thread>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

void expect_exit_zero(HostRun& run, const std::string& what) {
  auto status = run.wait_exit(10s);
  ASSERT_TRUE(status) << what << ": the window stayed open";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << what << ": status " << *status;
}

std::int64_t listeners(const json::value& report) { return report.at("records").at("listeners").as_int64(); }

// Another window on the display, to take the focus from the program's.
class OtherWindow {
 public:
  OtherWindow() : child_(std::vector<std::string>{"xmessage", "-geometry", "200x80+0+0", "other window"}) {}
  std::string id() {
    if (id_.empty())
      eventually([&] {
        auto out = capture("xdotool search --name '^xmessage$' 2>/dev/null");
        id_ = out.substr(0, out.find('\n'));
        return !id_.empty();
      });
    return id_;
  }

 private:
  Child child_;
  std::string id_;
};

// Moves the focus away from the program's window and back, and resizes it.
void stir(HostRun& run, OtherWindow& other, int width) {
  for (const auto& window : {other.id(), run.window()})
    e2e::run("timeout 5 xdotool windowactivate --sync " + window + " >/dev/null 2>&1");
  e2e::run("timeout 5 xdotool windowsize --sync " + run.window() + " " + std::to_string(width) + " 700");
}

}  // namespace

// A page that holds its window's close request and then reloads, or follows a
// link, leaves a window that Ctrl+W and the window manager's Alt+F4 close.
TEST(PageLifetime, ACloseRequestHeldByAPageThatLeftHoldsNothing) {
  WindowManager wm;
  ASSERT_TRUE(wm.ready()) << wm.err();
  for (const std::string then : {"reload", "link"}) {
    for (const std::string keys : {"ctrl+w", "alt+F4"}) {
      SCOPED_TRACE(then + ", " + keys);
      HostRun run("lifetime_hold.html?then=" + then);
      auto held = run.report("held", 60s);
      ASSERT_TRUE(held);
      EXPECT_EQ(listeners(*held), 1) << "a fragment and pushState keep the page";
      auto arrived = run.report("arrived");
      ASSERT_TRUE(arrived);
      EXPECT_EQ(arrived->at("how"), json::value(then));
      EXPECT_EQ(listeners(*arrived), 0);
      run.key(keys);
      expect_exit_zero(run, keys);
    }
  }
}

// A local page listens to its window's resize, focus, blur and close requests
// (and hears them), then leaves for a remote page that, before anything else,
// tries to define the listeners object and fills it with records for every id
// the local page may have had. The remote page hears none of the window's
// events, and the window closes.
TEST(PageLifetime, ARemotePageThatFollowsHearsNothingMeantForThePageBefore) {
  WindowManager wm;
  ASSERT_TRUE(wm.ready()) << wm.err();
  OtherWindow other;
  HostRun run("lifetime_leave.html?to=" + http_server().url("lifetime_remote.html"));
  auto listening = run.report("listening", 60s);
  ASSERT_TRUE(listening);
  EXPECT_EQ(listeners(*listening), 4);
  std::optional<json::value> leaving;
  for (int i = 0; i < 10 && !leaving; ++i) {
    stir(run, other, 1000 + 10 * i);
    leaving = run.maybe_report("leaving", 1500ms);
  }
  ASSERT_TRUE(leaving) << "the local page heard its window";
  auto ready = run.report("remote-ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->at("listenersObject"), json::value("refused")) << "the bootstrap's object is there first";
  EXPECT_EQ(listeners(*ready), 0);
  for (int i = 0; i < 3; ++i) stir(run, other, 900 + 10 * i);
  // What the remote page heard, as its reports came.
  auto heard = [&](std::chrono::milliseconds quiet) {
    std::string names;
    while (auto e = run.maybe_next_report("remote-heard", quiet)) names += " " + std::string(e->as_string());
    return names;
  };
  EXPECT_EQ(heard(1500ms), "");
  run.key("ctrl+w");
  expect_exit_zero(run, "ctrl+w");
  EXPECT_EQ(heard(500ms), "") << "not even the close request";
}

// An image, a parked channel message and a call in flight on the message
// handler, all of a page that then reloads or follows a link: its successor's
// image lookup answers the invalid-id text, the message is not found, and the
// call's answer never runs there.
TEST(PageLifetime, ResourcesParkedDataAndRepliesOfAPageEndWithIt) {
  for (const std::string how : {"reload", "link"}) {
    SCOPED_TRACE(how);
    HostRun run("lifetime_state.html?how=" + how);
    auto made = run.report("made", 60s);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->at("size"), json::parse(R"({"ok":{"width":1,"height":1}})"))
        << "kept through same-document navigations";
    EXPECT_EQ(made->at("records").at("parked"), json::value(1));
    auto after = run.report("after");
    ASSERT_TRUE(after);
    const std::string rid = json::serialize(after->at("rid"));
    EXPECT_EQ(after->at("size"),
              json::value(json::object{{"err", "The resource id " + rid + " is invalid."}}));
    EXPECT_EQ(after->at("fetched"), json::parse(R"({"err":"data not found"})"));
    EXPECT_EQ(after->at("records").at("parked"), json::value(0));
    EXPECT_EQ(after->at("strays"), json::value(json::array{})) << "the old page's answer ran in the new one";
    run.key("ctrl+w");
    expect_exit_zero(run, "ctrl+w");
  }
}
