// What AppKit takes, computed without AppKit: key equivalents, the menu bar
// plan, window sizes, styles and levels, cursors, the Dock tile's progress,
// the about panel, mouse buttons and modifier keys, response headers.
#include <gtest/gtest.h>

#include <set>

#include "shell/menu.hpp"
#include "shell/platform/appkit/about.hpp"
#include "shell/platform/appkit/cursors.hpp"
#include "shell/platform/appkit/dock.hpp"
#include "shell/platform/appkit/headers.hpp"
#include "shell/platform/appkit/keys.hpp"
#include "shell/platform/appkit/menu_plan.hpp"
#include "shell/platform/appkit/window_size.hpp"
#include "shell/platform/appkit/window_style.hpp"

using namespace morvel::platform;
using namespace morvel::platform::appkit;

namespace {

TEST(AppKitKeys, ShortcutsBecomeOneCharacterAndModifierFlags) {
  struct Case {
    std::uint8_t modifiers;
    const char* key;
    const char* characters;
    std::uint64_t flags;
  };
  const std::uint64_t cmd = kCommandFlag;
  for (auto c : {
           Case{kCommand, "z", "z", cmd},
           Case{kCommand | kShift, "Z", "z", cmd | kShiftFlag},  // Shift lives in the flags only
           Case{kControl | kCommand, "f", "f", cmd | kControlFlag},
           Case{kOption | kCommand, "h", "h", cmd | kOptionFlag}, Case{kCommand, "1", "1", cmd},
           Case{kCommand, ",", ",", cmd}, Case{0, "F1", "\xEF\x9C\x84", 0},  // NSF1FunctionKey U+F704
           Case{0, "F11", "\xEF\x9C\x8E", 0},                                // NSF11FunctionKey U+F70E
           Case{kShift, "f24", "\xEF\x9C\x9B", kShiftFlag},                  // NSF24FunctionKey U+F71B
           Case{kCommand, "Up", "\xEF\x9C\x80", cmd},                        // NSUpArrowFunctionKey U+F700
           Case{kCommand, "ArrowRight", "\xEF\x9C\x83", cmd},
           Case{kCommand, "PageDown", "\xEF\x9C\xAD", cmd},  // NSPageDownFunctionKey U+F72D
           Case{kCommand, "Delete", "\xEF\x9C\xA8", cmd},    // NSDeleteFunctionKey U+F728
           Case{kCommand, "Backspace", "\x08", cmd}, Case{kCommand, "Enter", "\r", cmd},
           Case{kCommand, "esc", "\x1B", cmd}, Case{kCommand, "Space", " ", cmd},
           Case{kCommand, "Comma", ",", cmd}, Case{kCommand, "BracketLeft", "[", cmd},
           Case{kCommand, "KeyQ", "q", cmd}, Case{kCommand, "Digit5", "5", cmd},
           Case{kCommand, "\xC3\xA9", "\xC3\xA9", cmd},        // é, one character of two bytes
           Case{0, "PrintScreen", "\xEF\x9C\xAE", 0},          // NSPrintScreenFunctionKey U+F72E
           Case{0, "ScrollLock", "\xEF\x9C\xAF", 0},           // NSScrollLockFunctionKey U+F72F
           Case{kShift, "Pause", "\xEF\x9C\xB0", kShiftFlag},  // NSPauseFunctionKey U+F730
           // Keypad keys answer only the keypad: the flag tells them from the main keyboard's.
           Case{kCommand, "Numpad7", "7", cmd | kNumericPadFlag},
           Case{kCommand, "num0", "0", cmd | kNumericPadFlag},
           Case{kCommand, "NumpadAdd", "+", cmd | kNumericPadFlag},
           Case{kCommand, "NumpadSubtract", "-", cmd | kNumericPadFlag},
           Case{kCommand, "NumpadMultiply", "*", cmd | kNumericPadFlag},
           Case{kCommand, "NumpadDivide", "/", cmd | kNumericPadFlag},
           Case{kCommand, "NumpadDecimal", ".", cmd | kNumericPadFlag},
           Case{kCommand, "NumpadEqual", "=", cmd | kNumericPadFlag},
           Case{0, "NumpadEnter", "\x03", kNumericPadFlag},  // NSEnterCharacter
       }) {
    EXPECT_EQ(key_equivalent(Accelerator{c.modifiers, c.key}), (KeyEquivalent{c.characters, c.flags}))
        << c.key;
  }
  for (const char* none : {"F25", "F0", "CapsLock", "NumLock", "AudioVolumeUp", "AudioVolumeDown",
                           "AudioVolumeMute", "KeyAB", "Digit10", "Numpad10", "NumpadComma", ""})
    EXPECT_EQ(key_equivalent(Accelerator{kCommand, none}), KeyEquivalent{}) << none;
  EXPECT_EQ(key_equivalent(std::nullopt), KeyEquivalent{});
}

TEST(AppKitKeys, EveryNamedKeyOfTheModelIsMatchedOrLeftOutOnPurpose) {
  // AppKit has no key equivalent for the lock keys and the volume keys.
  const std::set<std::string_view> unmatched = {"CapsLock", "NumLock", "AudioVolumeUp", "AudioVolumeDown",
                                                "AudioVolumeMute"};
  // Compares two truths, so it fails both ways: when a named key has no character and is not
  // listed, and when a listed key gains one. A key added to kNamedKeys has to be mapped or put in
  // the set.
  for (std::string_view key : kNamedKeys)
    EXPECT_EQ(key_character(key).empty(), unmatched.contains(key)) << key;
}

TEST(AppKitMenu, TheStandardMenuBarAsNativeItems) {
  const auto snapshot = morvel::shell::snapshot(*morvel::shell::standard_menu("Morvel"));
  const MenuBarPlan bar = plan_menu_bar(snapshot);
  // Stops here on a wrong count, as the indexes below reach up to 5.
  ASSERT_EQ(bar.items.size(), 6u);
  for (const auto& item : bar.items) EXPECT_EQ(item.role, ItemRole::Submenu) << item.title;
  // The Windows and Help menus are told to the caller by node key, not by position, so both are
  // compared with keys from the snapshot.
  EXPECT_EQ(bar.windows_menu, snapshot.submenus[4].key);
  EXPECT_EQ(bar.help_menu, snapshot.submenus[5].key);
  EXPECT_EQ(bar.items[2].node_key, snapshot.submenus[2].key);

  const auto& app = bar.items[0].children;
  ASSERT_EQ(app.size(), 8u);
  EXPECT_EQ(app[0].title, "About Morvel");
  EXPECT_EQ(app[0].role, ItemRole::Reported) << "the core shows the about panel";
  EXPECT_EQ(app[0].action, StandardAction::About);
  // A reported item needs its node's key, since that is how a click is traced back to the entry in
  // the core's menu.
  EXPECT_EQ(app[0].node_key, snapshot.submenus[0].children[0].key);
  EXPECT_EQ(app[1].role, ItemRole::Separator);
  EXPECT_EQ(app[2].role, ItemRole::Services);
  EXPECT_EQ(app[2].title, "Services");
  EXPECT_EQ(app[5].role, ItemRole::Standard);
  // The character stays a bare "h"; Option shows in the flags alone.
  EXPECT_EQ(app[5].key, (KeyEquivalent{"h", kCommandFlag | kOptionFlag}));
  EXPECT_EQ(app[7].key, (KeyEquivalent{"q", kCommandFlag}));

  // Full screen keeps only its own shortcut: an AppKit item has one key equivalent.
  const auto& view = bar.items[3].children;
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].action, StandardAction::Fullscreen);
  EXPECT_EQ(view[0].key, (KeyEquivalent{"f", kCommandFlag | kControlFlag}));

  const auto& edit = bar.items[2].children;
  EXPECT_EQ(edit[1].title, "Redo");
  // Shift + Z again comes out as a small "z" with the shift flag.
  EXPECT_EQ(edit[1].key, (KeyEquivalent{"z", kCommandFlag | kShiftFlag}));
  EXPECT_EQ(edit[3].title, "Cut") << "mnemonic markers are gone";
}

