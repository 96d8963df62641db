// The shell as a user meets it: the real program under the test's X display,
// driven with the keyboard and the mouse (xdotool), looked at from outside
// (xwininfo, xprop, screenshots) and from inside the page (its reports).
//
// Not observable here, and so not tested: the exit event after a SIGTERM (the
// test host shows nothing of it; only that the process ends by the signal is
// checked); the labels of the menu as text (there is no accessibility bus under
// Xvfb: the entries are counted and measured on screenshots instead). Full
// screen, minimize, the window manager's close and resizing by the user need a
// window manager: that test starts openbox (on bare Xvfb nothing holds another
// client's resize to the size hints; GTK restores its minimum, but the page
// may see a smaller size for a moment).
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

#include "e2e.hpp"
#include "screen.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

Geometry screen() {
  const auto info = capture("xwininfo -root");
  return {0, 0, number(info, R"(Width: (\d+))"), number(info, R"(Height: (\d+))")};
}

std::string xprop(const std::string& xid, const std::string& properties) {
  return capture("xprop -id " + xid + " " + properties + " 2>/dev/null");
}

// Reports named `name` until one satisfies `done` (the last one read, or nothing).
std::optional<json::value> report_until(HostRun& run, const std::string& name,
                                        const std::function<bool(const json::value&)>& done,
                                        std::vector<json::value>* seen = nullptr) {
  while (auto v = run.next_report(name, 15s)) {
    if (seen) seen->push_back(*v);
    if (done(*v)) return v;
  }
  return std::nullopt;
}

std::function<bool(const json::value&)> sized(int width, int height) {
  return [=](const json::value& v) {
    return as_int(v.at("width")) == width && as_int(v.at("height")) == height;
  };
}

}  // namespace

// The main window at start: one window, 1200 x 800 of page under a menu bar,
// centred, titled "Morvel" whatever the page's title, asking for a minimum of
// 800 x 600 for the page and no maximum; Ctrl+W ends the program with 0.
TEST(ShellWindow, OpensCentredAt1200x800TitledMorvelWithAMinimumAndNoMaximum) {
  HostRun run(http_server().url("shell_window.html"));
  auto size = run.report("size");
  ASSERT_TRUE(size);
  EXPECT_EQ(json::serialize(*size), R"({"width":1200,"height":800,"ratio":1})");
  const auto xid = run.window();
  ASSERT_FALSE(xid.empty());
  EXPECT_EQ(visible_windows(run.child().pid()).size(), 1u);

  const Geometry g = geometry(xid);
  const int menubar = g.height - 800;
  EXPECT_EQ(g.width, 1200);
  EXPECT_GT(menubar, 0) << "the menu bar sits in the window above the page";
  EXPECT_LT(menubar, 60);
  const Geometry s = screen();
  EXPECT_EQ(g.x, (s.width - g.width) / 2);
  EXPECT_EQ(g.y, (s.height - g.height) / 2);

  const auto hints = xprop(xid, "WM_NORMAL_HINTS");
  EXPECT_EQ(number(hints, R"(minimum size: (\d+) by)"), 800) << hints;
  EXPECT_EQ(number(hints, R"(minimum size: \d+ by (\d+))"), 600 + menubar) << hints;
  EXPECT_EQ(hints.find("maximum size"), std::string::npos) << hints;

  // The page set its document title to "x" when it loaded.
  const auto titles = xprop(xid, "WM_NAME _NET_WM_NAME");
  EXPECT_NE(titles.find(R"(WM_NAME(STRING) = "Morvel")"), std::string::npos) << titles;
  EXPECT_NE(titles.find(R"(_NET_WM_NAME(UTF8_STRING) = "Morvel")"), std::string::npos) << titles;

  press(xid, "ctrl+w");
  expect_exit_zero(run);
}

// The menu bar shows two entries, the first narrower ("Edit") than the second
// ("Window"); Edit opens a menu of six entries (Undo, Redo, Cut, Copy, Paste,
// Select All), Window one of three (Minimize, Close Window, Toggle Full
// Screen); choosing Close Window with the mouse ends the program with 0.
TEST(ShellMenu, ShowsEditAndWindowAndItsCloseWindowEntryEndsTheProgram) {
  HostRun run(http_server().url("shell_window.html"));
  auto size = run.report("size");
  ASSERT_TRUE(size);
  const View v = view_of(run, size->at("height"));
  ASSERT_GT(v.top, 0);

  std::vector<Span> entries;
  eventually([&] {
    entries = dark_runs(shot({v.window.x, v.window.y, 300, v.top}), true, 2, 8);
    return entries.size() == 2;
  });
  ASSERT_EQ(entries.size(), 2u) << "entries in the menu bar";
  EXPECT_LT(entries[0].to - entries[0].from, entries[1].to - entries[1].from)
      << "Edit is shorter than Window";

  EXPECT_EQ(open_menu(run, v, v.window.x + entries[0].middle(), 6).size(), 6u) << "lines in the Edit menu";
  press(run.window(), "Escape");
  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }));

  auto window_menu = open_menu(run, v, v.window.x + entries[1].middle(), 3);
  ASSERT_EQ(window_menu.size(), 3u) << "lines in the Window menu";
  click(v.window.x + entries[1].middle() + 20, window_menu[1].middle());  // Close Window
  expect_exit_zero(run);
}

