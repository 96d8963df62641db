/*
 * Turns menu nodes into plain item plans and works out which indices to touch in a menu that also
 * holds foreign items. plan_menu_bar runs plan_item on each top-level node, and plan_item recurses
 * through submenus. The refill, insert and remove functions keep no state: each result holds only
 * for the `ours` list it was given.
 */
#include "shell/platform/appkit/menu_plan.hpp"

#include <algorithm>
#include <optional>

namespace morvel::platform::appkit {

MenuItemPlan plan_item(const MenuNode& node) {
  MenuItemPlan plan;
  plan.title = node.label;
  plan.enabled = node.enabled;
  plan.node_key = node.key;
  switch (node.kind) {
    case MenuNode::Kind::Separator:
      plan.role = ItemRole::Separator;
      // Separators and submenus return before the shared tail, so an accelerator on such a node is
      // ignored.
      return plan;
    case MenuNode::Kind::Submenu:
      plan.role = ItemRole::Submenu;
      plan.image = node.icon;
      for (const MenuNode& child : node.children) plan.children.push_back(plan_item(child));
      return plan;
    case MenuNode::Kind::Standard:
      plan.action = node.action;
      // The about panel is the core's to show; every other action is AppKit's.
      plan.role = node.action == StandardAction::Services ? ItemRole::Services
                  : node.action == StandardAction::About  ? ItemRole::Reported
                                                          : ItemRole::Standard;
      break;
    case MenuNode::Kind::Check:
      plan.role = ItemRole::Reported;
      plan.checked = node.checked;
      break;
    case MenuNode::Kind::Icon:
      plan.role = ItemRole::Reported;
      plan.image = node.icon;
      break;
    case MenuNode::Kind::Item:
      plan.role = ItemRole::Reported;
      break;
  }
  // `extra_accelerators` have no place on an AppKit item.
  plan.key = key_equivalent(node.accelerator);
  return plan;
}

MenuBarPlan plan_menu_bar(const MenuSnapshot& snapshot) {
  MenuBarPlan bar;
  for (const MenuNode& node : snapshot.submenus) {
    bar.items.push_back(plan_item(node));
    if (node.kind != MenuNode::Kind::Submenu) continue;
    // The snapshot refers to the menu by id, but the plan stores its key. With duplicate ids the
    // first submenu wins.
    if (!bar.windows_menu && snapshot.windows_menu_id == node.id) bar.windows_menu = node.key;
    if (!bar.help_menu && snapshot.help_menu_id == node.id) bar.help_menu = node.key;
  }
  return bar;
}

LogicalSize menu_image_size(LogicalSize natural) {
  if (!(natural.width > 0 && natural.height > 0)) return {};
  // The longer side becomes 16: 64 by 32 gives scale 0.25 and 16 by 8. Smaller images are
  // enlarged.
  const double scale = kMenuImageSide / std::max(natural.width, natural.height);
  return {natural.width * scale, natural.height * scale};
}

MenuRefill plan_refill(const std::vector<bool>& ours) {
  MenuRefill refill;  // nothing of ours: the new items go on top
  // Walking backwards yields removal order directly: for {false, true, false, true}, remove is {3,
  // 1} and insert_at ends at 1.
  for (std::size_t i = ours.size(); i-- > 0;) {
    if (!ours[i]) continue;
    refill.remove.push_back(i);
    refill.insert_at = i;  // the first of ours, once the loop is done
  }
  return refill;
}

std::size_t plan_insert(const std::vector<bool>& ours, std::size_t position) {
  std::size_t seen = 0;
  std::optional<std::size_t> after_last;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (!ours[i]) continue;
    // `seen` counts our items only: with {false, true, false, true}, position 1 gives index 3 and
    // position 2 falls through to 4.
    if (seen++ == position) return i;
    after_last = i + 1;
  }
  return after_last.value_or(0);
}

std::vector<std::size_t> plan_remove(const std::vector<bool>& ours, std::size_t position, std::size_t count) {
  std::vector<std::size_t> indices;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < ours.size() && indices.size() < count; ++i) {
    // The short circuit keeps foreign items from advancing `seen`.
    if (ours[i] && seen++ >= position) indices.push_back(i);
  }
  std::reverse(indices.begin(), indices.end());
  return indices;
}

}  // namespace morvel::platform::appkit
