// The platform contract, written once for every backend (see contract.hpp).
#include "contract.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <variant>
#include <vector>

namespace morvel::contract {

namespace wc = pt::window_change;
namespace vc = pt::webview_change;
namespace ac = pt::app_change;

// ---------------------------------------------------------------- the fixture

namespace {
constexpr auto kGuard = std::chrono::seconds(120);
constexpr int kTries = 200;  // of `later`: about ten seconds where it waits 50 ms
// An effect counts once it has shown on this many polls in a row: it stays,
// and the toolkit has settled before the next change (GTK loses a content
// size set while the window manager's answer to the previous one is still
// on its way).
constexpr int kSettled = 5;
}  // namespace

void PlatformContract::SetUp() { backend_ = GetParam().make(); }

void PlatformContract::TearDown() { backend_.reset(); }

bool PlatformContract::run(std::function<void()> on_launch) {
  recorder_.on_launched = std::move(on_launch);
  // A failure guard: a scenario that never finishes ends here, and fails.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, kGuard, [&] { return done; })) {
      (void)p().post([this] {
        timed_out_ = true;
        p().stop();
      });
    }
  });
  const Status status = p().run(recorder_);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  guard.join();
  EXPECT_TRUE(status.ok()) << (status.ok() ? "" : status.error().text);
  EXPECT_FALSE(timed_out_) << "the scenario did not finish";
  return !timed_out_;
}

void PlatformContract::eventually(std::function<bool()> holds, std::function<void(bool)> then) {
  auto tries = std::make_shared<int>(kTries);
  auto held = std::make_shared<int>(0);
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [this, tries, held, holds = std::move(holds), then = std::move(then), weak = std::weak_ptr(poll)] {
    *held = holds() ? *held + 1 : 0;
    if (*held == kSettled) return then(true);
    if (--*tries <= 0) return then(false);
    if (auto again = weak.lock()) backend().later([again] { (*again)(); });
  };
  backend().later([poll] { (*poll)(); });
}

pt::WindowId PlatformContract::open_window(const std::string& title, pt::LogicalSize size) {
  pt::WindowSpec wanted;
  wanted.title = title;
  wanted.size = size;
  auto window = p().create_window(wanted);
  EXPECT_TRUE(window.ok()) << (window.ok() ? "" : window.error().text);
  return window.ok() ? *window : pt::WindowId{};
}

pt::WebviewId PlatformContract::open_webview(pt::WindowId window) {
  pt::WebviewSpec wanted;
  wanted.label = "contract";
  wanted.url = "about:blank";
  wanted.incognito = true;  // keeps nothing
  auto webview = p().create_webview(window, wanted);
  EXPECT_TRUE(webview.ok()) << (webview.ok() ? "" : webview.error().text);
  return webview.ok() ? *webview : pt::WebviewId{};
}

std::string PlatformContract::describe(pt::WindowId window) {
  const auto number = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
  const auto rect = [&](const pt::Rect& r) {
    return number(r.x) + "," + number(r.y) + " " + number(r.width) + "x" + number(r.height);
  };
  const pt::LogicalSize inner = p().inner_size(window);
  const pt::WindowFrame frame = p().window_frame(window);
  const pt::WindowState s = p().window_state(window);
  std::string flags;
  for (const auto& [on, name] : {std::pair{s.visible, "visible"},
                                 {s.minimized, "minimized"},
                                 {s.maximized, "maximized"},
                                 {s.fullscreen, "fullscreen"},
                                 {s.focused, "focused"},
                                 {s.decorated, "decorated"},
                                 {s.resizable, "resizable"},
                                 {s.maximizable, "maximizable"},
                                 {s.minimizable, "minimizable"},
                                 {s.closable, "closable"},
                                 {s.enabled, "enabled"},
                                 {s.always_on_top, "on-top"}})
    if (on) flags += std::string(" ") + name;
  return "\"" + p().window_title(window) + "\", content " + number(inner.width) + "x" + number(inner.height) +
         ", outer " + rect(frame.outer) + ", frame content " + rect(frame.content) + ";" + flags;
}

void PlatformContract::run_checks(std::vector<Check> checks, std::function<void()> done) {
  run_check(std::make_shared<std::vector<Check>>(std::move(checks)), 0, std::move(done));
}

