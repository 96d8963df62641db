// Desktop arithmetic: points and pixels, the two desktops, centring, popups.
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
  struct Case { LogicalSize size; double scale; PhysicalSize expected; };
  for (auto c : {Case{{1200, 800}, 1, {1200, 800}}, Case{{1200, 800}, 2, {2400, 1600}},
                 Case{{1000.25, 700.75}, 2, {2001, 1402}},  // halves round away from zero
                 Case{{100.2, 100.7}, 1.5, {150, 151}}, Case{{-3, 5}, 1, {0, 5}},
                 Case{{1e12, 1}, 1, {std::numeric_limits<std::uint32_t>::max(), 1}}}) {
    EXPECT_EQ(geometry::to_physical(c.size, c.scale), c.expected) << c.size.width << " x" << c.scale;
  }
  EXPECT_EQ(geometry::to_physical(LogicalPosition{-100.5, 20.25}, 2), (PhysicalPosition{-201, 41}));
  EXPECT_EQ(geometry::to_logical(PhysicalSize{2401, 1600}, 2), (LogicalSize{1200.5, 800}));
  EXPECT_EQ(geometry::to_logical(PhysicalPosition{-300, 90}, 1.5), (LogicalPosition{-200, 60}));
  EXPECT_EQ(geometry::to_logical(PhysicalPosition{7, 9}, 0), (LogicalPosition{7, 9})) << "no scale counts as 1";
}

TEST(Geometry, FlipsAcrossScreensOfDifferentScales) {
  // A window on the right-hand screen: frame (1500, 100) bottom-up, 800 x 600.
  const Rect frame{1500, 100, 800, 600};
  EXPECT_EQ(geometry::flip(frame, kPrimaryHeight), (Rect{1500, 200, 800, 600}));
  EXPECT_EQ(geometry::flip(geometry::flip(frame, kPrimaryHeight), kPrimaryHeight), frame);
  // Its physical place uses the scale of the screen it is on.
  EXPECT_EQ(geometry::physical_area(frame, kPrimaryHeight, 1), (geometry::PhysicalArea{{1500, 200}, {800, 600}}));
  // The screens as monitors: the right-hand one starts at the primary's top
  // edge; the one above lies at negative y, in its own pixels.
  EXPECT_EQ(geometry::physical_area(kScreens[0], kPrimaryHeight, 2), (geometry::PhysicalArea{{0, 0}, {2880, 1800}}));
  EXPECT_EQ(geometry::physical_area(kScreens[1], kPrimaryHeight, 1),
            (geometry::PhysicalArea{{1440, 0}, {1920, 1080}}));
  EXPECT_EQ(geometry::physical_area(kScreens[2], kPrimaryHeight, 2),
            (geometry::PhysicalArea{{0, -1600}, {2560, 1600}}));
  // The pointer: AppKit's bottom-up location, flipped.
  EXPECT_EQ(geometry::flip(LogicalPosition{10, 890}, kPrimaryHeight), (LogicalPosition{10, 10}));
  // Placing a window whose top-left corner is given: the frame's bottom-up origin.
  EXPECT_EQ(geometry::frame_origin({100, 50}, 828, kPrimaryHeight), (LogicalPosition{100, 22}));
  EXPECT_EQ(geometry::flip(Rect{100, 22, 1200, 828}, kPrimaryHeight).y, 50);
}

TEST(Geometry, CentringIsExactAndInWholePoints) {
  // The usable part of the primary screen: below the menu bar, above a Dock of 70.
  const Rect visible{0, 70, 1440, 805};
  EXPECT_EQ(geometry::centred_origin({1200, 828}, visible), (LogicalPosition{120, 59}));
  EXPECT_EQ(geometry::centred_origin({1441, 100}, visible), (LogicalPosition{-1, 423})) << "halves away from zero";
  // On the right-hand screen.
  EXPECT_EQ(geometry::centred_origin({800, 600}, kScreens[1]), (LogicalPosition{2000, 60}));
}

// Setting a content size reads back as set, whether the content area is the
// whole frame (a title bar over the page) or the frame less a 28-point title
// bar; the top-left corner stays.
TEST(Geometry, ContentSizesReadBackAsSet) {
  struct Case { Rect frame; LogicalSize content, wanted; Rect result; };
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

TEST(Geometry, ScreensHoldingPointsAndWindows) {
  struct Case { LogicalPosition point; std::optional<std::size_t> screen; };
  for (auto c : {Case{{0, 0}, 0}, Case{{1439.5, 899.5}, 0}, Case{{1440, 0}, 1}, Case{{3359, 1079}, 1},
                 Case{{3360, 10}, std::nullopt}, Case{{10, -1}, 2}, Case{{10, -800}, 2},
                 Case{{10, -801}, std::nullopt}, Case{{1500, 1079.9}, 1}, Case{{100, 900}, std::nullopt}}) {
    EXPECT_EQ(geometry::screen_at(kScreens, c.point, kPrimaryHeight), c.screen) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(geometry::screen_of(kScreens, Rect{1200, 100, 800, 600}), 1u) << "most of it is on the right";
  EXPECT_EQ(geometry::screen_of(kScreens, Rect{1240, 100, 400, 600}), 0u) << "equal parts: the first";
  EXPECT_EQ(geometry::screen_of(kScreens, Rect{-900, 100, 800, 600}), std::nullopt);
}

TEST(Geometry, PopupPointsAndViewPoints) {
  // 10 points right of and 20 below the content's top-left corner, in a
  // content view 828 points tall whose origin is its bottom-left corner.
  EXPECT_EQ(geometry::popup_point({10, 20, false}, 2, 828), (LogicalPosition{10, 808}));
  EXPECT_EQ(geometry::popup_point({20, 40, true}, 2, 828), (LogicalPosition{10, 808}));
  EXPECT_EQ(geometry::popup_point({15, 30, true}, 1.5, 600), (LogicalPosition{10, 580}));
  EXPECT_EQ(geometry::from_top_left({12, 34}, 600, true), (LogicalPosition{12, 34}));
  EXPECT_EQ(geometry::from_top_left({12, 34}, 600, false), (LogicalPosition{12, 566}));
}

}  // namespace