// The editing shortcuts act on the focused field of the page, once each:
// select all, copy, paste in a second field, undo, redo, cut.
TEST(ShellMenu, EditingShortcutsActOnTheFocusedField) {
  HostRun run(http_server().url("shell_edit.html"));
  ASSERT_EQ(run.next_report("focus")->as_string(), "a");
  const auto xid = run.window();

  press(xid, "ctrl+a ctrl+c Tab");
  EXPECT_EQ(run.next_report("focus")->as_string(), "b");
  press(xid, "ctrl+v");
  EXPECT_EQ(json::serialize(*run.next_report("fields")), R"({"a":"hello shell","b":"hello shell"})");
  press(xid, "ctrl+z");
  EXPECT_EQ(json::serialize(*run.next_report("fields")), R"({"a":"hello shell","b":""})");
  press(xid, "ctrl+shift+z");
  EXPECT_EQ(json::serialize(*run.next_report("fields")), R"({"a":"hello shell","b":"hello shell"})");

  press(xid, "shift+Tab");
  EXPECT_EQ(run.next_report("focus")->as_string(), "a");
  press(xid, "ctrl+a ctrl+x");
  EXPECT_EQ(json::serialize(*run.next_report("fields")), R"({"a":"","b":"hello shell"})");
  press(xid, "Tab End ctrl+v");
  EXPECT_EQ(run.next_report("focus")->as_string(), "b");
  EXPECT_EQ(json::serialize(*run.next_report("fields")), R"({"a":"","b":"hello shellhello shell"})");

  press(xid, "ctrl+w");
  expect_exit_zero(run);
}

// Under a window manager: the window cannot be made smaller than 800 x 600 of
// page and can be made larger than at start; F11 and Ctrl+Super+F
// (Control-Command-F) enter and leave full screen; Ctrl+M minimizes without
// ending the program; the window manager's close ends it with 0.
TEST(ShellWindow, UnderAWindowManagerResizesFullScreenMinimizesAndCloses) {
  WindowManager wm;
  ASSERT_TRUE(wm.ready()) << wm.err();
  HostRun run(http_server().url("shell_window.html"));
  auto size = run.report("size");
  ASSERT_TRUE(size);
  const auto xid = run.window();
  const int menubar = geometry(xid).height - 800;
  const Geometry s = screen();
  auto state = [&] { return xprop(xid, "_NET_WM_STATE WM_STATE"); };
  auto full = [&] { return state().find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; };

  // Resized smaller than the minimum, then larger than at start and wider than
  // the screen: the page never sees less than the minimum, and no maximum holds.
  sh("xdotool windowsize " + xid + " 400 300");
  std::vector<json::value> seen;
  EXPECT_TRUE(report_until(run, "resized", sized(800, 600), &seen));
  sh("xdotool windowsize " + xid + " 1500 1000");
  EXPECT_TRUE(report_until(run, "resized", sized(1500, 1000 - menubar), &seen));
  for (const auto& v : seen) {
    EXPECT_GE(as_int(v.at("width")), 800) << json::serialize(v);
    EXPECT_GE(as_int(v.at("height")), 600) << json::serialize(v);
  }
  sh("xdotool windowsize " + xid + " 1200 " + std::to_string(800 + menubar));
  EXPECT_TRUE(report_until(run, "resized", sized(1200, 800)));

  for (const std::string keys : {"F11", "ctrl+super+f"}) {
    SCOPED_TRACE(keys);
    press(xid, keys);
    EXPECT_TRUE(report_until(run, "resized", sized(s.width, s.height - menubar)));
    EXPECT_TRUE(full()) << state();
    press(xid, keys);
    EXPECT_TRUE(report_until(run, "resized", sized(1200, 800)));
    EXPECT_FALSE(full()) << state();
  }

  press(xid, "ctrl+m");
  EXPECT_TRUE(eventually([&] { return state().find("window state: Iconic") != std::string::npos; }))
      << state();
  EXPECT_TRUE(run.child().running());
  sh("xdotool windowactivate --sync " + xid + " >/dev/null 2>&1");
  EXPECT_TRUE(eventually([&] { return state().find("window state: Normal") != std::string::npos; }))
      << state();

  sh("wmctrl -i -c " + xid + " >/dev/null 2>&1");
  expect_exit_zero(run);
}

