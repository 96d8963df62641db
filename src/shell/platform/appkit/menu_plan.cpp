#include "shell/platform/appkit/menu_plan.hpp"

namespace morvel::platform::appkit {

MenuItemPlan plan_item(const MenuNode& node) {
  MenuItemPlan plan;
  plan.title = node.label;
  plan.enabled = node.enabled;
  plan.id = node.id;
  switch (node.kind) {
    case MenuNode::Kind::Separator:
      plan.role = ItemRole::Separator;
      return plan;
    case MenuNode::Kind::Submenu:
      plan.role = ItemRole::Submenu;
      for (const MenuNode& child : node.children) plan.children.push_back(plan_item(child));
      return plan;
    case MenuNode::Kind::Standard:
      plan.role = node.action == StandardAction::Services ? ItemRole::Services : ItemRole::Standard;
      plan.action = node.action;
      break;
    case MenuNode::Kind::Check:
      plan.role = ItemRole::Page;
      plan.checked = node.checked;
      plan.toggles_check = true;
      break;
    case MenuNode::Kind::Item:
    case MenuNode::Kind::Icon:
      plan.role = ItemRole::Page;
      break;
  }
  // `extra_accelerators` have no place on an AppKit item.
  plan.key = key_equivalent(node.accelerator);
  return plan;
}

MenuBarPlan plan_menu_bar(const MenuSnapshot& snapshot) {
  MenuBarPlan bar;
  for (std::size_t i = 0; i < snapshot.submenus.size(); ++i) {
    const MenuNode& node = snapshot.submenus[i];
    bar.items.push_back(plan_item(node));
    if (node.kind != MenuNode::Kind::Submenu) continue;
    if (!bar.windows_menu && snapshot.windows_menu_id == node.id) bar.windows_menu = i;
    if (!bar.help_menu && snapshot.help_menu_id == node.id) bar.help_menu = i;
  }
  return bar;
}

}  // namespace morvel::platform::appkit