void PlatformContract::run_check(std::shared_ptr<std::vector<Check>> checks, std::size_t at,
                                 std::function<void()> done) {
  if (at == checks->size()) return done();
  Check& check = (*checks)[at];
  check.act();
  eventually(check.holds, [this, checks, at, done = std::move(done)](bool held) mutable {
    const Check& c = (*checks)[at];
    EXPECT_TRUE(held) << c.what << ": the change had no effect" << (c.seen ? "; seen: " + c.seen() : "");
    run_check(std::move(checks), at + 1, std::move(done));
  });
}

// ---------------------------------------------------------------- the main queue

// Tasks run on the main thread in the order each thread posted them; a task
// posted from a task runs after every task queued before it.
TEST_P(PlatformContract, PostedTasksRunInOrderOnTheMainThread) {
  constexpr int kPerThread = 2000;
  std::vector<std::string> order;
  std::vector<std::vector<int>> per_thread(2);
  std::atomic<int> off_main{0};
  std::vector<std::thread> workers;
  bool all_on_main = true;
  auto check_done = [&] {
    if (per_thread[0].size() == kPerThread && per_thread[1].size() == kPerThread) finish();
  };
  ASSERT_TRUE(run([&] {
    ASSERT_TRUE(p().post([&] {
      order.emplace_back("a");
      // Posted now: after b and c, which were queued before this ran.
      (void)p().post([&] {
        order.emplace_back("x");
        for (int t = 0; t < 2; ++t) {
          workers.emplace_back([&, t] {
            if (!p().on_main_thread()) ++off_main;
            for (int i = 0; i < kPerThread; ++i) {
              (void)p().post([&, t, i] {
                all_on_main = all_on_main && p().on_main_thread();
                per_thread[static_cast<std::size_t>(t)].push_back(i);
                check_done();
              });
            }
          });
        }
      });
    }));
    (void)p().post([&] { order.emplace_back("b"); });
    (void)p().post([&] { order.emplace_back("c"); });
  }));
  for (auto& w : workers) w.join();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "x"}));
  EXPECT_EQ(off_main.load(), 2) << "a worker thread is not the main thread";
  EXPECT_TRUE(all_on_main);
  for (const auto& seen : per_thread) {
    ASSERT_EQ(seen.size(), std::size_t{kPerThread});
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  }
}

// Tasks posted before `run` wait, and run after `launched` has returned.
TEST_P(PlatformContract, TasksPostedBeforeRunWaitForLaunch) {
  std::vector<std::string> order;
  ASSERT_TRUE(p().post([&] { order.emplace_back("first"); }));
  ASSERT_TRUE(p().post([&] { order.emplace_back("second"); }));
  ASSERT_TRUE(run([&] {
    order.emplace_back("launched");
    // Still inside `launched`: nothing queued may run yet.
    (void)p().post([&] {
      order.emplace_back("posted while launching");
      finish();
    });
    order.emplace_back("launched returns");
  }));
  EXPECT_EQ(order, (std::vector<std::string>{"launched", "launched returns", "first", "second",
                                             "posted while launching"}));
}

// From `stop` on nothing queued runs: tasks queued then are dropped unrun (and
// destroyed), `post` answers false, and it still does after the loop.
TEST_P(PlatformContract, NothingQueuedRunsAfterStop) {
  bool ran = false;
  auto queued = std::make_shared<int>(1);
  std::weak_ptr<int> queued_alive = queued;
  bool post_after_stop = true;
  ASSERT_TRUE(run([&] {
    (void)p().post([&, held = std::move(queued)] {
      // Queued now, behind this task: it would run on a later turn.
      (void)p().post([&, held] { ran = true; });
      p().stop();
      post_after_stop = p().post([&] { ran = true; });
    });
  }));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(post_after_stop);
  EXPECT_TRUE(queued_alive.expired()) << "a dropped task is kept";
  auto late = std::make_shared<int>(2);
  std::weak_ptr<int> late_alive = late;
  EXPECT_FALSE(p().post([held = std::move(late)] {}));
  EXPECT_TRUE(late_alive.expired());
}

// ---------------------------------------------------------------- one process per user

// The first process of the application registers before its loop runs (as
// start-up does, before any web view), then launches as if it had not: tasks
// queued before `run` wait for launch, a window and its web view open. It has
// nobody to hand over to.
TEST_P(PlatformContract, RegisteringAsTheFirstInstanceLeavesLaunchAsItWas) {
  auto role = p().register_instance();
  ASSERT_TRUE(role.ok()) << role.error().text;
  if (*role == pt::InstanceRole::Second)
    GTEST_SKIP() << "another process of the application runs for this user";
  EXPECT_FALSE(p().hand_over().ok()) << "the first process handed over to nobody";
  std::vector<std::string> order;
  ASSERT_TRUE(p().post([&] { order.emplace_back("queued before run"); }));
  ASSERT_TRUE(run([&] {
    order.emplace_back("launched");
    open_webview(open_window("Contract first instance"));
    (void)p().post([&] { finish(); });
  }));
  EXPECT_EQ(order, (std::vector<std::string>{"launched", "queued before run"}));
}