// SIGTERM ends the program (by that signal).
TEST(ShellWindow, SigtermEndsTheProgram) {
  HostRun run(http_server().url("shell_window.html"));
  ASSERT_TRUE(run.report("size"));
  run.child().signal(SIGTERM);
  auto status = run.wait_exit(10s);
  ASSERT_TRUE(status) << "the program outlived SIGTERM";
  EXPECT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

// A cookie and local storage set by a page on http://127.0.0.1 are there again
// when the program starts a second time with the same data folder.
TEST(ShellWebview, CookiesAndLocalStorageSurviveARestart) {
  const auto data = temp_dir("morvel-shell-store");
  const auto page = http_server().url("shell_store.html");
  {
    HostRun first(page, data);
    EXPECT_EQ(json::serialize(*first.report("stored")), R"({"cookie":"","local":null})");
    EXPECT_EQ(first.report("set")->as_bool(), true);
    press(first.window(), "ctrl+w");
    expect_exit_zero(first);
  }
  HostRun second(page, data);
  EXPECT_EQ(json::serialize(*second.report("stored")), R"({"cookie":"shell_cookie=kept","local":"kept"})");
  press(second.window(), "ctrl+w");
  expect_exit_zero(second);
  std::filesystem::remove_all(data);
}

// Nothing opens and nothing is saved: window.open gives null, alert, confirm
// and prompt answer at once (undefined, false, null) without a dialog, a
// target=_blank link opens no window and loads nothing, a download link and a
// link to a type the view cannot show save no file (in the data folder or the
// home folder) and leave the page as it was.
TEST(ShellWebview, NewWindowsDialogsAndDownloadsOpenAndSaveNothing) {
  const auto home = temp_dir("morvel-shell-home");
  HostRun run(http_server().url("shell_links.html"), {}, {{"HOME", home.string()}});
  auto ready = run.report("ready");
  ASSERT_TRUE(ready);
  const View v = view_of(run, ready->at("height"));
  const auto token = ready->at("token");
  const pid_t pid = run.child().pid();
  auto ping = [&] {
    click(v.x(ready->at("ping")), v.y(ready->at("ping")));
    auto p = run.next_report("ping");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at("token"), token) << "the page was left or reloaded";
    EXPECT_EQ(p->at("href").as_string(), http_server().url("shell_links.html"));
    EXPECT_EQ(visible_windows(pid).size(), 1u);
  };

  click(v.x(ready->at("open")), v.y(ready->at("open")));
  EXPECT_EQ(json::serialize(*run.next_report("opened")),
            R"({"open":null,"alert":"undefined","confirm":false,"prompt":null})");
  EXPECT_EQ(visible_windows(pid).size(), 1u);

  click(v.x(ready->at("blank")), v.y(ready->at("blank")));
  ping();
  click(v.x(ready->at("download")), v.y(ready->at("download")));
  EXPECT_TRUE(http_server().served("/shell_file.bin", 1));
  ping();
  click(v.x(ready->at("binary")), v.y(ready->at("binary")));
  EXPECT_TRUE(http_server().served("/shell_file.bin", 2));
  ping();

  press(run.window(), "ctrl+w");
  expect_exit_zero(run);
  for (const auto& line : run.child().lines()) {
    EXPECT_EQ(line.rfind("REPORT arrived ", 0), std::string::npos) << line;
    if (line.rfind("REPORT ready ", 0) == 0) {
      EXPECT_EQ(line, run.child().lines().front()) << "reloaded";
    }
  }
  for (const auto& root : {home, run.data_dir()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const auto name = entry.path().filename().string();
      EXPECT_EQ(name.find("shell_file"), std::string::npos) << "saved: " << entry.path();
      EXPECT_EQ(name.find("wkdownload"), std::string::npos) << "saved: " << entry.path();
    }
  }
  std::filesystem::remove_all(home);
}

// One side-button event logged by the history pages, without its position:
// "page type target button buttons detail" and "prevented" if so.
std::string summary(const json::value& e) {
  std::string out = e.at("page").as_string().c_str();
  out += " " + std::string(e.at("type").as_string()) + " " + std::string(e.at("target").as_string());
  for (const char* k : {"button", "buttons", "detail"}) out += " " + std::to_string(as_int(e.at(k)));
  if (e.at("prevented").as_bool()) out += " prevented";
  return out;
}

std::vector<std::string> summaries(const json::value& shown) {
  std::vector<std::string> out;
  for (const auto& e : shown.at("log").as_array()) out.push_back(summary(e));
  return out;
}

