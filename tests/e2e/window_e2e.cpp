// The window and webview families in the real program: every query a local
// page may make, answered from the real window and compared with what the X
// server says (xwininfo, xprop, xdotool); the maximise toggle and the drag
// region's double click under a window manager; the theme following a
// change of the system's theme (an XSETTINGS daemon). Remote pages reach none
// of these commands: bridge_e2e's catalogue test covers that.
#include <signal.h>

#include <fstream>
#include <regex>
#include <thread>

#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

// The tests drive the real program with a page that reports its answers as JSON, and hold those
// answers against what the X server's own tools print. The path is the same each time: wait for
// the "ready" report, read the answers that came with it, then press keys through probe() to have
// the page measure again after something changed. Expected values are built with ok(), error() and
// monitor() in the shape the bridge answers, so whole JSON values can be compared. Each test keeps
// one counter for its key probes, which must stay in step with the page's numbering.
json::value parse(const std::string& s) { return json::parse(s); }

// The pattern needs one capture group, whose digits become the result. Without a match the result
// is -1, so output that lacks the field shows up as a failed comparison and not as an exception.
int number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return -1;
  return std::stoi(m[1].str());
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Errors of xwininfo are discarded: for a window that is gone, all four fields come out as -1. The
// corner is the absolute one on the screen, which can be negative, hence the optional minus sign
// in its patterns.
Geometry geometry(const std::string& xid) {
  const auto info = capture("xwininfo -id " + xid + " 2>/dev/null");
  return {number(info, R"(Absolute upper-left X:\s+(-?\d+))"),
          number(info, R"(Absolute upper-left Y:\s+(-?\d+))"), number(info, R"(Width: (\d+))"),
          number(info, R"(Height: (\d+))")};
}

// The first four numbers are the whole screen, the w-prefixed ones its work area. The scale factor
// is the integer 1, and Boost.JSON does not count 1 and 1.0 as equal.
json::value monitor(int x, int y, int width, int height, int wx, int wy, int ww, int wh) {
  return json::object{{"name", "screen"},
                      {"size", json::object{{"width", width}, {"height", height}}},
                      {"position", json::object{{"x", x}, {"y", y}}},
                      {"workArea", json::object{{"position", json::object{{"x", wx}, {"y", wy}}},
                                                {"size", json::object{{"width", ww}, {"height", wh}}}}},
                      {"scaleFactor", 1}};
}

// A command that succeeds without a value is ok(nullptr), which gives {"ok":null}.
json::value ok(json::value v) { return json::object{{"ok", std::move(v)}}; }
json::value error(const std::string& text) { return json::object{{"err", text}}; }

// The next report of a key probe ("c" → "cursor<n>").
std::optional<json::value> probe(HostRun& run, const std::string& key, const std::string& name, int& n) {
  run.key(key);
  // The number is used up even when no report comes within 15 seconds. One counter serves
  // different keys in a run: after "toggle0" and "toggle1", the first "state" report awaited is
  // "state2".
  return run.report(name + std::to_string(n++), 15s);
}

}  // namespace