// ---------------------------------------------------------------- windows

// A window's destruction is reported once, on a later turn than the call
// that destroyed it, never from inside it.
TEST_P(PlatformContract, WindowDestructionIsReportedOnALaterTurn) {
  pt::WindowId window{};
  bool in_turn = false;
  bool reported_inside = false;
  recorder_.on_destroyed = [&](pt::WindowId) {
    reported_inside = reported_inside || in_turn;
    // One more turn: a second report would come by then.
    (void)p().post([&] { (void)p().post([&] { finish(); }); });
  };
  ASSERT_TRUE(run([&] {
    window = open_window("Contract destruction");
    open_webview(window);
    backend().later([&] {
      in_turn = true;
      p().destroy_window(window);
      in_turn = false;
    });
  }));
  EXPECT_FALSE(reported_inside) << "reported from inside the turn of destroy_window";
  EXPECT_EQ(recorder_.destroyed, (std::vector<pt::WindowId>{window}));
}

// A window that closes while its page shows a script dialog goes like any
// other: the dialog is answered (on macOS WebKit raises when a dialog's
// completion handler is released uncalled, and a sheet whose window closes
// need not call its own), the window's destruction is reported once, and the
// loop goes on to its end.
TEST_P(PlatformContract, AWindowClosedUnderAScriptDialogGoesCleanly) {
  pt::WindowId window{};
  auto wait = std::make_shared<std::function<void(int, std::function<void()>)>>();
  *wait = [this, weak = std::weak_ptr(wait)](int turns, std::function<void()> then) {
    if (turns == 0) return then();
    backend().later([weak, turns, then = std::move(then)]() mutable {
      if (auto again = weak.lock()) (*again)(turns - 1, std::move(then));
    });
  };
  recorder_.on_destroyed = [&](pt::WindowId) { (*wait)(10, [&] { finish(); }); };
  ASSERT_TRUE(run([&] {
    window = open_window("Contract dialog");
    pt::WebviewSpec wanted;
    wanted.label = "contract";
    wanted.url = "about:blank";
    wanted.incognito = true;
    wanted.policy.silent_script_dialogs = false;  // shown: a sheet on macOS
    auto webview = p().create_webview(window, wanted);
    ASSERT_TRUE(webview.ok());
    (*wait)(20, [&, view = *webview] {
      p().evaluate_script(view, "setTimeout(function () { confirm('Contract dialog'); }, 0)");
      (*wait)(20, [&] { p().destroy_window(window); });
    });
  }));
  EXPECT_EQ(recorder_.destroyed, (std::vector<pt::WindowId>{window}));
}

// A content size that is set is the content size the window reports, in its
// size query and its frame.
TEST_P(PlatformContract, AContentSizeSetReadsBackTheSame) {
  pt::WindowId window{};
  ASSERT_TRUE(run([&] {
    window = open_window("Contract size", {480, 360});
    open_webview(window);
    std::vector<Check> checks;
    for (const pt::LogicalSize size :
         {pt::LogicalSize{640, 480}, pt::LogicalSize{333, 257}, pt::LogicalSize{480, 360}}) {
      const std::string what = "content size " + std::to_string(static_cast<int>(size.width)) + "x" +
                               std::to_string(static_cast<int>(size.height));
      checks.push_back({what, [&, size] { p().change_window(window, wc::SetContentSize{size}); },
                        [&, size] {
                          const pt::Rect content = p().window_frame(window).content;
                          return p().inner_size(window) == size && content.width == size.width &&
                                 content.height == size.height;
                        },
                        [&] { return describe(window); }});
    }
    run_checks(std::move(checks), [&] { finish(); });
  }));
}

// ---------------------------------------------------------------- navigations

