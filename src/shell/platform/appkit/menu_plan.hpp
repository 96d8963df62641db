#pragma once
// A menu snapshot as AppKit builds it: one plan per NSMenuItem, with its title,
// key equivalent, state and how choosing it is handled, and which submenus the
// system is told about. The Cocoa backend turns each plan into native objects
// and decides nothing on its own.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/appkit/keys.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

enum class ItemRole : std::uint8_t {
  Separator,
  Submenu,   // a titled item holding `children`
  Standard,  // sends `action` to the first responder (no target)
  Page,      // a page's item: reports `id` to the core when chosen
  Services,  // "Services": its submenu is filled by the system
};

struct MenuItemPlan {
  ItemRole role = ItemRole::Page;
  std::string title;
  KeyEquivalent key;  // one per item: AppKit has no second key equivalent
  StandardAction action = StandardAction::None;
  bool enabled = true;
  bool checked = false;        // drawn with a check mark
  bool toggles_check = false;  // a check item: the mark flips before the core is told
  std::string id;
  std::vector<MenuItemPlan> children;
};

struct MenuBarPlan {
  std::vector<MenuItemPlan> items;  // the bar's items, each normally a Submenu
  // Items of `items` to register as the system's windows and help menus.
  std::optional<std::size_t> windows_menu;
  std::optional<std::size_t> help_menu;
};

[[nodiscard]] MenuItemPlan plan_item(const MenuNode& node);
[[nodiscard]] MenuBarPlan plan_menu_bar(const MenuSnapshot& snapshot);

}  // namespace morvel::platform::appkit