TEST(WindowLocalPage, QueriesAnswerFromTheRealWindow) {
  HostRun run("window.html");
  ASSERT_TRUE(run.report("ready", 60s));
  const auto& r = run.reports();
  EXPECT_EQ(r.at("titles"),
            parse(R"({"absent":{"ok":"Morvel"},"nullLabel":{"ok":"Morvel"},"empty":{"ok":"Morvel"},
      "main":{"ok":"Morvel"},"other":{"err":"window not found"}})"));
  const auto& page = r.at("page");
  const auto& a = r.at("answers");
  const double ratio = page.at("ratio").to_number<double>();
  // Page sizes are in CSS pixels, the window's answers in physical ones: 800 at a ratio of 1.25
  // becomes 1000. The result is an integer because a JSON double would not equal the integer in
  // the answer.
  const auto scaled = [&](const char* key) {
    return static_cast<std::int64_t>(std::lround(page.at(key).to_number<double>() * ratio));
  };
  EXPECT_EQ(a.at("get_all_windows"), parse(R"({"ok":["main"]})"));
  EXPECT_EQ(a.at("scale_factor").at("ok").to_number<double>(), ratio);
  EXPECT_EQ(a.at("inner_size"),
            ok(json::object{{"width", scaled("innerWidth")}, {"height", scaled("innerHeight")}}))
      << "inner size = page size × scale factor";
  for (const char* flag : {"is_fullscreen", "is_minimized", "is_maximized", "is_always_on_top"})
    EXPECT_EQ(a.at(flag), ok(false)) << flag;
  for (const char* flag : {"is_focused", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
                           "is_closable", "is_visible", "is_enabled"})
    EXPECT_EQ(a.at(flag), ok(true)) << flag;
  EXPECT_EQ(a.at("theme"), ok("light"));

  // Against the X server: the window (no window manager: no frame) and the
  // one screen, whose work area is the whole screen without a window manager.
  const auto xid = run.window();
  const Geometry g = geometry(xid);
  const auto root_info = capture("xwininfo -root");
  const Geometry root{0, 0, number(root_info, R"(Width: (\d+))"), number(root_info, R"(Height: (\d+))")};
  // With no frame around the window, what its height has beyond the page is the menu bar: 828
  // against a page of 800 leaves 28, and the page then starts 28 below the window's top.
  const int menubar = g.height - static_cast<int>(scaled("innerHeight"));
  EXPECT_EQ(a.at("outer_position"), ok(json::object{{"x", g.x}, {"y", g.y}}));
  EXPECT_EQ(a.at("outer_size"), ok(json::object{{"width", g.width}, {"height", g.height}}));
  EXPECT_EQ(a.at("inner_position"), ok(json::object{{"x", g.x}, {"y", g.y + menubar}}))
      << "the page starts below the menu bar";
  const auto screen = monitor(0, 0, root.width, root.height, 0, 0, root.width, root.height);
  EXPECT_EQ(a.at("current_monitor"), ok(screen));
  EXPECT_EQ(a.at("primary_monitor"), ok(screen));
  EXPECT_EQ(a.at("available_monitors"), ok(json::array{screen}));
  EXPECT_EQ(a.at("origin"), ok(screen));
  // No monitor at a point is a success holding null, unlike the missing argument below, which is
  // an error.
  EXPECT_EQ(a.at("farPoint"), ok(nullptr));
  EXPECT_EQ(a.at("noY"), error("invalid args `y` for command `monitor_from_point`: command "
                               "monitor_from_point missing required key y"));
  EXPECT_EQ(a.at("otherSize"), error("window not found"));

  EXPECT_EQ(a.at("webviews"), parse(R"({"ok":[{"window_label":"main","label":"main"}]})"));
  EXPECT_EQ(a.at("webviewPosition"), parse(R"({"ok":{"x":0,"y":0}})"));
  EXPECT_EQ(a.at("webviewSize"), a.at("inner_size"));
  EXPECT_EQ(a.at("otherWebview"), error("webview not found"));
  EXPECT_EQ(a.at("devtools"), error("Command internal_toggle_devtools not found"));
  EXPECT_EQ(a.at("internal_toggle_devtools"),
            error("Command plugin:window|internal_toggle_devtools not allowed by ACL"));
  EXPECT_EQ(a.at("refused"), error("Command plugin:window|set_title not allowed by ACL"));

  // The pointer, moved by the test, in physical pixels of the desktop.
  int n = 0;
  // Both points have x and y far apart, so swapped coordinates would fail.
  for (auto [x, y] : {std::pair{321, 234}, std::pair{1000, 17}}) {
    // The pointer has to be in place before the key asks for its position, hence --sync. The local
    // variable run hides the function of that name, so the call is qualified.
    e2e::run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
    auto cursor = probe(run, "c", "cursor", n);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(*cursor, ok(json::object{{"x", x}, {"y", y}}));
  }
}