// Builds a small tree by hand with keys 10 to 15, so that each planned item can be traced to its
// node.
TEST(AppKitMenu, PageItemsReportTheirKeysAndShowTheirMarksAndImages) {
  MenuSnapshot snapshot;
  snapshot.id = "bar";
  MenuNode sub{MenuNode::Kind::Submenu, "s1", "Tools"};
  sub.key = 10;
  sub.icon = MenuImage{"Folder", std::nullopt};
  MenuNode plain{MenuNode::Kind::Item, "i1", "Run"};
  plain.key = 11;
  plain.accelerator = Accelerator{kCommand | kShift, "R"};
  // A second shortcut that the plan has to drop: only the first accelerator, Shift + Command + R,
  // reaches the item.
  plain.extra_accelerators = {Accelerator{0, "F5"}};
  MenuNode check{MenuNode::Kind::Check, "c1", "Wrap"};
  check.key = 12;
  check.checked = true;
  check.enabled = false;
  MenuNode nested{MenuNode::Kind::Submenu, "s2", "More"};
  nested.key = 13;
  MenuNode picture{MenuNode::Kind::Icon, "k1", "Picture"};
  picture.key = 14;
  // A 2 x 2 image at four bytes a pixel: 2 * 2 * 4 = 16 bytes. It has no native name, so the plan
  // must carry the pixels.
  picture.icon = MenuImage{{}, SharedImage{std::make_shared<const std::vector<std::uint8_t>>(16, 0), 2, 2}};
  nested.children.push_back(picture);
  // Children are held by value, so nested must have its picture before it is copied in here.
  // Changing check further down leaves the snapshot as it is.
  sub.children = {plain, check, MenuNode{MenuNode::Kind::Separator}, nested};
  MenuNode loose{MenuNode::Kind::Item, "top", "Loose"};
  loose.key = 15;
  // An entry that is not a submenu may stand at the top level too; it is planned as a reported
  // item.
  snapshot.submenus = {sub, loose};
  snapshot.windows_menu_id = "top";  // not a submenu: not registered
  snapshot.help_menu_id = "s1";

  const MenuBarPlan bar = plan_menu_bar(snapshot);
  EXPECT_FALSE(bar.windows_menu);
  // The snapshot names the menu by id, "s1"; the plan answers with that node's key.
  EXPECT_EQ(bar.help_menu, 10u);
  ASSERT_TRUE(bar.items[0].image);
  EXPECT_EQ(bar.items[0].image->native_name, "Folder");
  const auto& items = bar.items[0].children;
  ASSERT_EQ(items.size(), 4u);
  // Plain, check and icon entries all come out as Reported; what sets them apart is the mark, the
  // enabled state and the image.
  EXPECT_EQ(items[0].role, ItemRole::Reported);
  EXPECT_EQ(items[0].node_key, 11u);
  EXPECT_EQ(items[0].key, (KeyEquivalent{"r", kCommandFlag | kShiftFlag})) << "F5 has no place";
  EXPECT_FALSE(items[0].checked);
  EXPECT_EQ(items[1].role, ItemRole::Reported);
  EXPECT_TRUE(items[1].checked);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_FALSE(items[1].image);
  EXPECT_EQ(items[2].role, ItemRole::Separator);
  ASSERT_EQ(items[3].children.size(), 1u);
  EXPECT_EQ(items[3].children[0].role, ItemRole::Reported);
  EXPECT_EQ(items[3].children[0].node_key, 14u);
  // Both the image and its pixels are optional, so both are tested before the width is read.
  ASSERT_TRUE(items[3].children[0].image && items[3].children[0].image->pixels);
  EXPECT_EQ(items[3].children[0].image->pixels->width, 2u);
  EXPECT_EQ(bar.items[1].role, ItemRole::Reported);

  // One node on its own, as the in-place change hands it over: the same plan.
  check.checked = false;
  // The key stays 12 after the change, so the new plan can still be matched to the item already in
  // the menu.
  const MenuItemPlan changed = plan_item(check);
  EXPECT_EQ(changed.node_key, 12u);
  EXPECT_FALSE(changed.checked);
}

