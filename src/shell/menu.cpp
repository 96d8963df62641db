#include "shell/menu.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "util/mnemonic.hpp"

namespace morvel::shell {

using platform::Accelerator;
using platform::MenuNode;
using platform::StandardAction;

namespace {

constexpr std::string_view kKindNames[] = {"Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon"};

struct PredefinedRow {
  PredefinedKind kind;
  std::string_view label;  // "{}" stands for the application's name
  std::uint8_t modifiers;
  std::string_view key;
  StandardAction action;
};

constexpr std::uint8_t kCmd = platform::kCommand;
constexpr std::uint8_t kShift = platform::kShift;
constexpr std::uint8_t kOpt = platform::kOption;
constexpr std::uint8_t kCtrl = platform::kControl;

// Labels, shortcuts and native actions of the standard items.
constexpr PredefinedRow kPredefined[] = {
    {PredefinedKind::Separator, "", 0, "", StandardAction::None},
    {PredefinedKind::Copy, "&Copy", kCmd, "c", StandardAction::Copy},
    {PredefinedKind::Cut, "Cu&t", kCmd, "x", StandardAction::Cut},
    {PredefinedKind::Paste, "&Paste", kCmd, "v", StandardAction::Paste},
    {PredefinedKind::SelectAll, "Select &All", kCmd, "a", StandardAction::SelectAll},
    {PredefinedKind::Undo, "Undo", kCmd, "z", StandardAction::Undo},
    {PredefinedKind::Redo, "Redo", kCmd | kShift, "z", StandardAction::Redo},
    {PredefinedKind::Minimize, "&Minimize", kCmd, "m", StandardAction::Minimize},
    {PredefinedKind::Maximize, "Zoom", 0, "", StandardAction::Zoom},
    // Defined as Control plus the meta modifier; meta is always Command.
    {PredefinedKind::Fullscreen, "Toggle Full Screen", kCtrl | kCmd, "f", StandardAction::Fullscreen},
    {PredefinedKind::Hide, "Hide {}", kCmd, "h", StandardAction::Hide},
    {PredefinedKind::HideOthers, "Hide Others", kOpt | kCmd, "h", StandardAction::HideOthers},
    {PredefinedKind::ShowAll, "Show All", 0, "", StandardAction::ShowAll},
    {PredefinedKind::CloseWindow, "C&lose Window", kCmd, "w", StandardAction::CloseWindow},
    {PredefinedKind::Quit, "Quit {}", kCmd, "q", StandardAction::Quit},
    {PredefinedKind::Services, "Services", 0, "", StandardAction::Services},
    {PredefinedKind::About, "About {}", 0, "", StandardAction::About},
};

const PredefinedRow& row(PredefinedKind kind) {
  return *std::find_if(std::begin(kPredefined), std::end(kPredefined),
                       [kind](const PredefinedRow& r) { return r.kind == kind; });
}

MenuNode node_of(const MenuObject& object);

std::vector<MenuNode> nodes_of(const MenuContainer& container) {
  std::vector<MenuNode> nodes;
  nodes.reserve(container.items().size());
  for (const auto& child : container.items()) nodes.push_back(node_of(*child));
  return nodes;
}

MenuNode node_of(const MenuObject& object) {
  MenuNode n;
  n.id = object.id();
  switch (object.kind()) {
    case ItemKind::Menu:
    case ItemKind::Submenu: {
      n.kind = MenuNode::Kind::Submenu;
      if (object.kind() == ItemKind::Submenu) {
        const auto& sub = static_cast<const Submenu&>(object);
        n.label = util::strip_mnemonic(sub.text);
        n.enabled = sub.enabled;
      }
      n.children = nodes_of(static_cast<const MenuContainer&>(object));
      break;
    }
    case ItemKind::Predefined: {
      const auto& item = static_cast<const PredefinedItem&>(object);
      if (item.predefined() == PredefinedKind::Separator) {
        n.kind = MenuNode::Kind::Separator;
        break;
      }
      n.kind = MenuNode::Kind::Standard;
      n.label = util::strip_mnemonic(item.text);
      n.accelerator = item.accelerator;
      n.action = item.action();
      // Full screen also answers F11 where a platform allows a second shortcut.
      if (n.action == StandardAction::Fullscreen) n.extra_accelerators.push_back(Accelerator{0, "F11"});
      break;
    }
    case ItemKind::MenuItem:
    case ItemKind::Check:
    case ItemKind::Icon: {
      const auto& item = static_cast<const MenuItem&>(object);
      n.kind = object.kind() == ItemKind::Check  ? MenuNode::Kind::Check
               : object.kind() == ItemKind::Icon ? MenuNode::Kind::Icon
                                                 : MenuNode::Kind::Item;
      n.label = util::strip_mnemonic(item.text);
      n.enabled = item.enabled;
      n.checked = item.checked;
      n.accelerator = item.accelerator;
      break;
    }
  }
  return n;
}

}  // namespace

std::string_view to_string(ItemKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<ItemKind> item_kind_from(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kKindNames); ++i)
    if (kKindNames[i] == text) return static_cast<ItemKind>(i);
  return std::nullopt;
}