// A main-frame navigation is put to the core, as one of the main frame, before
// anything of it shows: one the core refuses never commits.
TEST_P(PlatformContract, TheCoreDecidesWhereTheMainFrameGoes) {
  const std::string refused = "data:text/html,<p>refused</p>";
  const std::string allowed = "data:text/html,<p>allowed</p>";
  recorder_.navigation_allowed = [refused](const pt::Navigation& n) { return n.url != refused; };
  const auto asked = [this](const std::string& url) {
    for (const auto& n : recorder_.navigations)
      if (n.url == url) return true;
    return false;
  };
  run([&] {
    const pt::WebviewId view = open_webview(open_window("Navigations"));
    p().load_url(view, refused);
    eventually([&] { return asked(refused); },
               [&, view](bool held) {
                 EXPECT_TRUE(held) << "the core was asked";
                 // The next load takes the refused one's place, if anything of it was left.
                 p().load_url(view, allowed);
                 eventually([&] { return asked(allowed); },
                            [&](bool held_too) {
                              EXPECT_TRUE(held_too) << "the core was asked";
                              for (const auto& n : recorder_.navigations) {
                                if (n.url == refused || n.url == allowed) {
                                  EXPECT_EQ(n.frame, pt::FrameKind::Main) << n.url;
                                }
                              }
                              for (const auto& url : recorder_.commits)
                                EXPECT_NE(url, refused) << "a refused navigation committed";
                              finish();
                            });
               });
  });
}

// ---------------------------------------------------------------- what a backend supports, it does

namespace {

// One change whose effect the backend's queries show, and the test of it.
struct Step {
  pt::WindowChange change;
  std::function<bool()> holds;
  bool other = false;  // applied to the second window
};
struct Case {
  std::string name;
  std::vector<Step> steps;
};

bool near(double a, double b) { return std::abs(a - b) < 0.5; }

}  // namespace

// Every window change the backend supports and whose effect its queries can
// show has that effect (each case leaves the window as it found it). A case
// whose first change is not supported is skipped: the core never posts it.
TEST_P(PlatformContract, SupportedWindowChangesHaveTheirEffect) {
  pt::WindowId w{}, other{};
  const pt::LogicalSize base{480, 360};
  std::vector<std::string> skipped;
  auto state = [&] { return p().window_state(w); };
  auto size_is = [&](pt::LogicalSize s) { return [&, s] { return p().inner_size(w) == s; }; };
  // The flags that window_state reports: away from a new window's value and back.
  struct Flag {
    const char* name;
    pt::WindowFlag flag;
    bool pt::WindowState::*field;
    bool initially;
  };
  const Flag flags[] = {
      {"resizable", pt::WindowFlag::Resizable, &pt::WindowState::resizable, true},
      {"maximizable", pt::WindowFlag::Maximizable, &pt::WindowState::maximizable, true},
      {"minimizable", pt::WindowFlag::Minimizable, &pt::WindowState::minimizable, true},
      {"closable", pt::WindowFlag::Closable, &pt::WindowState::closable, true},
      {"decorations", pt::WindowFlag::Decorations, &pt::WindowState::decorated, true},
      {"enabled", pt::WindowFlag::Enabled, &pt::WindowState::enabled, true},
      {"always on top", pt::WindowFlag::AlwaysOnTop, &pt::WindowState::always_on_top, false},
  };
  ASSERT_TRUE(run([&] {
    w = open_window("Contract changes", base);
    open_webview(w);
    std::vector<Case> cases;
    for (const Flag& f : flags) {
      Case c{f.name, {}};
      for (const bool on : {!f.initially, f.initially})
        c.steps.push_back(
            {wc::SetFlag{f.flag, on}, [&, field = f.field, on] { return state().*field == on; }});
      cases.push_back(std::move(c));
    }
    const std::vector<Case> more = {
        {"title",
         {{wc::SetTitle{"Contract title"}, [&] { return p().window_title(w) == "Contract title"; }}}},
        {"theme",
         {{wc::SetTheme{pt::Theme::Dark}, [&] { return p().theme(w) == pt::Theme::Dark; }},
          {wc::SetTheme{pt::Theme::Light}, [&] { return p().theme(w) == pt::Theme::Light; }}}},
        {"content size",
         {{wc::SetContentSize{{520, 400}}, size_is({520, 400})}, {wc::SetContentSize{base}, size_is(base)}}},
        {"minimum size",
         {{wc::SetMinSize{pt::LogicalSize{500, 400}}, [] { return true; }},
          {wc::SetContentSize{{300, 200}}, size_is({500, 400})},
          {wc::SetMinSize{std::nullopt}, [] { return true; }},
          {wc::SetContentSize{base}, size_is(base)}}},
        {"maximum size",
         {{wc::SetMaxSize{pt::LogicalSize{400, 300}}, [] { return true; }},
          {wc::SetContentSize{{700, 600}}, size_is({400, 300})},
          {wc::SetMaxSize{std::nullopt}, [] { return true; }},
          {wc::SetContentSize{base}, size_is(base)}}},
        {"position",
         {{wc::SetOrigin{{120, 90}},
           [&] {
             const pt::Rect outer = p().window_frame(w).outer;
             return near(outer.x, 120) && near(outer.y, 90);
           }}}},
        {"maximized",
         {{wc::SetMaximized{true}, [&] { return state().maximized; }},
          {wc::SetMaximized{false}, [&] { return !state().maximized && p().inner_size(w) == base; }}}},
        {"full screen",
         {{wc::SetFullscreen{true}, [&] { return state().fullscreen; }},
          {wc::SetFullscreen{false}, [&] { return !state().fullscreen && p().inner_size(w) == base; }}}},
        {"simple full screen",
         {{wc::SetSimpleFullscreen{true}, [&] { return state().fullscreen; }},
          {wc::SetSimpleFullscreen{false},
           [&] { return !state().fullscreen && p().inner_size(w) == base; }}}},
        {"minimized",
         {{wc::SetMinimized{true}, [&] { return state().minimized; }},
          {wc::SetMinimized{false}, [&] { return !state().minimized; }}}},
        {"visibility",
         {{wc::SetVisible{false}, [&] { return !state().visible; }},
          {wc::SetVisible{true}, [&] { return state().visible; }}}},
        {"focus",
         {{wc::Focus{}, [&] { return p().is_focused(other); }, true},
          {wc::Focus{}, [&] { return p().is_focused(w) && state().focused; }}}},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    std::vector<Check> checks;
    for (const Case& c : cases) {
      if (!p().supports(c.steps.front().change)) {
        skipped.push_back(c.name);
        continue;
      }
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        EXPECT_TRUE(p().supports(step.change))
            << c.name << ": step " << i << " is not supported, its first is";
        checks.push_back({c.name + ", step " + std::to_string(i + 1),
                          [&, change = step.change, on_other = step.other] {
                            if (on_other && other == pt::WindowId{}) {
                              other = open_window("Contract other", {200, 150});
                            }
                            p().change_window(on_other ? other : w, change);
                          },
                          step.holds, [&] { return describe(w); }});
      }
    }
    run_checks(std::move(checks), [&] { finish(); });
  }));
  std::cout << "[ contract ] " << GetParam().name << " does not support:";
  for (const auto& name : skipped) std::cout << " " << name << ";";
  std::cout << "\n";
}