// Under a window manager: the maximise toggle, twice; the drag region's double
// click; the work area the window manager reports.
TEST(WindowLocalPage, ToggleMaximizeAndTheDragRegionUnderAWindowManager) {
  // Declared before the program's run, the window manager is there when the window opens and is
  // destroyed after it.
  WindowManager wm;
  ASSERT_TRUE(wm.ready()) << wm.err();
  HostRun run("window.html");
  ASSERT_TRUE(run.report("ready", 60s));
  const auto& a = run.reports().at("answers");
  const auto workarea = capture("xprop -root _NET_WORKAREA");
  std::smatch m;
  // The property may list four numbers for each desktop; the search takes the first four, as x, y,
  // width and height.
  ASSERT_TRUE(std::regex_search(workarea, m, std::regex(R"(= (\d+), (\d+), (\d+), (\d+))"))) << workarea;
  const auto& work = a.at("primary_monitor").at("ok").at("workArea");
  EXPECT_EQ(work, parse("{\"position\":{\"x\":" + m[1].str() + ",\"y\":" + m[2].str() +
                        "},\"size\":{\"width\":" + m[3].str() + ",\"height\":" + m[4].str() + "}}"));

  int n = 0;
  auto first = probe(run, "m", "toggle", n);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->at("before"), json::value(false));
  EXPECT_EQ(first->at("toggled"), ok(nullptr));
  EXPECT_EQ(first->at("after"), json::value(true)) << "maximised";
  auto second = probe(run, "m", "toggle", n);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->at("after"), json::value(false)) << "and back";
  std::optional<json::value> state;
  // The window may get its old size back only some time after it stops being maximised, so the
  // state is asked for repeatedly. Each try presses the key again and takes the next number.
  EXPECT_TRUE(eventually(
      [&] {
        state = probe(run, "s", "state", n);
        return state && state->at("innerSize") == a.at("inner_size").at("ok");
      },
      20s))
      << "the size it had: " << (state ? json::serialize(*state) : "no state");

  // A double click on the drag region maximises too.
  const auto xid = run.window();
  // Read only now that the window has its first size again: the menu bar's height below is worked
  // out from the inner size answered at the start.
  const Geometry g = geometry(xid);
  const int menubar =
      g.height - static_cast<int>(a.at("inner_size").at("ok").at("height").to_number<double>());
  // The clicks land 100 pixels right of and below the page's corner, 60 ms apart so that they
  // count as one double click. A window at 40, 60 with a bar of 28 is clicked at 140, 188.
  e2e::run("xdotool mousemove --sync " + std::to_string(g.x + 100) + " " +
           std::to_string(g.y + menubar + 100) + " click --repeat 2 --delay 60 1");
  EXPECT_TRUE(eventually(
      [&] {
        state = probe(run, "s", "state", n);
        return state && state->at("maximized") == json::value(true);
      },
      20s))
      << (state ? json::serialize(*state) : "no state");
}

// The theme follows a change of the system's theme, announced over XSETTINGS.
TEST(WindowLocalPage, ThemeFollowsTheSystem) {
  const auto dir = temp_dir("morvel-xsettings");
  const auto conf = dir / "xsettingsd.conf";
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the daemon is told to read it.
  auto write = [&](const char* theme) { std::ofstream(conf) << "Net/ThemeName \"" << theme << "\"\n"; };
  write("Adwaita");
  Child daemon({"xsettingsd", "-c", conf.string()});
  std::this_thread::sleep_for(500ms);
  // The pause gives the daemon time to start before the program does, and this catches one that
  // ended at once.
  ASSERT_TRUE(daemon.running()) << daemon.err();
  HostRun run("window.html");
  ASSERT_TRUE(run.report("ready", 60s));
  EXPECT_EQ(run.reports().at("answers").at("theme"), ok("light"));
  write("Adwaita-dark");
  // xsettingsd reads its configuration again on SIGHUP, so the signal has to follow the write.
  daemon.signal(SIGHUP);
  int n = 0;
  std::optional<json::value> theme;
  EXPECT_TRUE(eventually(
      [&] {
        theme = probe(run, "t", "theme", n);
        return theme && *theme == ok("dark");
      },
      20s))
      << (theme ? json::serialize(*theme) : "no theme");
  // The way back to light shows that the program follows changes in both directions, not just the
  // first one.
  write("Adwaita");
  daemon.signal(SIGHUP);
  EXPECT_TRUE(eventually(
      [&] {
        theme = probe(run, "t", "theme", n);
        return theme && *theme == ok("light");
      },
      20s))
      << (theme ? json::serialize(*theme) : "no theme");
  std::filesystem::remove_all(dir);
}
