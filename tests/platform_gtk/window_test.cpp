// The loop, windows and close requests of the GTK platform.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>

#include <gtk/gtk.h>

#include "harness.hpp"

namespace morvel::test {
namespace {

// These tests run the GTK platform through the harness and compare what it reports with what the X
// server shows. The windowed tests share one shape: callbacks are set first, on_launch opens the
// window, and the Finished load event starts the measuring or the input. Output of the X tools
// arrives in later callbacks, is kept in locals of the test, and is checked once run() has
// returned, which finish() brings about. Windows are found by title, so the title given to
// h.window() and the one in the shell command must agree. The SIGTERM case runs in a child
// process.
int field(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return -1;
  return std::stoi(m[1].str());
}

// Compares whole entries and keeps order and repeats, so "moved 50,70" would not be found under a
// kind "moved".
std::vector<std::string> only(const std::vector<std::string>& log,
                              std::initializer_list<std::string_view> kinds) {
  std::vector<std::string> out;
  for (const auto& entry : log)
    if (std::find(kinds.begin(), kinds.end(), entry) != kinds.end()) out.push_back(entry);
  return out;
}

TEST(GtkLoop, PostedTasksRunInOrderOnTheMainThread) {
  Harness h;
  std::vector<int> seen;
  bool early_ran = false;
  bool launched_before_early = false;
  // Starts true, so false at the end proves that at least one worker ran and was told it is not on
  // the main thread.
  std::atomic<bool> worker_on_main{true};
  // Posted before the loop runs: queued, and run once it is up, after launch.
  EXPECT_TRUE(h.p().post([&] {
    early_ran = true;
    launched_before_early = h.launched_called;
  }));
  std::vector<std::thread> workers;
  // Only posted tasks write here, and they run on the main thread, so the vectors need no lock.
  std::vector<std::vector<int>> per_thread(2);
  h.on_launch = [&] {
    for (int t = 0; t < 2; ++t) {
      workers.emplace_back([&, t] {
        worker_on_main = worker_on_main && h.p().on_main_thread();
        for (int i = 0; i < 2000; ++i) {
          h.p().post([&, t, i] {
            EXPECT_TRUE(h.p().on_main_thread());
            per_thread[static_cast<size_t>(t)].push_back(i);
            // Either worker's last task may be the one that completes both vectors, so each task
            // tests both sizes; 2 x 2000 tasks run before the loop is ended.
            if (per_thread[0].size() == 2000 && per_thread[1].size() == 2000) h.finish();
          });
        }
      });
    }
  };
  EXPECT_TRUE(h.run());
  // The threads must be joined before the vector goes: destroying a joinable std::thread ends the
  // process.
  for (auto& w : workers) w.join();
  EXPECT_TRUE(early_ran);
  EXPECT_TRUE(launched_before_early);
  EXPECT_FALSE(worker_on_main.load());
  for (const auto& order : per_thread) {
    ASSERT_EQ(order.size(), 2000u);
    // Each worker pushes 0 to 1999 once, so sorted means posting order was kept per worker. How
    // the two workers interleave is left open.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  }
  // After the loop has ended nothing more is accepted.
  EXPECT_FALSE(h.p().post([] {}));
}

TEST(GtkWindow, OpensWithRequestedSizeMinimumTitleAndCentred) {
  Harness h;
  h.page("localhost/index.html", "<!doctype html><p>geometry</p>");
  pt::WindowId id{};
  std::string info, hints;
  h.on_launch = [&] {
    auto options = h.window("Geometry Test", 640, 480);
    options.min_size = pt::LogicalSize{400, 300};
    id = h.open(options, h.view(Harness::url("localhost/index.html"))).first;
  };
  h.on_load = [&](pt::WebviewId, pt::LoadEvent event, const std::string&) {
    if (event != pt::LoadEvent::Finished) return;
    // Waits for the Finished event so that the window is up before it is measured; id was filled
    // in by on_launch by then.
    h.shell("xwininfo -name 'Geometry Test'; xprop -name 'Geometry Test' WM_NORMAL_HINTS",
            [&](std::string out) {
              info = out;
              EXPECT_EQ(h.p().window_title(id), "Geometry Test");
              const auto inner = h.p().inner_size(id);
              EXPECT_EQ(inner.width, 640);
              EXPECT_EQ(inner.height, 480);
              EXPECT_EQ(h.p().scale_factor(id), 1.0);
              h.finish();
            });
  };
  ASSERT_TRUE(h.run());
  EXPECT_EQ(field(info, R"(Width: (\d+))"), 640) << info;
  EXPECT_EQ(field(info, R"(Height: (\d+))"), 480) << info;
  // Centred on the 1280 x 1024 screen.
  EXPECT_EQ(field(info, R"(Absolute upper-left X:\s+(-?\d+))"), (1280 - 640) / 2) << info;
  // The sums give 320 across and 272 down.
  EXPECT_EQ(field(info, R"(Absolute upper-left Y:\s+(-?\d+))"), (1024 - 480) / 2) << info;
  EXPECT_EQ(field(info, R"(minimum size: (\d+) by)"), 400) << info;
  // The same hint line as above, read with the group moved to the second number.
  EXPECT_EQ(field(info, R"(minimum size: \d+ by (\d+))"), 300) << info;
  // An assertion, not an expectation, because back() on an empty vector is undefined. Only the
  // last report counts; earlier sizes may differ.
  ASSERT_FALSE(h.resizes.empty());
  EXPECT_EQ(h.resizes.back(), (pt::LogicalSize{640, 480}));
}

TEST(GtkWindow, GivenPositionIsApplied) {
  Harness h;
  h.page("localhost/index.html", "<!doctype html><p>position</p>");
  std::string info;
  h.on_launch = [&] {
    auto options = h.window("Position Test", 300, 200);
    options.position = pt::LogicalPosition{50, 70};
    h.open(options, h.view(Harness::url("localhost/index.html")));
  };
  h.on_load = [&](pt::WebviewId, pt::LoadEvent event, const std::string&) {
    if (event != pt::LoadEvent::Finished) return;
    h.shell("xwininfo -name 'Position Test'", [&](std::string out) {
      info = out;
      h.finish();
    });
  };
  ASSERT_TRUE(h.run());
  EXPECT_EQ(field(info, R"(Absolute upper-left X:\s+(-?\d+))"), 50) << info;
  EXPECT_EQ(field(info, R"(Absolute upper-left Y:\s+(-?\d+))"), 70) << info;
  // The move was reported, in physical pixels of the outer frame.
  EXPECT_NE(std::find(h.log.begin(), h.log.end(), "moved 50,70"), h.log.end());
}

// Moves, resizes and theme changes are reported; the maximum size reaches the
// window manager's hints.
TEST(GtkWindow, ReportsMovesResizesAndThemeChanges) {
  Harness h;
  h.page("localhost/index.html", "<!doctype html><p>events</p>");
  pt::WindowId id{};
  std::string hints, xid;
  auto seen = [&](const std::string& entry) {
    return std::find(h.log.begin(), h.log.end(), entry) != h.log.end();
  };
  // Each step waits for the report of the one before: 1 is the move, 2 the resize, 3 the theme
  // change. Since seen() searches the whole log, the stage is what keeps a step from being started
  // twice.
  int stage = 0;
  h.on_log = [&](const std::string&) {
    if (stage == 1 && seen("moved 100,150")) {
      stage = 2;
      h.shell("xdotool windowsize " + xid + " 700 500");
    } else if (stage == 2 && seen("resized 700x500")) {
      stage = 3;
      EXPECT_EQ(h.p().inner_size(id), (pt::LogicalSize{700, 500}));
      // The stage is raised before this call because g_object_set notifies at once, so the theme
      // entry can re-enter this handler before the call returns.
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    } else if (stage == 3 && seen("theme dark")) {
      EXPECT_EQ(h.p().theme(id), pt::Theme::Dark);
      h.finish();
    }
  };
  h.on_launch = [&] {
    auto options = h.window("Events Test", 500, 400);
    options.max_size = pt::LogicalSize{900, 700};
    id = h.open(options, h.view(Harness::url("localhost/index.html"))).first;
  };
  h.on_load = [&](pt::WebviewId, pt::LoadEvent event, const std::string&) {
    if (event != pt::LoadEvent::Finished) return;
    EXPECT_EQ(h.p().theme(id), pt::Theme::Light);
    h.shell("xprop -name 'Events Test' WM_NORMAL_HINTS; xdotool search --name '^Events Test$'",
            [&](std::string out) {
              hints = out;
              // Takes the last line, the window id that follows the xprop text. Searching from
              // size - 2 steps over the final newline; with no earlier newline, npos + 1 wraps to
              // 0 and the whole text is taken.
              xid = out.substr(out.rfind('\n', out.size() - 2) + 1);
              xid = first_line(xid);
              // Set after xid, which stage 1 uses, and before the move is asked for, so that its
              // report is not missed.
              stage = 1;
              h.shell("xdotool windowmove " + xid + " 100 150");
            });
  };
  ASSERT_TRUE(h.run());
  EXPECT_EQ(field(hints, R"(maximum size: (\d+) by)"), 900) << hints;
  EXPECT_EQ(field(hints, R"(maximum size: \d+ by (\d+))"), 700) << hints;
}

// Ctrl+W (the menu's Close Window), the window manager's delete request and the
// standard action each report a close request; a refused one changes nothing,
// an allowed one closes the window, and its destruction is reported on a later
// turn, not from inside the request.
TEST(GtkWindow, CloseRequestsAreDecidedAtOnce) {
  Harness h;
  h.page("localhost/index.html", "<!doctype html><p>close</p>");
  pt::MenuSnapshot menu;
  pt::MenuNode window_menu{pt::MenuNode::Kind::Submenu, "w", "Window"};
  window_menu.key = 1;
  pt::MenuNode close{pt::MenuNode::Kind::Standard, "c", "Close Window"};
  close.key = 2;
  close.accelerator = pt::Accelerator{pt::kCommand, "w"};
  close.action = pt::StandardAction::CloseWindow;
  window_menu.children.push_back(close);
  menu.submenus.push_back(window_menu);
  h.p().set_application_menu(&menu);

  pt::WindowId id{};
  std::string xid;
  int requests = 0;
  h.on_launch = [&] {
    id = h.open(h.window("Close Test"), h.view(Harness::url("localhost/index.html"))).first;
  };
  h.on_load = [&](pt::WebviewId, pt::LoadEvent event, const std::string&) {
    if (event != pt::LoadEvent::Finished) return;
    h.shell("xdotool search --sync --name '^Close Test$' | head -1", [&](std::string out) {
      xid = first_line(out);
      h.shell("xdotool windowfocus --sync " + xid + " key ctrl+w");
    });
  };
  bool deciding = false;
  h.on_close_requested = [&](pt::WindowId w) {
    EXPECT_EQ(w, id);
    ++requests;
    if (requests == 1) {
      // What a window manager's close button sends.
      send_delete_request(std::stoul(xid));
    } else if (requests == 2) {
      h.p().post([&] { h.p().perform_action(pt::StandardAction::CloseWindow); });
    }
    if (requests != 3) return false;
    // Still set if the destruction were reported from inside this request.
    deciding = true;
    h.p().post([&] { deciding = false; });
    return true;
  };
  h.on_destroyed = [&](pt::WindowId w) {
    EXPECT_EQ(w, id);
    EXPECT_FALSE(deciding) << "reported from inside the close request";
    h.finish();
  };

  ASSERT_TRUE(h.run());
  EXPECT_EQ(only(h.log, {"close-requested", "destroyed"}),
            (std::vector<std::string>{"close-requested", "close-requested", "close-requested", "destroyed"}));
}

// Skipped in an ordinary run; only the parent test sets the variable that lets it go on.
TEST(GtkLoopChild, Sigterm) {
  const char* marker = child_env("PLATFORM_GTK_MARKER");
  if (marker == nullptr) GTEST_SKIP() << "run by GtkLoop.SigtermReportsAndEndsTheProcess";
  Harness h;
  std::thread killer;
  h.on_launch = [&] { killer = std::thread([] { kill(getpid(), SIGTERM); }); };
  h.on_terminate = [&] {
    // The temporary stream is flushed and closed at the end of this statement, so the marker is on
    // disk before the process dies.
    std::ofstream(marker) << "will-terminate";
    killer.join();
  };
  h.run(30);
  ADD_FAILURE() << "the process outlived SIGTERM";
}

// Needs a child because the signal has to end the process, which would take the test runner with
// it.
TEST(GtkLoop, SigtermReportsAndEndsTheProcess) {
  const auto dir = make_temp_dir();
  const auto marker = dir / "marker";
  const int status = run_child("GtkLoopChild.Sigterm", {"PLATFORM_GTK_MARKER=" + marker.string()});
  // WTERMSIG has a meaning only when the child was killed by a signal. A child that outlived it
  // exits normally and fails here.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  std::ifstream in(marker);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "will-terminate");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace morvel::test