// The web view and application changes whose effect the backend's queries show.
TEST_P(PlatformContract, SupportedWebviewAndAppChangesHaveTheirEffect) {
  pt::WindowId w{};
  pt::WebviewId v{};
  ASSERT_TRUE(run([&] {
    w = open_window("Contract web view", {480, 360});
    v = open_webview(w);
    std::vector<Check> checks;
    const pt::Rect bounds{10, 20, 200, 150};
    if (p().supports(pt::WebviewChange{vc::SetBounds{bounds}}))
      checks.push_back({"web view bounds", [&, bounds] { p().change_webview(v, vc::SetBounds{bounds}); },
                        [&, bounds] { return p().webview_bounds(v) == bounds; },
                        [&] {
                          const pt::Rect r = p().webview_bounds(v);
                          return "web view bounds " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                                 std::to_string(r.width) + "x" + std::to_string(r.height);
                        }});
    const pt::LogicalPosition at{123, 87};
    if (p().knows_positions() && p().supports(pt::AppChange{ac::SetPointerPosition{at}})) {
      checks.push_back({"pointer position",
                        [&, at] {
                          // Given top-down; read in the desktop's coordinates.
                          p().change_app(ac::SetPointerPosition{at});
                        },
                        [&, at] {
                          const auto pointer = p().pointer_position();
                          const auto desktop = p().desktop();
                          if (!pointer || !desktop || desktop->screens.empty()) return false;
                          const double y = desktop->axis == pt::YAxis::Up
                                               ? desktop->screens.front().frame.height - pointer->y
                                               : pointer->y;
                          return near(pointer->x, at.x) && near(y, at.y);
                        }});
    }
    run_checks(std::move(checks), [&] { finish(); });
  }));
}

