// Page menus in the real program: a local page installs a menu bar whose
// items carry shortcuts; real key presses and real clicks on the menu bar,
// on a context menu and on the about entry reach the page through its channel,
// a check item's mark changing first. A remote page is refused every call.
#include <algorithm>
#include <iostream>

#include "e2e.hpp"
#include "screen.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

std::string text(const json::value& v) { return json::serialize(v); }

// The visible window of the program other than its main window, or empty.
std::string other_window(HostRun& run) {
  std::string found;
  eventually([&] {
    for (const auto& id : visible_windows(run.child().pid()))
      if (id != run.window()) found = id;
    return !found.empty();
  });
  return found;
}

// The bounding box of the light pixels (a popover's face) in `area`, in screen
// coordinates; the page around it is dark.
Geometry light_box(const Geometry& area) {
  const Gray g = shot(area);
  int left = g.width, top = g.height, right = -1, bottom = -1;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (g.at(x, y) > 200) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {area.x + left, area.y + top, right - left + 1, bottom - top + 1};
}

}  // namespace

TEST(PageMenu, ShortcutsClicksContextMenuAndAboutReachThePage) {
  HostRun run("menu.html");
  auto ready = run.report("ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->at("previous"), json::value(true)) << "the application menu it replaced";
  const auto xid = run.window();
  const View v = view_of(run, ready->at("height"));
  ASSERT_GT(v.top, 0);

  // Shortcuts; the check item's mark is toggled before the page hears.
  press(xid, "ctrl+shift+y");
  EXPECT_EQ(text(*run.next_report("chosen")), R"({"id":"alpha","checked":false})");
  press(xid, "ctrl+shift+u");
  EXPECT_EQ(text(*run.next_report("chosen")), R"({"id":"mark","checked":true})");
  press(xid, "ctrl+shift+u");
  EXPECT_EQ(text(*run.next_report("chosen")), R"({"id":"mark","checked":false})");

  // The bar shows the page's two entries; the first opens four entries
  // (Alpha, Mark, Picture, About), and a click on one is a choice.
  std::vector<Span> entries;
  eventually([&] {
    entries = dark_runs(shot({v.window.x, v.window.y, 300, v.top}), true, 2, 8);
    return entries.size() == 2;
  });
  ASSERT_EQ(entries.size(), 2u) << "entries in the menu bar";
  const int page_x = v.window.x + entries[0].middle();
  auto lines = open_menu(run, v, page_x, 4);
  ASSERT_EQ(lines.size(), 4u) << "lines in the Page menu";
  click(page_x + 30, lines[0].middle());
  EXPECT_EQ(text(*run.next_report("chosen")), R"({"id":"alpha","checked":false})");
  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }));
  lines = open_menu(run, v, page_x, 4);
  ASSERT_EQ(lines.size(), 4u);
  click(page_x + 30, lines[1].middle());
  EXPECT_EQ(text(*run.next_report("chosen")), R"({"id":"mark","checked":true})");

  // A label changed while the menu is open changes in place: the same menu
  // stays open and grows to hold the longer label.
  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }));
  press(xid, "r");
  lines = open_menu(run, v, page_x, 4);
  ASSERT_EQ(lines.size(), 4u);
  const std::string open_menu_window = other_window(run);
  const int width_before = geometry(open_menu_window).width;
  ASSERT_TRUE(run.next_report("renamed"));
  EXPECT_TRUE(eventually([&] { return geometry(open_menu_window).width > width_before + 50; }))
      << width_before;
  auto shown = visible_windows(run.child().pid());
  std::sort(shown.begin(), shown.end());
  auto expected = std::vector<std::string>{xid, open_menu_window};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected) << "the open menu stayed open";
  press(open_menu_window, "Escape");

  // About opens the about dialog, filled from the item's record.
  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }));
  lines = open_menu(run, v, page_x, 4);
  ASSERT_EQ(lines.size(), 4u);
  click(page_x + 30, lines[3].middle());
  const std::string about = other_window(run);
  ASSERT_FALSE(about.empty()) << "no about dialog";
  const auto title = capture("xprop -id " + about + " WM_NAME 2>/dev/null");
  EXPECT_NE(title.find("Menu Demo"), std::string::npos) << title;
  press(about, "Escape");
  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }))
      << "the dialog closes";

  // A context menu at {"Logical": {"x": 10, "y": 20}}: its face starts 10 points
  // right of and 20 below the content's top-left corner.
  click(v.window.x + 600, v.window.y + v.top + 400);  // the page takes the keys again
  press(xid, "p");
  ASSERT_TRUE(run.next_report("popped"));
  const std::string popover = other_window(run);
  ASSERT_FALSE(popover.empty()) << "no context menu";
  const Geometry content{v.window.x, v.window.y + v.top, 400, 300};
  Geometry face;
  eventually([&] {
    face = light_box(content);
    return face.width > 0;
  });
  EXPECT_NEAR(face.x - content.x, 10, 2) << face.x << "," << face.y;
  EXPECT_NEAR(face.y - content.y, 20, 2) << face.x << "," << face.y;
  std::vector<Span> rows;
  eventually([&] {
    rows = dark_runs(shot(face), false, 4, 3);
    return rows.size() == 2;
  });
  ASSERT_EQ(rows.size(), 2u) << "lines in the context menu";
  click(face.x + 30, face.y + rows[1].middle());
  EXPECT_EQ(text(*run.next_report("chosen")), R"({"id":"also","checked":true})");

  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }));
  press(xid, "q");
  expect_exit_zero(run);
}

