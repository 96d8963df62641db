#pragma once
// A menu snapshot as AppKit builds it: one plan per NSMenuItem, with its title,
// key equivalent, state, image and how choosing it is handled, and which
// submenus the system is told about. The Cocoa backend turns each plan into
// native objects and decides nothing on its own.
#include <cstddef>
#include <cstdint>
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
  Reported,  // reports `node_key` to the core when chosen (the page's items, About)
  Services,  // "Services": its submenu is filled by the system
};

struct MenuItemPlan {
  ItemRole role = ItemRole::Reported;
  std::string title;
  KeyEquivalent key;  // one per item: AppKit has no second key equivalent
  StandardAction action = StandardAction::None;
  bool enabled = true;
  // Drawn with a check mark. AppKit never flips it: the core changes the
  // model and sends the item again.
  bool checked = false;
  // The model object the item shows (MenuNode::key): reported when chosen and
  // matched by the in-place changes.
  std::uint64_t node_key = 0;
  std::optional<MenuImage> image;
  std::vector<MenuItemPlan> children;
};

struct MenuBarPlan {
  std::vector<MenuItemPlan> items;  // the bar's items, each normally a Submenu
  // Node keys of the bar's submenus to register as the system's windows and help menus.
  std::optional<std::uint64_t> windows_menu;
  std::optional<std::uint64_t> help_menu;
};

[[nodiscard]] MenuItemPlan plan_item(const MenuNode& node);
[[nodiscard]] MenuBarPlan plan_menu_bar(const MenuSnapshot& snapshot);

// The side of the square, in points, that a menu entry's image fits in (the
// height of a menu entry's text).
inline constexpr double kMenuImageSide = 16;
// The size in points at which an image of `natural` size (pixels, or the
// points of a system image) shows in a menu entry: fitted into the square,
// its proportions kept.
[[nodiscard]] LogicalSize menu_image_size(LogicalSize natural);

// How a shown menu gets new items of ours. AppKit adds items of its own to
// some menus (the Windows menu's list of windows, the Help menu's search
// field, the Edit menu's dictation and emoji entries): those stay, only ours
// are replaced. `ours` says for each item of the menu, in order, whether it is
// one of ours; the new items go where the first of ours stood, or at the top.
struct MenuRefill {
  std::vector<std::size_t> remove;  // indices of our items, the last first
  std::size_t insert_at = 0;        // where the new items start once those are gone
  friend bool operator==(const MenuRefill&, const MenuRefill&) = default;
};
[[nodiscard]] MenuRefill plan_refill(const std::vector<bool>& ours);

// Where items inserted before our `position`-th item go in the menu: at that
// item; after our last item when `position` is past it; at the top when none
// of the menu's items is ours (as a refill puts them).
[[nodiscard]] std::size_t plan_insert(const std::vector<bool>& ours, std::size_t position);
// The menu indices of our items from `position` on, `count` of them at most,
// the last first (so that each removal leaves the earlier indices as they are).
[[nodiscard]] std::vector<std::size_t> plan_remove(const std::vector<bool>& ours, std::size_t position,
                                                   std::size_t count);

}  // namespace morvel::platform::appkit