std::string next_menu_id() {
  static std::atomic<std::uint64_t> counter{0};
  return std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

void MenuContainer::insert(MenuObjectPtr item, std::size_t position) {
  position = std::min(position, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

bool MenuContainer::remove(const MenuObject& item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const MenuObjectPtr& p) { return p.get() == &item; });
  if (it == items_.end()) return false;
  items_.erase(it);
  return true;
}

MenuObjectPtr MenuContainer::remove_at(std::size_t position) {
  if (position >= items_.size()) return nullptr;
  MenuObjectPtr item = std::move(items_[position]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  return item;
}

MenuObjectPtr MenuContainer::find(std::string_view id) const {
  for (const auto& item : items_)
    if (item->id() == id) return item;
  return nullptr;
}

std::string default_label(PredefinedKind kind, std::string_view app_name) {
  std::string label(row(kind).label);
  if (auto at = label.find("{}"); at != std::string::npos) label.replace(at, 2, app_name);
  return label;
}

std::optional<Accelerator> default_accelerator(PredefinedKind kind) {
  const auto& r = row(kind);
  if (r.key.empty()) return std::nullopt;
  return Accelerator{r.modifiers, std::string(r.key)};
}

PredefinedItem::PredefinedItem(PredefinedKind kind, std::string label, std::string_view app_name, std::string id)
    : MenuObject(ItemKind::Predefined, std::move(id)),
      text(label.empty() ? default_label(kind, app_name) : std::move(label)),
      accelerator(default_accelerator(kind)),
      predefined_(kind) {}

StandardAction PredefinedItem::action() const { return row(predefined_).action; }

std::shared_ptr<Submenu> standard_submenu(std::string title, std::initializer_list<PredefinedKind> kinds,
                                          std::string_view app_name, std::string id) {
  auto submenu = std::make_shared<Submenu>(std::move(title), true, std::move(id));
  for (PredefinedKind kind : kinds) submenu->append(std::make_shared<PredefinedItem>(kind, "", app_name));
  return submenu;
}

std::shared_ptr<Menu> standard_menu(std::string_view app_name) {
  using K = PredefinedKind;
  auto menu = std::make_shared<Menu>();
  menu->append(standard_submenu(std::string(app_name),
                                {K::About, K::Separator, K::Services, K::Separator, K::Hide, K::HideOthers,
                                 K::Separator, K::Quit},
                                app_name));
  menu->append(standard_submenu("File", {K::CloseWindow}, app_name));
  menu->append(standard_submenu("Edit", {K::Undo, K::Redo, K::Separator, K::Cut, K::Copy, K::Paste, K::SelectAll},
                                app_name));
  menu->append(standard_submenu("View", {K::Fullscreen}, app_name));
  menu->append(standard_submenu("Window", {K::Minimize, K::Maximize, K::Separator, K::CloseWindow}, app_name,
                                std::string(kWindowMenuId)));
  menu->append(standard_submenu("Help", {}, app_name, std::string(kHelpMenuId)));
  return menu;
}

platform::MenuSnapshot snapshot(const Menu& menu) {
  platform::MenuSnapshot s;
  s.id = menu.id();
  for (const auto& child : menu.items()) {
    s.submenus.push_back(node_of(*child));
    if (child->kind() == ItemKind::Submenu) {
      if (child->id() == kWindowMenuId) s.windows_menu_id = child->id();
      if (child->id() == kHelpMenuId) s.help_menu_id = child->id();
    }
  }
  return s;
}

}  // namespace morvel::shell
