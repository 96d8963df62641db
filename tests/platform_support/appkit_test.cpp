// What AppKit takes, computed without AppKit: key equivalents, the menu bar
// plan, window styles, mouse buttons and modifier keys, response headers.
#include <gtest/gtest.h>

#include "shell/menu.hpp"
#include "shell/platform/appkit/headers.hpp"
#include "shell/platform/appkit/keys.hpp"
#include "shell/platform/appkit/menu_plan.hpp"
#include "shell/platform/appkit/window_style.hpp"

using namespace morvel::platform;
using namespace morvel::platform::appkit;

namespace {

TEST(AppKitKeys, ShortcutsBecomeOneCharacterAndModifierFlags) {
  struct Case { std::uint8_t modifiers; const char* key; const char* characters; std::uint64_t flags; };
  const std::uint64_t cmd = kCommandFlag;
  for (auto c : {
           Case{kCommand, "z", "z", cmd},
           Case{kCommand | kShift, "Z", "z", cmd | kShiftFlag},  // Shift lives in the flags only
           Case{kControl | kCommand, "f", "f", cmd | kControlFlag},
           Case{kOption | kCommand, "h", "h", cmd | kOptionFlag},
           Case{kCommand, "1", "1", cmd},
           Case{kCommand, ",", ",", cmd},
           Case{0, "F1", "\xEF\x9C\x84", 0},       // NSF1FunctionKey U+F704
           Case{0, "F11", "\xEF\x9C\x8E", 0},      // NSF11FunctionKey U+F70E
           Case{kShift, "f24", "\xEF\x9C\x9B", kShiftFlag},  // NSF24FunctionKey U+F71B
           Case{kCommand, "Up", "\xEF\x9C\x80", cmd},        // NSUpArrowFunctionKey U+F700
           Case{kCommand, "ArrowRight", "\xEF\x9C\x83", cmd},
           Case{kCommand, "PageDown", "\xEF\x9C\xAD", cmd},  // NSPageDownFunctionKey U+F72D
           Case{kCommand, "Delete", "\xEF\x9C\xA8", cmd},    // NSDeleteFunctionKey U+F728
           Case{kCommand, "Backspace", "\x08", cmd},
           Case{kCommand, "Enter", "\r", cmd},
           Case{kCommand, "esc", "\x1B", cmd},
           Case{kCommand, "Space", " ", cmd},
           Case{kCommand, "Comma", ",", cmd},
           Case{kCommand, "BracketLeft", "[", cmd},
           Case{kCommand, "KeyQ", "q", cmd},
           Case{kCommand, "Digit5", "5", cmd},
           Case{kCommand, "Numpad7", "7", cmd},
           Case{kCommand, "\xC3\xA9", "\xC3\xA9", cmd},  // é, one character of two bytes
       }) {
    EXPECT_EQ(key_equivalent(Accelerator{c.modifiers, c.key}), (KeyEquivalent{c.characters, c.flags})) << c.key;
  }
  for (const char* none : {"F25", "F0", "CapsLock", "AudioVolumeUp", "KeyAB", "Digit10", ""})
    EXPECT_EQ(key_equivalent(Accelerator{kCommand, none}), KeyEquivalent{}) << none;
  EXPECT_EQ(key_equivalent(std::nullopt), KeyEquivalent{});
}

TEST(AppKitMenu, TheStandardMenuBarAsNativeItems) {
  const MenuBarPlan bar = plan_menu_bar(morvel::shell::snapshot(*morvel::shell::standard_menu("Morvel")));
  ASSERT_EQ(bar.items.size(), 6u);
  for (const auto& item : bar.items) EXPECT_EQ(item.role, ItemRole::Submenu) << item.title;
  EXPECT_EQ(bar.windows_menu, 4u);
  EXPECT_EQ(bar.help_menu, 5u);

  const auto& app = bar.items[0].children;
  ASSERT_EQ(app.size(), 8u);
  EXPECT_EQ(app[0].title, "About Morvel");
  EXPECT_EQ(app[0].role, ItemRole::Standard);
  EXPECT_EQ(app[0].action, StandardAction::About);
  EXPECT_EQ(app[1].role, ItemRole::Separator);
  EXPECT_EQ(app[2].role, ItemRole::Services);
  EXPECT_EQ(app[2].title, "Services");
  EXPECT_EQ(app[5].key, (KeyEquivalent{"h", kCommandFlag | kOptionFlag}));
  EXPECT_EQ(app[7].key, (KeyEquivalent{"q", kCommandFlag}));

  // Full screen keeps only its own shortcut: an AppKit item has one key equivalent.
  const auto& view = bar.items[3].children;
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].action, StandardAction::Fullscreen);
  EXPECT_EQ(view[0].key, (KeyEquivalent{"f", kCommandFlag | kControlFlag}));

  const auto& edit = bar.items[2].children;
  EXPECT_EQ(edit[1].title, "Redo");
  EXPECT_EQ(edit[1].key, (KeyEquivalent{"z", kCommandFlag | kShiftFlag}));
  EXPECT_EQ(edit[3].title, "Cut") << "mnemonic markers are gone";
}