TEST(AppKitMenu, ImagesFitTheHeightOfAnEntry) {
  struct Case {
    LogicalSize natural, points;
  };
  for (auto c : {Case{{16, 16}, {16, 16}}, Case{{32, 32}, {16, 16}}, Case{{64, 32}, {16, 8}},
                 Case{{10, 20}, {8, 16}}, Case{{8, 8}, {16, 16}}, Case{{12.5, 25}, {8, 16}},
                 Case{{0, 5}, {0, 0}}, Case{{5, 0}, {0, 0}}, Case{{-4, 4}, {0, 0}}}) {
    EXPECT_EQ(menu_image_size(c.natural), c.points) << c.natural.width << " x " << c.natural.height;
  }
}

// The system's items of a menu (the Windows menu's windows, the Help menu's
// search field) survive a refill; ours are replaced where they stood.
TEST(AppKitMenu, ARefillKeepsTheSystemsItems) {
  struct Case {
    std::vector<bool> ours;
    MenuRefill refill;
  };
  for (const auto& c : {
           Case{{}, {{}, 0}}, Case{{true, true, true}, {{2, 1, 0}, 0}},
           Case{{true, true, false, false}, {{1, 0}, 0}},  // ours, then the list of windows
           Case{{false, true, true}, {{2, 1}, 1}},         // the search field, then ours
           Case{{true, false, true}, {{2, 0}, 0}},
           Case{{false, false}, {{}, 0}},  // only the system's: ours go on top
       }) {
    EXPECT_EQ(plan_refill(c.ours), c.refill) << testing::PrintToString(c.ours);
  }
}