// The mouse's side buttons: X button 8 reaches the element under the pointer as
// "mousedown" and "mouseup" with button 3, then goes back; button 9 as button 4,
// then forward; a page that prevents the release's default stays.
TEST(ShellWebview, SideButtonsGoBackAndForwardUnlessThePagePreventsIt) {
  HostRun run(http_server().url("shell_history_a.html"));
  auto a = run.next_report("shown");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->at("page").as_string(), "a");
  const View v = view_of(run, a->at("height"));
  const auto next = a->at("places").at("next");
  click(v.x(next), v.y(next));
  auto b = run.next_report("shown");
  ASSERT_TRUE(b);
  ASSERT_EQ(b->at("page").as_string(), "b");
  const auto plain = b->at("places").at("plain");
  const auto keep = b->at("places").at("keep");

  // Back from page b, over its plain element.
  click(v.x(plain), v.y(plain), 8);
  a = run.next_report("shown");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->at("page").as_string(), "a");
  EXPECT_EQ(summaries(*a), (std::vector<std::string>{"b mousedown plain 3 8 1", "b mouseup plain 3 0 1"}));

  // Forward from page a, over its link.
  click(v.x(next), v.y(next), 9);
  b = run.next_report("shown");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->at("page").as_string(), "b");
  EXPECT_EQ(summaries(*b), (std::vector<std::string>{"b mousedown plain 3 8 1", "b mouseup plain 3 0 1",
                                                     "a mousedown next 4 16 1", "a mouseup next 4 0 1"}));

  // Over the element that prevents the release's default page b stays, so the
  // next press lands on page b's plain element and goes back.
  click(v.x(keep), v.y(keep), 8);
  click(v.x(plain), v.y(plain), 8);
  a = run.next_report("shown");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->at("page").as_string(), "a");
  const auto log = summaries(*a);
  ASSERT_EQ(log.size(), 8u) << testing::PrintToString(log);
  EXPECT_EQ(std::vector<std::string>(log.begin() + 4, log.end()),
            (std::vector<std::string>{"b mousedown keep 3 8 1", "b mouseup keep 3 0 1 prevented",
                                      "b mousedown plain 3 8 1", "b mouseup plain 3 0 1"}));

  // Every event: no modifier, bubbling, cancelable, composed, at the pointer
  // (within the pointer's sub-pixel offset), screen position = the window's
  // position on the screen + the position in the view.
  const auto& entries = a->at("log").as_array();
  const std::vector<json::value> places{plain, plain, next, next, keep, keep, plain, plain};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    SCOPED_TRACE(json::serialize(e));
    for (const char* k : {"ctrl", "shift", "alt", "meta"}) EXPECT_FALSE(e.at(k).as_bool()) << k;
    for (const char* k : {"bubbles", "cancelable", "composed"}) EXPECT_TRUE(e.at(k).as_bool()) << k;
    const double px = places[i].at(0).to_number<double>(), py = places[i].at(1).to_number<double>();
    for (const char* k : {"clientX", "x", "pageX", "layerX"})
      EXPECT_NEAR(e.at(k).to_number<double>(), px, 1.0) << k;
    for (const char* k : {"clientY", "y", "pageY", "layerY"})
      EXPECT_NEAR(e.at(k).to_number<double>(), py, 1.0) << k;
    EXPECT_EQ(as_int(e.at("screenX")) - as_int(e.at("clientX")), v.window.x);
    EXPECT_EQ(as_int(e.at("screenY")) - as_int(e.at("clientY")), v.window.y);
  }

  press(run.window(), "ctrl+w");
  expect_exit_zero(run);
}

// Keys on the page: Tab moves through links as well as fields; the zoom keys
// zoom nothing; the developer-tools keys open no inspector, neither as a
// window nor docked into the page.
TEST(ShellWebview, TabFocusesLinksZoomKeysAndDeveloperToolsKeysDoNothing) {
  HostRun run(http_server().url("shell_keys.html"));
  auto before = run.next_report("measure");
  ASSERT_TRUE(before);
  const auto xid = run.window();

  for (const char* id : {"first", "field", "second"}) {
    press(xid, "Tab");
    EXPECT_EQ(run.next_report("focus")->as_string(), id);
  }

  // The zoom keys, then the keys that open WebKit's or GTK's inspector where
  // they are offered; "q" has the page measure itself after them (twice, so
  // that a window opened by the keys has surely been shown by then).
  press(xid, "ctrl+plus ctrl+equal ctrl+plus ctrl+minus ctrl+0 ctrl+shift+i ctrl+shift+d ctrl+shift+c F12 q");
  auto after = run.next_report("measure");
  ASSERT_TRUE(after);
  EXPECT_EQ(json::serialize(*after), json::serialize(*before));
  press(xid, "q");
  ASSERT_TRUE(run.next_report("measure"));
  EXPECT_EQ(visible_windows(run.child().pid()).size(), 1u);

  press(xid, "ctrl+w");
  expect_exit_zero(run);
}