TEST(AppKitMenu, PageItemsReportTheirIdsAndCheckItemsToggle) {
  MenuSnapshot snapshot;
  snapshot.id = "bar";
  MenuNode sub{MenuNode::Kind::Submenu, "s1", "Tools"};
  MenuNode plain{MenuNode::Kind::Item, "i1", "Run"};
  plain.accelerator = Accelerator{kCommand | kShift, "R"};
  plain.extra_accelerators = {Accelerator{0, "F5"}};
  MenuNode check{MenuNode::Kind::Check, "c1", "Wrap"};
  check.checked = true;
  check.enabled = false;
  MenuNode nested{MenuNode::Kind::Submenu, "s2", "More"};
  nested.children.push_back(MenuNode{MenuNode::Kind::Icon, "k1", "Picture"});
  sub.children = {plain, check, MenuNode{MenuNode::Kind::Separator}, nested};
  snapshot.submenus = {sub, MenuNode{MenuNode::Kind::Item, "top", "Loose"}};
  snapshot.windows_menu_id = "top";  // not a submenu: not registered
  snapshot.help_menu_id = "s1";

  const MenuBarPlan bar = plan_menu_bar(snapshot);
  EXPECT_FALSE(bar.windows_menu);
  EXPECT_EQ(bar.help_menu, 0u);
  const auto& items = bar.items[0].children;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].role, ItemRole::Page);
  EXPECT_EQ(items[0].id, "i1");
  EXPECT_EQ(items[0].key, (KeyEquivalent{"r", kCommandFlag | kShiftFlag})) << "F5 has no place";
  EXPECT_FALSE(items[0].toggles_check);
  EXPECT_TRUE(items[1].toggles_check);
  EXPECT_TRUE(items[1].checked);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_EQ(items[2].role, ItemRole::Separator);
  ASSERT_EQ(items[3].children.size(), 1u);
  EXPECT_EQ(items[3].children[0].role, ItemRole::Page);
  EXPECT_EQ(items[3].children[0].id, "k1");
  EXPECT_EQ(bar.items[1].role, ItemRole::Page);
}

TEST(AppKitWindow, StylesFollowTheTitleBarStyleAndButtons) {
  WindowSpec spec;
  const std::uint64_t framed = kTitledStyle | kClosableStyle | kMiniaturizableStyle | kResizableStyle;
  struct Case { TitleBarStyle style; std::uint64_t mask; bool transparent; };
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

TEST(AppKitEvents, MouseButtonsAndModifiers) {
  EXPECT_EQ(dom_buttons(0), 0);
  EXPECT_EQ(dom_buttons(1 << 3), 8) << "back";
  EXPECT_EQ(dom_buttons((1 << 4) | 1), 17) << "forward with the primary button";
  EXPECT_EQ(dom_buttons(1 << 7), 0) << "buttons the DOM does not number";
  EXPECT_EQ(modifier_states(kCommandFlag | kOptionFlag), (ModifierStates{false, true, false, true}));
  EXPECT_EQ(modifier_states(kControlFlag | kShiftFlag | (1 << 16)), (ModifierStates{true, false, true, false}));
}

TEST(AppKitHeaders, RepeatedNamesAreJoinedAndTheContentTypeAdded) {
  const Headers in = {{"Set-Cookie", "a=1"}, {"X-One", "1"}, {"set-cookie", "b=2"}, {"SET-COOKIE", "c=3"}};
  EXPECT_EQ(fold_headers(in, "application/json"),
            (Headers{{"Set-Cookie", "a=1, b=2, c=3"}, {"X-One", "1"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(fold_headers({{"content-type", "text/plain"}}, "application/json"),
            (Headers{{"content-type", "text/plain"}}));
  EXPECT_EQ(fold_headers({}, ""), Headers{});
}

}  // namespace