// Items inserted or removed one at a time land among ours, at our n-th item,
// whatever the system has put between them.
TEST(AppKitMenu, InsertsAndRemovalsCountOnlyOurItems) {
  struct Insert {
    std::vector<bool> ours;
    std::size_t position;
    std::size_t at;
  };
  for (const auto& c : {
           Insert{{}, 0, 0},
           Insert{{}, 3, 0},  // nothing yet: on top
           Insert{{true, true}, 0, 0},
           Insert{{true, true}, 1, 1},
           Insert{{true, true}, 2, 2},
           Insert{{true, true}, 9, 2},                // past the end: after our last
           Insert{{false, true, true}, 0, 1},         // after the search field
           Insert{{true, true, false, false}, 2, 2},  // before the list of windows
           Insert{{true, false, true}, 1, 2},
           Insert{{false, false}, 0, 0},
       }) {
    EXPECT_EQ(plan_insert(c.ours, c.position), c.at)
        << testing::PrintToString(c.ours) << " at " << c.position;
  }
  struct Remove {
    std::vector<bool> ours;
    std::size_t position, count;
    std::vector<std::size_t> indices;
  };
  for (const auto& c : {
           Remove{{true, true, true}, 1, 1, {1}},
           Remove{{true, true, true}, 0, 3, {2, 1, 0}},
           Remove{{true, true, true}, 2, 5, {2}},          // only those there are
           Remove{{true, true, true}, 3, 1, {}},           // past the end: nothing
           Remove{{false, true, false, true}, 1, 1, {3}},  // the system's items are skipped
           Remove{{false, true, false, true}, 0, 2, {3, 1}},
           Remove{{true, true}, 0, 0, {}},
       }) {
    EXPECT_EQ(plan_remove(c.ours, c.position, c.count), c.indices)
        << testing::PrintToString(c.ours) << " from " << c.position << " x" << c.count;
  }
}