// Every new document of a web view's main frame is reported as one commit,
// with its address: the first load, a load of another address, the shell's
// own page in place of one; a same-document navigation (a fragment,
// pushState) is reported as none. The core ends a page at each commit.
TEST_P(PlatformContract, EveryNewDocumentCommitsOnceAndNoSameDocumentNavigationDoes) {
  const std::string first = "about:blank", second = "data:text/html,second";
  const auto& commits = recorder_.commits;
  const auto seen = [&] {
    std::string all;
    for (const auto& url : commits) all += " " + url;
    return "commits:" + all;
  };
  ASSERT_TRUE(run([&] {
    const pt::WebviewId v = open_webview(open_window("Contract commits"));
    run_checks(
        {{"the first load", [] {}, [&] { return commits.size() == 1; }, seen},
         {"a fragment and pushState",
          [&, v] { p().evaluate_script(v, "location.hash = 'a'; history.pushState(null, '', '#b');"); },
          [&] { return commits.size() == 1; }, seen},
         {"another address", [&, v] { p().load_url(v, second); }, [&] { return commits.size() == 2; }, seen},
         {"the shell's own page", [&, v] { p().show_error_page(v, "<p>own</p>", first); },
          [&] { return commits.size() == 3; }, seen}},
        [&] { finish(); });
  }));
  EXPECT_EQ(commits, (std::vector<std::string>{first, second, first}));
}

