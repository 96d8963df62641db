// Desktop geometry: points and pixels, the two axes, centring, monitors and
// the screen that holds a window.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "shell/platform/geometry.hpp"

using namespace morvel::platform;
using morvel::platform::Rect;

namespace {

// A desktop of three screens, as AppKit reports their frames (bottom-up):
// the primary (1440 x 900, Retina), one to its right whose bottom edge lies
// 180 points lower (1920 x 1080, scale 1), and one above the primary (scale 2).
constexpr double kPrimaryHeight = 900;
const std::vector<Rect> kScreens = {
    {0, 0, 1440, 900},
    {1440, -180, 1920, 1080},
    {0, 900, 1280, 800},
};

TEST(Geometry, PointsAndPixels) {
  struct Case {
    LogicalSize size;
    double scale;
    PhysicalSize expected;
  };
  for (auto c : {Case{{1200, 800}, 1, {1200, 800}}, Case{{1200, 800}, 2, {2400, 1600}},
                 Case{{1000.25, 700.75}, 2, {2001, 1402}},  // halves round away from zero
                 Case{{100.2, 100.7}, 1.5, {150, 151}}, Case{{-3, 5}, 1, {0, 5}},
                 Case{{1e12, 1}, 1, {std::numeric_limits<std::uint32_t>::max(), 1}}}) {
    EXPECT_EQ(geometry::to_physical(c.size, c.scale), c.expected) << c.size.width << " x" << c.scale;
  }
  EXPECT_EQ(geometry::to_physical(LogicalPosition{-100.5, 20.25}, 2), (PhysicalPosition{-201, 41}));
  // Not a multiple of the scale: rounded, not truncated.
  EXPECT_EQ(geometry::to_physical(LogicalPosition{10.4, -10.4}, 1.5), (PhysicalPosition{16, -16}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(geometry::to_physical(LogicalPosition{nan, 1e12}, 1),
            (PhysicalPosition{0, std::numeric_limits<std::int32_t>::max()}));
  EXPECT_EQ(geometry::to_logical(PhysicalSize{2401, 1600}, 2), (LogicalSize{1200.5, 800}));
  EXPECT_EQ(geometry::to_logical(PhysicalPosition{-300, 90}, 1.5), (LogicalPosition{-200, 60}));
  EXPECT_EQ(geometry::to_logical(PhysicalPosition{7, 9}, 0), (LogicalPosition{7, 9}))
      << "no scale counts as 1";
  EXPECT_EQ(geometry::to_logical(PhysicalSize{7, 9}, std::numeric_limits<double>::quiet_NaN()),
            (LogicalSize{7, 9}));
}

TEST(Geometry, FlipsAcrossScreensOfDifferentScales) {
  // A window on the right-hand screen: frame (1500, 100) bottom-up, 800 x 600.
  const Rect frame{1500, 100, 800, 600};
  EXPECT_EQ(geometry::flip(frame, kPrimaryHeight), (Rect{1500, 200, 800, 600}));
  EXPECT_EQ(geometry::flip(geometry::flip(frame, kPrimaryHeight), kPrimaryHeight), frame);
  EXPECT_EQ(geometry::flip_within(frame, kPrimaryHeight, YAxis::Down), frame) << "top-down needs no flip";
  // The pointer: AppKit's bottom-up location, flipped.
  EXPECT_EQ(geometry::flip(LogicalPosition{10, 890}, kPrimaryHeight), (LogicalPosition{10, 10}));
  // Placing a window whose top-left corner is given: the frame's bottom-up origin.
  EXPECT_EQ(geometry::frame_origin({100, 50}, 828, kPrimaryHeight), (LogicalPosition{100, 22}));
  EXPECT_EQ(geometry::flip(Rect{100, 22, 1200, 828}, kPrimaryHeight).y, 50);
}

// Setting a content size reads back as set, whether the content area is the
// whole frame (a title bar over the page) or the frame less a 28-point title
// bar; the top-left corner stays.
TEST(Geometry, ContentSizesReadBackAsSet) {
  struct Case {
    Rect frame;
    LogicalSize content, wanted;
    Rect result;
  };
  for (auto c : {
           Case{{100, 50, 1200, 800}, {1200, 800}, {1200, 800}, {100, 50, 1200, 800}},  // unchanged
           Case{{100, 50, 1200, 800}, {1200, 800}, {800, 600}, {100, 250, 800, 600}},   // full-size content
           Case{{100, 50, 1200, 828}, {1200, 800}, {800, 600}, {100, 250, 800, 628}},   // below a title bar
           Case{{100, 50, 1200, 828}, {1200, 800}, {1200, 800}, {100, 50, 1200, 828}},
           Case{{0, 0, 500, 400}, {500, 372}, {1000, 700}, {0, -328, 1000, 728}},
           Case{{0, 0, 500, 428}, {500, 400}, {0, 0}, {0, 400, 0, 28}},
       }) {
    const Rect r = geometry::frame_for_content_size(c.frame, c.content, c.wanted);
    EXPECT_EQ(r, c.result) << c.wanted.width << " x " << c.wanted.height;
    // The content area follows the frame: it reads back as asked.
    EXPECT_EQ(r.width - (c.frame.width - c.content.width), c.wanted.width);
    EXPECT_EQ(r.height - (c.frame.height - c.content.height), c.wanted.height);
  }
}

TEST(Geometry, ViewPoints) {
  EXPECT_EQ(geometry::from_top_left({12, 34}, 600, true), (LogicalPosition{12, 34}));
  EXPECT_EQ(geometry::from_top_left({12, 34}, 600, false), (LogicalPosition{12, 566}));
}

// Centred in the usable area: clear of the menu bar and the Dock (or panels).
TEST(Geometry, CentringIsInTheUsableAreaAndInWholePoints) {
  struct Case {
    LogicalSize outer;
    Rect usable;
    LogicalPosition origin;
    const char* what;
  };
  for (const auto& c : std::vector<Case>{
           // The primary screen below a 25-point menu bar, above a Dock of 70 (bottom-up).
           {{1200, 828}, {0, 70, 1440, 805}, {120, 59}, "AppKit's visible frame"},
           {{1441, 100}, {0, 70, 1440, 805}, {-1, 423}, "halves away from zero"},
           {{800, 600}, kScreens[1], {2000, 60}, "a screen right of the primary"},
           // X11: a 1280 x 1024 screen with a 32-pixel panel at the top (top-down).
           {{640, 480}, {0, 32, 1280, 992}, {320, 288}, "below a panel"},
           {{2000, 2000}, {0, 0, 1280, 1024}, {-360, -488}, "larger than the screen"},
       }) {
    EXPECT_EQ(geometry::centred(c.outer, c.usable), c.origin) << c.what;
  }
}

// The monitors pages see: top-down physical pixels, each by its own scale.
TEST(Geometry, MonitorsOfBothAxes) {
  Desktop appkit{YAxis::Up, {}};
  const double scales[] = {2, 1, 2};
  for (std::size_t i = 0; i < kScreens.size(); ++i) {
    Rect visible = kScreens[i];
    if (i == 0) visible = {0, 70, 1440, 805};
    appkit.screens.push_back(Screen{"S" + std::to_string(i), kScreens[i], visible, scales[i]});
  }
  const geometry::DesktopMap map(appkit);
  const auto monitors = map.monitors();
  ASSERT_EQ(monitors.size(), 3u);
  EXPECT_EQ(monitors[0].position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(monitors[0].size, (PhysicalSize{2880, 1800}));
  EXPECT_EQ(monitors[0].work_position, (PhysicalPosition{0, 50}));
  EXPECT_EQ(monitors[0].work_size, (PhysicalSize{2880, 1610}));
  // The right-hand one starts at the primary's top edge; the one above lies
  // at negative y, in its own pixels.
  EXPECT_EQ(monitors[1].position, (PhysicalPosition{1440, 0}));
  EXPECT_EQ(monitors[1].size, (PhysicalSize{1920, 1080}));
  EXPECT_EQ(monitors[2].position, (PhysicalPosition{0, -1600}));
  EXPECT_EQ(map.primary(), monitors[0]);

  // Points: each monitor holds its left and top edges, not its right and bottom ones.
  struct Point {
    geometry::PhysicalPoint at;
    std::optional<std::size_t> monitor;
  };
  for (const auto& c :
       std::vector<Point>{{{0, 0}, 0},
                          {{2879.5, 1799.5}, 0},
                          {{2880, 0}, 1},
                          {{1440, 0}, 0},  // screens of other scales overlap in pixels: the first
                          {{3359, 1079}, 1},
                          {{3360, 10}, std::nullopt},
                          {{10, -1}, 2},
                          {{10, -1600}, 2},
                          {{10, -1601}, std::nullopt}}) {
    const auto m = map.at_physical_point(c.at);
    EXPECT_EQ(m ? std::optional<std::string>(m->name) : std::nullopt,
              c.monitor ? std::optional<std::string>("S" + std::to_string(*c.monitor)) : std::nullopt)
        << c.at.x << "," << c.at.y;
  }
  // The pointer's scale: that of the screen it is on, the primary's off every screen.
  EXPECT_EQ(map.scale_at({1500, 10}), 1);
  EXPECT_EQ(map.scale_at({10, -10}), 2);
  EXPECT_EQ(map.scale_at({-5000, 10}), 2);
  EXPECT_EQ(geometry::DesktopMap(Desktop{}).scale_at({0, 0}), 1) << "no screens";
}

// The window's monitor: the screen holding most of its frame, the first of
// equals, none when it is on no screen.
TEST(Geometry, TheScreenHoldingAWindow) {
  const geometry::DesktopMap map(Desktop{
      YAxis::Up, {Screen{"A", kScreens[0], kScreens[0], 2}, Screen{"B", kScreens[1], kScreens[1], 1}}});
  EXPECT_EQ(map.screen_holding(Rect{1200, 100, 800, 600}), 1u) << "most of it is on the right";
  EXPECT_EQ(map.screen_holding(Rect{1240, 100, 400, 600}), 0u) << "equal parts: the first";
  EXPECT_EQ(map.screen_holding(Rect{-900, 100, 800, 600}), std::nullopt);
  EXPECT_EQ(map.holding(Rect{-900, 100, 800, 600}), std::nullopt) << "no current monitor";
  EXPECT_EQ(map.holding(Rect{1240, 100, 400, 600})->name, "A");
  EXPECT_EQ(geometry::DesktopMap(Desktop{}).holding(Rect{0, 0, 10, 10}), std::nullopt) << "no screens";
}

}  // namespace