TEST(AppKitWindow, StylesFollowTheTitleBarStyleAndButtons) {
  WindowSpec spec;
  const std::uint64_t framed = kTitledStyle | kClosableStyle | kMiniaturizableStyle | kResizableStyle;
  struct Case {
    TitleBarStyle style;
    std::uint64_t mask;
    bool transparent;
  };
  for (auto c : {Case{TitleBarStyle::Overlay, framed | kFullSizeContentViewStyle, true},
                 Case{TitleBarStyle::Transparent, framed, true},
                 Case{TitleBarStyle::Visible, framed | kFullSizeContentViewStyle, false}}) {
    spec.title_bar_style = c.style;
    const WindowStyle style = window_style(spec);
    EXPECT_EQ(style.style_mask, c.mask) << static_cast<int>(c.style);
    EXPECT_EQ(style.titlebar_transparent, c.transparent) << static_cast<int>(c.style);
    EXPECT_TRUE(style.zoom_button_enabled);
    EXPECT_FALSE(style.title_hidden);
  }
  spec = {};
  spec.closable = false;
  spec.maximizable = false;
  spec.hidden_title = true;
  auto style = window_style(spec);
  EXPECT_EQ(style.style_mask & kClosableStyle, 0u);
  EXPECT_FALSE(style.zoom_button_enabled);
  EXPECT_TRUE(style.title_hidden);
  spec = {};
  spec.resizable = false;
  EXPECT_FALSE(window_style(spec).zoom_button_enabled) << "a window that cannot resize cannot zoom";
  spec.decorations = false;
  EXPECT_EQ(window_style(spec).style_mask, 0u) << "borderless";
  spec.resizable = true;
  EXPECT_EQ(window_style(spec).style_mask, kResizableStyle);
}

TEST(AppKitWindow, FlagsChangeTheLookOneByOne) {
  WindowLook look;
  // The result says whether the flag belongs to the look at all; for those that do, the caller has
  // a new style to apply.
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Resizable, false));
  EXPECT_FALSE(window_style(look).zoom_button_enabled) << "the zoom button follows resizing too";
  EXPECT_EQ(window_style(look).style_mask & kResizableStyle, 0u);
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Resizable, true));
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Maximizable, false));
  // Zooming needs both flags: Resizable is on again here, yet Maximizable alone turns the button
  // off and leaves the resize bit in place.
  EXPECT_FALSE(window_style(look).zoom_button_enabled);
  EXPECT_NE(window_style(look).style_mask & kResizableStyle, 0u);
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Minimizable, false));
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Closable, false));
  // Minimizable and Closable are off by now and their bits gone. Resizable was restored, and the
  // full-size bit comes from the default title bar style.
  EXPECT_EQ(window_style(look).style_mask, kTitledStyle | kResizableStyle | kFullSizeContentViewStyle);
  // Without decorations and back: the buttons come back as they were set.
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Decorations, false));
  EXPECT_EQ(window_style(look).style_mask, kResizableStyle);
  EXPECT_TRUE(set_look_flag(look, WindowFlag::Decorations, true));
  // The buttons that were off stay off: removing the decorations hides the other fields of the
  // look and does not overwrite them.
  EXPECT_EQ(window_style(look).style_mask, kTitledStyle | kResizableStyle | kFullSizeContentViewStyle);
  look.title_bar_style = TitleBarStyle::Transparent;
  EXPECT_TRUE(window_style(look).titlebar_transparent);
  // The title bar style is read afresh at each call, so changing the field is enough to drop the
  // full-size bit.
  EXPECT_EQ(window_style(look).style_mask & kFullSizeContentViewStyle, 0u);

  const WindowLook before = look;
  // Flags that have no part in the style: each must be turned down and leave the look untouched,
  // which the comparison with the copy proves.
  for (auto flag : {WindowFlag::AlwaysOnTop, WindowFlag::Shadow, WindowFlag::Focusable, WindowFlag::Enabled,
                    WindowFlag::SkipTaskbar, WindowFlag::CursorVisible})
    EXPECT_FALSE(set_look_flag(look, flag, false)) << static_cast<int>(flag);
  EXPECT_EQ(look, before);

  WindowSpec spec;
  spec.minimizable = false;
  spec.title_bar_style = TitleBarStyle::Overlay;
  // A spec can be styled directly or by way of its look, and both must agree, or a window would
  // change its style at the first flag change.
  EXPECT_EQ(window_style(window_look(spec)), window_style(spec));
  EXPECT_FALSE(window_look(spec).minimizable);
}