// Every change a backend supports is carried out on a live window without
// harm: the loop goes on and the window still answers. Each alternative of
// the three kinds of change has a sample here (a new one fails this test
// until it has), given in pairs that leave the window as they found it.
TEST_P(PlatformContract, EverySupportedChangeIsCarriedOut) {
  const pt::OwnedImage icon{{255, 0, 0, 255}, 1, 1};
  pt::Effects effects;
  effects.materials = {pt::EffectMaterial::Sidebar};
  const std::vector<pt::WindowChange> window_changes = [&] {
    std::vector<pt::WindowChange> out = {
        wc::SetTitle{"Carried out"},
        wc::SetVisible{false},
        wc::SetVisible{true},
        wc::SetMaximized{true},
        wc::SetMaximized{false},
        wc::SetMinimized{true},
        wc::SetMinimized{false},
        wc::SetFullscreen{true},
        wc::SetFullscreen{false},
        wc::SetSimpleFullscreen{true},
        wc::SetSimpleFullscreen{false},
        wc::Focus{},
        wc::SetContentSize{{500, 380}},
        wc::SetOrigin{{60, 70}},
        wc::SetMinSize{pt::LogicalSize{300, 200}},
        wc::SetMinSize{std::nullopt},
        wc::SetMaxSize{pt::LogicalSize{1000, 900}},
        wc::SetMaxSize{std::nullopt},
        wc::RequestAttention{pt::AttentionKind::Informational},
        wc::RequestAttention{std::nullopt},
        wc::SetCursorIcon{pt::CursorIcon::Hand},
        wc::SetCursorIcon{pt::CursorIcon::Default},
        wc::SetTheme{pt::Theme::Dark},
        wc::SetTheme{std::nullopt},
        wc::SetBackgroundColor{pt::Rgba{10, 20, 30, 255}},
        wc::SetBackgroundColor{std::nullopt},
        wc::SetEffects{effects},
        wc::SetEffects{std::nullopt},
        wc::SetIcon{icon},
        wc::SetIcon{std::nullopt},
        wc::SetBadgeCount{3},
        wc::SetBadgeCount{std::nullopt},
        wc::SetBadgeLabel{"new"},
        wc::SetBadgeLabel{std::nullopt},
        wc::SetProgress{{pt::ProgressStatus::Normal, 50}},
        wc::SetProgress{{pt::ProgressStatus::None, std::nullopt}},
        wc::SetTitleBarStyle{pt::TitleBarStyle::Transparent},
        wc::SetTitleBarStyle{pt::TitleBarStyle::Visible},
    };
    // Each flag away from a new window's value and back.
    for (int f = 0; f <= static_cast<int>(pt::WindowFlag::Enabled); ++f) {
      const auto flag = static_cast<pt::WindowFlag>(f);
      const bool normally_on =
          flag != pt::WindowFlag::AlwaysOnTop && flag != pt::WindowFlag::AlwaysOnBottom &&
          flag != pt::WindowFlag::VisibleOnAllWorkspaces && flag != pt::WindowFlag::ContentProtected &&
          flag != pt::WindowFlag::SkipTaskbar && flag != pt::WindowFlag::CursorGrab &&
          flag != pt::WindowFlag::IgnoreCursorEvents;
      out.emplace_back(wc::SetFlag{flag, !normally_on});
      out.emplace_back(wc::SetFlag{flag, normally_on});
    }
    // Last: the window manager may hold the pointer until a button is released.
    out.emplace_back(wc::StartDrag{});
    out.emplace_back(wc::StartResizeDrag{pt::ResizeEdge::SouthEast});
    return out;
  }();
  struct WebviewSample {
    std::function<pt::WebviewChange()> make;  // some need the window ids
    bool exercised = true;
  };
  pt::WindowId w{}, second{};
  pt::WebviewId v{};
  const std::vector<WebviewSample> webview_samples = {
      {[] { return vc::SetVisible{false}; }},
      {[] { return vc::SetVisible{true}; }},
      {[] { return vc::Focus{}; }},
      {[] {
        return vc::SetBounds{{0, 0, 300, 200}};
      }},
      {[] { return vc::SetAutoResize{true}; }},
      {[] { return vc::SetZoom{1.5}; }},
      {[] { return vc::SetZoom{1.0}; }},
      {[] {
        return vc::SetBackgroundColor{pt::Rgba{0, 0, 0, 255}};
      }},
      {[] { return vc::SetBackgroundColor{std::nullopt}; }},
      {[&] { return vc::MoveTo{second}; }},
      {[&] { return vc::MoveTo{w}; }},
      {[] { return vc::ClearBrowsingData{}; }},
      // Not exercised: the print dialog waits for the user (GTK runs it modally).
      {[] { return vc::Print{}; }, false},
      {[] { return vc::Close{}; }},
  };
  const std::vector<pt::AppChange> app_changes = {
      ac::SetTheme{pt::Theme::Dark},
      ac::SetTheme{std::nullopt},
      ac::SetVisible{false},
      ac::SetVisible{true},
      ac::SetDockVisible{false},
      ac::SetDockVisible{true},
      ac::SetPointerPosition{{200, 200}},
  };
  {  // Every alternative has a sample.
    std::set<std::size_t> wi, vi, ai;
    for (const auto& c : window_changes) wi.insert(c.index());
    for (const auto& s : webview_samples) vi.insert(s.make().index());
    for (const auto& c : app_changes) ai.insert(c.index());
    EXPECT_EQ(wi.size(), std::variant_size_v<pt::WindowChange>) << "a window change has no sample";
    EXPECT_EQ(vi.size(), std::variant_size_v<pt::WebviewChange>) << "a web view change has no sample";
    EXPECT_EQ(ai.size(), std::variant_size_v<pt::AppChange>) << "an app change has no sample";
  }

  std::size_t carried_out = 0;
  std::function<void(std::size_t)> step;
  // One change per turn, a moment apart: the app's, the web view's, then the window's.
  const std::size_t total = app_changes.size() + webview_samples.size() + window_changes.size();
  step = [&](std::size_t i) {
    if (i == total) {
      // The loop goes on, and the window still answers.
      return backend().later([&] {
        EXPECT_EQ(p().window_title(w), "Carried out");
        finish();
      });
    }
    if (i < app_changes.size()) {
      if (p().supports(app_changes[i])) {
        p().change_app(app_changes[i]);
        ++carried_out;
      }
    } else if (i < app_changes.size() + webview_samples.size()) {
      const WebviewSample& sample = webview_samples[i - app_changes.size()];
      const pt::WebviewChange change = sample.make();
      if (sample.exercised && p().supports(change)) {
        p().change_webview(v, change);
        ++carried_out;
      }
    } else {
      const pt::WindowChange& change = window_changes[i - app_changes.size() - webview_samples.size()];
      if (p().supports(change)) {
        p().change_window(w, change);
        ++carried_out;
      }
    }
    backend().later([&, i] { step(i + 1); });
  };
  ASSERT_TRUE(run([&] {
    w = open_window("Contract carried out", {480, 360});
    second = open_window("Contract second", {300, 200});
    v = open_webview(w);
    backend().later([&] { step(0); });
  }));
  EXPECT_GT(carried_out, 0u);
}

// ---------------------------------------------------------------- menus

namespace {

pt::MenuNode menu_node(std::uint64_t key, std::string label,
                       pt::MenuNode::Kind kind = pt::MenuNode::Kind::Item,
                       std::vector<pt::MenuNode> children = {}) {
  pt::MenuNode n;
  n.key = key;
  n.id = std::to_string(key);
  n.label = std::move(label);
  n.kind = kind;
  n.children = std::move(children);
  return n;
}

}  // namespace

