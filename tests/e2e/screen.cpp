#include "screen.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

namespace morvel::e2e {

// The first group of `pattern` in `text` as a number, or -1.
int number(const std::string& text, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return -1;
  return std::stoi(m[1].str());
}

Geometry geometry(const std::string& xid) {
  const auto info = capture("xwininfo -id " + xid + " 2>/dev/null");
  return {number(info, R"(Absolute upper-left X:\s+(-?\d+))"),
          number(info, R"(Absolute upper-left Y:\s+(-?\d+))"), number(info, R"(Width: (\d+))"),
          number(info, R"(Height: (\d+))")};
}

// A shell command; its status.
int sh(const std::string& command) { return morvel::e2e::run(command); }

// The visible X windows of a process (its main window, open popovers, any other).
std::vector<std::string> visible_windows(pid_t pid) {
  const auto out = capture("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
  std::vector<std::string> ids;
  std::size_t start = 0;
  for (auto nl = out.find('\n'); nl != std::string::npos; start = nl + 1, nl = out.find('\n', start))
    if (nl > start) ids.push_back(out.substr(start, nl - start));
  return ids;
}

// Real key presses (XTEST) into the focused window, as a user types them.
void press(const std::string& xid, const std::string& keys) {
  sh("xdotool windowfocus --sync " + xid + " 2>/dev/null");
  sh("xdotool key --clearmodifiers " + keys);
}

void click(int x, int y, int button) {
  sh("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
     std::to_string(button));
}

// Polls `done` until it holds; a guard against a hang, not a timing check.
View view_of(HostRun& run, const json::value& page_height) {
  View v;
  v.window = geometry(run.window());
  v.top = v.window.height - static_cast<int>(page_height.to_number<double>());
  return v;
}

int as_int(const json::value& v) { return static_cast<int>(v.to_number<double>()); }

void expect_exit_zero(HostRun& run) {
  auto status = run.wait_exit();
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

Gray shot(const Geometry& area) {
  Gray g{area.width, area.height, {}};
  g.pixels = capture("import -window root -crop " + std::to_string(area.width) + "x" +
                     std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                     std::to_string(area.y) + " -colorspace Gray -depth 8 gray:-");
  if (g.pixels.size() != static_cast<std::size_t>(area.width * area.height))
    g.pixels.assign(g.pixels.size(), '\xff');
  return g;
}

Geometry find_colour(const Geometry& area, int r, int g, int b, int tolerance) {
  const std::string rgb =
      capture("import -window root -crop " + std::to_string(area.width) + "x" + std::to_string(area.height) +
              "+" + std::to_string(area.x) + "+" + std::to_string(area.y) + " -depth 8 rgb:-");
  if (rgb.size() != static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height) * 3)
    return {};
  int left = area.width, top = area.height, right = -1, bottom = -1;
  auto near = [&](std::size_t at, int want) {
    return std::abs(static_cast<unsigned char>(rgb[at]) - want) <= tolerance;
  };
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(area.width) + x) * 3;
      if (!near(at, r) || !near(at + 1, g) || !near(at + 2, b)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < 0) return {};
  return {area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

std::string save_screen(const std::string& name) {
  const std::string path = (std::filesystem::temp_directory_path() / (name + ".png")).string();
  sh("import -window root " + path);
  return path;
}

// Runs of lines (columns or rows) holding dark pixels, joined across gaps
// shorter than `gap`.
std::vector<Span> dark_runs(const Gray& g, bool columns, int margin, int gap) {
  std::vector<Span> runs;
  const int lines = columns ? g.width : g.height;
  const int across = columns ? g.height : g.width;
  for (int i = margin; i < lines - margin; ++i) {
    bool any = false;
    for (int j = margin; j < across - margin && !any; ++j) any = columns ? g.dark(i, j) : g.dark(j, i);
    if (!any) continue;
    if (!runs.empty() && i - runs.back().to <= gap) {
      runs.back().to = i;
    } else {
      runs.push_back(Span{i, i});
    }
  }
  return runs;
}

// Opens the menu-bar entry at `x` (screen) and returns the text lines of its
// popover, as screen rows; empty if no popover opened.
std::vector<Span> open_menu(HostRun& run, const View& v, int x, std::size_t expected_lines) {
  click(x, v.window.y + v.top / 2);
  std::string popover;
  eventually([&] {
    for (const auto& id : visible_windows(run.child().pid()))
      if (id != run.window()) popover = id;
    return !popover.empty();
  });
  if (popover.empty()) return {};
  const Geometry g = geometry(popover);
  std::vector<Span> lines;
  // Drawn on the next frame: wait for the text to be there.
  eventually([&] {
    lines = dark_runs(shot(g), false, 12, 3);
    return lines.size() == expected_lines;
  });
  for (auto& l : lines) {
    l.from += g.y;
    l.to += g.y;
  }
  return lines;
}

}  // namespace morvel::e2e