TEST(AppKitWindow, TheMaskKeepsFullScreenAndReadsBackAsState) {
  const WindowStyle plain = window_style(WindowLook{});
  // The full-screen bit is taken from the current mask and all the others from the wanted style. A
  // plain assignment would lose the bit while the window is in full screen.
  EXPECT_EQ(next_style_mask(kTitledStyle | kFullScreenStyle, plain), plain.style_mask | kFullScreenStyle);
  EXPECT_EQ(next_style_mask(kTitledStyle, plain), plain.style_mask);
  WindowStyle claims_full_screen = plain;
  claims_full_screen.style_mask |= kFullScreenStyle;
  // The other direction: a full-screen bit in the wanted style is dropped when the current mask
  // lacks it.
  EXPECT_EQ(next_style_mask(0, claims_full_screen), plain.style_mask) << "only AppKit enters full screen";

  // The first field is full screen and the third resizable, as the next check shows with just
  // those two bits set.
  EXPECT_EQ(mask_state(plain.style_mask), (MaskState{false, true, true, true, true}));
  EXPECT_EQ(mask_state(kResizableStyle | kFullScreenStyle), (MaskState{true, false, true, false, false}));
  EXPECT_EQ(mask_state(0), MaskState{});
}

TEST(AppKitWindow, LevelsOnTopWinOverTheBottom) {
  // The first argument asks for on top, the second for the bottom; when both are set the second is
  // ignored.
  EXPECT_EQ(window_level(false, false), WindowLevel::Normal);
  EXPECT_EQ(window_level(true, false), WindowLevel::Floating);
  EXPECT_EQ(window_level(false, true), WindowLevel::BelowNormal);
  EXPECT_EQ(window_level(true, true), WindowLevel::Floating);
}

TEST(AppKitCursors, EachKeywordHasTheClosestSystemCursor) {
  using C = CursorIcon;
  using S = SystemCursor;
  struct Case {
    C icon;
    S cursor;
  };
  for (auto c : {Case{C::Default, S::Arrow},
                 Case{C::Text, S::IBeam},
                 Case{C::VerticalText, S::IBeamVertical},
                 Case{C::Hand, S::PointingHand},
                 Case{C::Grab, S::OpenHand},
                 Case{C::Grabbing, S::ClosedHand},
                 Case{C::Move, S::OpenHand},
                 Case{C::NotAllowed, S::OperationNotAllowed},
                 Case{C::NoDrop, S::OperationNotAllowed},
                 Case{C::ContextMenu, S::ContextualMenu},
                 Case{C::Alias, S::DragLink},
                 Case{C::Copy, S::DragCopy},
                 Case{C::EResize, S::ResizeRight},
                 Case{C::WResize, S::ResizeLeft},
                 Case{C::NResize, S::ResizeUp},
                 Case{C::SResize, S::ResizeDown},
                 Case{C::EwResize, S::ResizeLeftRight},
                 Case{C::ColResize, S::ResizeLeftRight},
                 Case{C::NsResize, S::ResizeUpDown},
                 Case{C::RowResize, S::ResizeUpDown},
                 Case{C::Cell, S::Crosshair},
                 Case{C::Wait, S::Arrow},
                 Case{C::NwseResize, S::Arrow},
                 Case{C::ZoomIn, S::Arrow}}) {
    EXPECT_EQ(system_cursor(c.icon), c.cursor) << static_cast<int>(c.icon);
  }
}

TEST(AppKitWindowSize, ContentIsHeldBetweenTheLimitsEachDimensionOnItsOwn) {
  constexpr double kAppKitNone = 3.4028234663852886e38;  // contentMaxSize's "no maximum" (FLT_MAX)
  struct Case {
    LogicalSize wanted, min, max, held;
  };
  for (const Case& c : {
           Case{{300, 200}, {500, 400}, {0, 0}, {500, 400}},  // below the minimum
           Case{{500, 400}, {500, 400}, {0, 0}, {500, 400}},  // at it
           Case{{501, 399}, {500, 400}, {0, 0}, {501, 400}},  // each dimension on its own
           Case{{700, 600}, {0, 0}, {400, 300}, {400, 300}},  // above the maximum
           Case{{400, 300}, {0, 0}, {400, 300}, {400, 300}},  // at it
           Case{{700, 200}, {0, 0}, {400, 0}, {400, 200}},    // a maximum of 0: none
           Case{{700, 600}, {0, 0}, {kAppKitNone, kAppKitNone}, {700, 600}},
           Case{{100, 100}, {500, 400}, {400, 300}, {500, 400}},  // the minimum wins
           Case{{480, 360}, {0, 0}, {0, 0}, {480, 360}},
       }) {
    EXPECT_EQ(content_within(c.wanted, {c.min, c.max}), c.held)
        << c.wanted.width << "x" << c.wanted.height << " within " << c.min.width << "x" << c.min.height
        << " .. " << c.max.width << "x" << c.max.height;
  }
}

