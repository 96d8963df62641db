#pragma once
// Driving and looking at the real program from outside, as a user would:
// real key presses and clicks (xdotool, XTEST), window geometry (xwininfo) and
// screenshots (ImageMagick). There is no accessibility bus under Xvfb, so
// menus are read from their pixels.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace morvel::e2e {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// The first group of `pattern` in `text` as a number, or -1.
int number(const std::string& text, const std::string& pattern);
// A window's place and size on the screen.
Geometry geometry(const std::string& xid);
// A shell command; its status.
int sh(const std::string& command);
// The visible X windows of a process (its main window, open popovers, any other).
std::vector<std::string> visible_windows(pid_t pid);
// Real key presses (XTEST) into the focused window, as a user types them.
void press(const std::string& xid, const std::string& keys);
void click(int x, int y, int button = 1);

// The page's place on the screen: the window's, below the menu bar.
struct View {
  Geometry window;
  int top = 0;  // height of the menu bar above the page
  [[nodiscard]] int x(const json::value& point) const {
    return window.x + static_cast<int>(point.at(0).to_number<double>());
  }
  [[nodiscard]] int y(const json::value& point) const {
    return window.y + top + static_cast<int>(point.at(1).to_number<double>());
  }
};
View view_of(HostRun& run, const json::value& page_height);

int as_int(const json::value& v);
void expect_exit_zero(HostRun& run);

// ---- screenshots

struct Gray {
  int width = 0, height = 0;
  std::string pixels;
  [[nodiscard]] int at(int x, int y) const {
    return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y * width + x)]);
  }
  [[nodiscard]] bool dark(int x, int y) const { return at(x, y) < 128; }
};
// The screen's pixels in `area`, as gray levels.
Gray shot(const Geometry& area);

// The bounding box, in screen coordinates, of the pixels in `area` within
// `tolerance` of the colour (r, g, b) on each channel; width 0 when none.
Geometry find_colour(const Geometry& area, int r, int g, int b, int tolerance = 24);
// Saves the whole screen as a PNG; its path.
std::string save_screen(const std::string& name);

struct Span {
  int from, to;  // inclusive
  [[nodiscard]] int middle() const { return (from + to) / 2; }
};
// Runs of lines (columns or rows) holding dark pixels, joined across gaps
// shorter than `gap`.
std::vector<Span> dark_runs(const Gray& g, bool columns, int margin, int gap);

// Opens the menu-bar entry at `x` (screen) and returns the text lines of its
// popover, as screen rows; empty if no popover opened.
std::vector<Span> open_menu(HostRun& run, const View& v, int x, std::size_t expected_lines);

}  // namespace morvel::e2e