// Children inserted into or removed from a shown menu change it there and
// nowhere else: what is shown follows, and the backend makes only the new
// entries (none for a removal), not the menu again. A separator that comes or
// goes draws or drops the line between two runs of entries.
TEST_P(PlatformContract, ShownMenusChangeOnlyWhereTheirChildrenChange) {
  using K = pt::MenuNode::Kind;
  constexpr std::uint64_t kPage = 100, kSub = 103;
  pt::MenuSnapshot bar;
  bar.key = 1;
  bar.submenus.push_back(menu_node(kPage, "Page", K::Submenu,
                                   {menu_node(101, "A"), menu_node(102, "B"),
                                    menu_node(kSub, "Sub", K::Submenu, {menu_node(104, "Inner")})}));
  using Labels = std::vector<std::string>;
  struct Step {
    std::string what;
    std::function<void()> act;
    Labels shown;
    std::optional<std::size_t> made;  // entries made for it; nothing: the backend's own affair
  };
  auto insert = [this](std::uint64_t key, std::size_t at, std::vector<pt::MenuNode> nodes) {
    return [this, key, at, nodes = std::move(nodes)] { p().insert_menu_children(key, at, nodes); };
  };
  auto remove = [this](std::uint64_t key, std::size_t at, std::size_t count) {
    return [this, key, at, count] { p().remove_menu_children(key, at, count); };
  };
  const std::vector<Step> steps = {
      {"append", insert(kPage, 3, {menu_node(105, "E")}), {"A", "B", "Sub[Inner]", "E"}, 1},
      {"insert two",
       insert(kPage, 1, {menu_node(106, "X"), menu_node(107, "Y")}),
       {"A", "X", "Y", "B", "Sub[Inner]", "E"},
       2},
      {"remove two", remove(kPage, 1, 2), {"A", "B", "Sub[Inner]", "E"}, 0},
      {"insert a separator",
       insert(kPage, 2, {menu_node(108, "", K::Separator)}),
       {"A", "B", "-", "Sub[Inner]", "E"},
       std::nullopt},
      {"insert before the line",
       insert(kPage, 2, {menu_node(109, "C")}),
       {"A", "B", "C", "-", "Sub[Inner]", "E"},
       1},
      {"insert after the line",
       insert(kPage, 4, {menu_node(110, "D")}),
       {"A", "B", "C", "-", "D", "Sub[Inner]", "E"},
       1},
      {"remove the separator", remove(kPage, 3, 1), {"A", "B", "C", "D", "Sub[Inner]", "E"}, std::nullopt},
      {"insert into the nested submenu",
       insert(kSub, 0, {menu_node(111, "First")}),
       {"A", "B", "C", "D", "Sub[First,Inner]", "E"},
       1},
      {"remove from the nested submenu", remove(kSub, 1, 1), {"A", "B", "C", "D", "Sub[First]", "E"}, 0},
      {"insert past the end",
       insert(kPage, 99, {menu_node(112, "Z")}),
       {"A", "B", "C", "D", "Sub[First]", "E", "Z"},
       1},
      {"remove past the end", remove(kPage, 99, 1), {"A", "B", "C", "D", "Sub[First]", "E", "Z"}, 0},
      {"remove more than there are", remove(kPage, 5, 9), {"A", "B", "C", "D", "Sub[First]"}, 0},
      {"a key nothing shows",
       insert(999, 0, {menu_node(113, "Nope")}),
       {"A", "B", "C", "D", "Sub[First]"},
       0},
  };
  std::vector<Check> checks;
  auto made_before = std::make_shared<std::size_t>(0);
  for (const Step& step : steps) {
    checks.push_back(
        Check{step.what,
              [this, made_before, act = step.act] {
                *made_before = backend().menu_entries_made();
                act();
              },
              [this, made_before, step] {
                const std::size_t made = backend().menu_entries_made() - *made_before;
                return backend().shown_menu(0) == step.shown && (!step.made || made == *step.made);
              },
              [this, made_before] {
                std::string seen;
                for (const auto& label : backend().shown_menu(0)) seen += label + " ";
                return seen + "(" + std::to_string(backend().menu_entries_made() - *made_before) + " made)";
              }});
  }
  ASSERT_TRUE(run([&] {
    p().set_application_menu(&bar);
    backend().later([&] {
      EXPECT_EQ(backend().shown_menu(0), (Labels{"A", "B", "Sub[Inner]"}));
      run_checks(std::move(checks), [this] { finish(); });
    });
  }));
}

}  // namespace morvel::contract