TEST(AppKitWindowSize, AFrameKeepsItsTopLeftCornerAndItsTitleBar) {
  const ContentLimits limits{{500, 400}, {800, 600}};
  // A titled window: its frame is 28 points taller than its content area.
  const Rect frame{100, 200, 480, 388};
  const LogicalSize content{480, 360};
  // Asked for less than the minimum: the content is 500 x 400, the top edge asked for (y + height = 528)
  // kept.
  EXPECT_EQ(frame_within_limits(frame, content, {100, 300, 300, 228}, limits), (Rect{100, 100, 500, 428}));
  // More than the maximum, elsewhere: held at 800 x 600, that frame's top-left corner kept.
  EXPECT_EQ(frame_within_limits(frame, content, {0, 0, 2000, 1000}, limits), (Rect{0, 372, 800, 628}));
  // Within the limits: as asked.
  EXPECT_EQ(frame_within_limits(frame, content, {10, 20, 600, 528}, limits), (Rect{10, 20, 600, 528}));
  // Content that fills the frame (a title bar over the page), a screen's frame asked for.
  EXPECT_EQ(frame_within_limits({0, 0, 480, 360}, {480, 360}, {0, 0, 1440, 900}, limits),
            (Rect{0, 300, 800, 600}));
  EXPECT_EQ(frame_within_limits({0, 0, 480, 360}, {480, 360}, {0, 0, 1440, 900}, {}),
            (Rect{0, 0, 1440, 900}));
}

TEST(AppKitDock, ProgressChangesPartByPart) {
  using S = ProgressStatus;
  // Each step feeds the last result back in, so an update that leaves out the status or the value
  // must keep the old one. The fields are shown, indeterminate and the fraction from 0 to 1.
  DockProgress p;
  p = next_dock_progress(p, {S::Normal, 40});
  // Percent becomes a fraction: 40 / 100 = 0.4.
  EXPECT_EQ(p, (DockProgress{true, false, 0.4}));
  p = next_dock_progress(p, {std::nullopt, 75});
  EXPECT_EQ(p, (DockProgress{true, false, 0.75})) << "the status stays";
  p = next_dock_progress(p, {S::Indeterminate, std::nullopt});
  EXPECT_EQ(p, (DockProgress{true, true, 0.75})) << "the value stays";
  // p is not reassigned in the loop, so both statuses start from the indeterminate bar and have to
  // clear that flag.
  for (S shown_as_normal : {S::Paused, S::Error}) {
    EXPECT_EQ(next_dock_progress(p, {shown_as_normal, std::nullopt}), (DockProgress{true, false, 0.75}));
  }
  p = next_dock_progress(p, {S::None, std::nullopt});
  EXPECT_FALSE(p.shown);
  p = next_dock_progress(p, {std::nullopt, 100});
  // The value is kept although the bar is hidden, and a later status can show it.
  EXPECT_EQ(p, (DockProgress{false, false, 1.0})) << "a value alone does not show the bar";
  // Values above 100 are held at the full bar: 250 gives 1.0, not 2.5.
  EXPECT_EQ(next_dock_progress({}, {S::Normal, 250}).value, 1.0);

  // In a tile 128 wide the bar leaves 16 at each side, 128 - 2 * 16 = 96, and is 16 high, 8 from
  // the edge.
  EXPECT_EQ(dock_progress_frame({128, 128}), (Rect{16, 8, 96, 16}));
}