TEST(PageMenu, RemotePagesAreRefusedEveryCall) {
  HostRun run(http_server().url("menu.html"));
  auto refused = run.report("refused");
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, json::parse(R"({
      "new":{"err":"Command plugin:menu|new not allowed by ACL"},
      "createDefault":{"err":"Command plugin:menu|create_default not allowed by ACL"},
      "setAsAppMenu":{"err":"Command plugin:menu|set_as_app_menu not allowed by ACL"},
      "popup":{"err":"Command plugin:menu|popup not allowed by ACL"},
      "tray":{"err":"Command plugin:tray|new not allowed by ACL"}})"));
  expect_exit_zero(run);
}

// GTK would read "_" as a mnemonic mark and drop it: each label with
// underscores must show wider than the same label without them, in the menu
// bar and in a context menu.
TEST(PageMenu, UnderscoresInLabelsShowAsWritten) {
  HostRun run("menu_labels.html");
  auto ready = run.report("ready");
  ASSERT_TRUE(ready);
  const auto xid = run.window();
  const View v = view_of(run, ready->at("height"));
  ASSERT_GT(v.top, 0);

  std::vector<Span> entries;
  eventually([&] {
    entries = dark_runs(shot({v.window.x, v.window.y, 400, v.top}), true, 2, 8);
    return entries.size() == 2;
  });
  ASSERT_EQ(entries.size(), 2u) << "entries in the menu bar";
  const int with = entries[0].to - entries[0].from, without = entries[1].to - entries[1].from;
  EXPECT_GT(with, without + 3) << "\"my_menu\" is " << with << " px wide, \"mymenu\" " << without;

  click(v.window.x + 600, v.window.y + v.top + 400);  // the page takes the keys
  press(xid, "p");
  ASSERT_TRUE(run.next_report("popped"));
  const Geometry content{v.window.x, v.window.y + v.top, 400, 300};
  Geometry face;
  eventually([&] {
    face = light_box(content);
    return face.width > 0;
  });
  ASSERT_GT(face.width, 0) << "no context menu";
  std::vector<Span> rows;
  eventually([&] {
    rows = dark_runs(shot(face), false, 4, 3);
    return rows.size() == 2;
  });
  ASSERT_EQ(rows.size(), 2u) << "lines in the context menu";
  std::vector<int> widths;
  for (const auto& row : rows) {
    const auto columns =
        dark_runs(shot({face.x, face.y + row.from, face.width, row.to - row.from + 1}), true, 4, 12);
    widths.push_back(columns.empty() ? 0 : columns.back().to - columns.front().from);
  }
  EXPECT_GT(widths[0], widths[1] + 6)
      << "\"snake_case_item\" " << widths[0] << " px, \"snakecaseitem\" " << widths[1];
  std::cout << "screenshot: " << save_screen("morvel-menu-labels") << std::endl;
  press(other_window(run), "Escape");
  ASSERT_TRUE(eventually([&] { return visible_windows(run.child().pid()).size() == 1; }));
  press(xid, "q");
  expect_exit_zero(run);
}