TEST(AppKitAbout, VersionsAndTheCreditsParagraphs) {
  AboutPanel panel;
  EXPECT_EQ(plan_about(panel), AboutPlan{}) << "nothing given: AppKit shows the bundle's";

  panel.name = "Morvel";
  panel.version = "1.2.3+45";
  panel.copyright = "(c) Us";
  auto plan = plan_about(panel);
  EXPECT_EQ(plan.name, "Morvel");
  EXPECT_EQ(plan.application_version, "1.2.3+45");
  EXPECT_EQ(plan.version, "") << "one version: no parentheses";
  EXPECT_EQ(plan.copyright, "(c) Us");
  EXPECT_TRUE(plan.credits.empty());
  panel.short_version = "1.2";
  plan = plan_about(panel);
  EXPECT_EQ(plan.application_version, "1.2");
  EXPECT_EQ(plan.version, "1.2.3+45");
  panel.version.reset();
  EXPECT_EQ(plan_about(panel).version, "") << "the bundle's build number is not shown";

  panel.comments = "A shell.";
  panel.credits = "Thanks to all.";
  panel.authors = {"Ann", "", "Bo"};
  panel.website = "https://example.org/";
  panel.website_label = "Home page";
  panel.license = "MIT";
  EXPECT_EQ(plan_about(panel).credits, (std::vector<CreditsRun>{{"A shell.", ""},
                                                                {"\n\n", ""},
                                                                {"Thanks to all.", ""},
                                                                {"\n\n", ""},
                                                                {"Ann\nBo", ""},
                                                                {"\n\n", ""},
                                                                {"Home page", "https://example.org/"},
                                                                {"\n\n", ""},
                                                                {"MIT", ""}}));
}

TEST(AppKitAbout, OnlyWebAddressesBecomeLinks) {
  AboutPanel panel;
  panel.website_label = "Open";
  for (const char* web : {"https://example.org", "HTTP://example.org/a"}) {
    panel.website = web;
    EXPECT_EQ(plan_about(panel).credits, (std::vector<CreditsRun>{{"Open", web}})) << web;
  }
  for (const char* other :
       {"file:///etc/passwd", "javascript:alert(1)", "x-apple.systempreferences:", "example.org"}) {
    panel.website = other;
    EXPECT_EQ(plan_about(panel).credits, (std::vector<CreditsRun>{{other, ""}}))
        << "shown, not linked: " << other;
  }
  panel.website = "https://example.org";
  panel.website_label = "";
  EXPECT_EQ(plan_about(panel).credits,
            (std::vector<CreditsRun>{{"https://example.org", "https://example.org"}}));
}

TEST(AppKitEvents, MouseButtonsAndModifiers) {
  EXPECT_EQ(dom_buttons(0), 0);
  EXPECT_EQ(dom_buttons(1 << 3), 8) << "back";
  EXPECT_EQ(dom_buttons((1 << 4) | 1), 17) << "forward with the primary button";
  EXPECT_EQ(dom_buttons(1 << 7), 0) << "buttons the DOM does not number";
  EXPECT_EQ(modifier_states(kCommandFlag | kOptionFlag), (ModifierStates{false, true, false, true}));
  EXPECT_EQ(modifier_states(kControlFlag | kShiftFlag | (1 << 16)),
            (ModifierStates{true, false, true, false}));
}

TEST(AppKitHeaders, RepeatedNamesAreJoinedAndTheContentTypeAdded) {
  const Headers in = {{"Set-Cookie", "a=1"}, {"X-One", "1"}, {"set-cookie", "b=2"}, {"SET-COOKIE", "c=3"}};
  // Names are compared without regard to case. The first one sets the spelling and the place, and
  // later values are appended with a comma: three cookie entries become one, still ahead of X-One.
  // The content type goes last.
  EXPECT_EQ(fold_headers(in, "application/json"),
            (Headers{{"Set-Cookie", "a=1, b=2, c=3"}, {"X-One", "1"}, {"Content-Type", "application/json"}}));
  // A content type already among the headers wins over the argument, whatever its case, and no
  // second one is added.
  EXPECT_EQ(fold_headers({{"content-type", "text/plain"}}, "application/json"),
            (Headers{{"content-type", "text/plain"}}));
  EXPECT_EQ(fold_headers({}, ""), Headers{});
}

}  // namespace
