/*
 * Holds the menu objects' behaviour and turns their trees into the MenuNode trees a platform
 * draws. Containers share ownership of their items, so one object may appear in several places;
 * insert does not look for cycles, which is what check_can_hold is for. Rendering goes through
 * Renderer, which cuts the tree at kMaxMenuDepth and kMaxShownNodes. rendered_children and walk
 * repeat its order and its counting, so that sizes and lookups agree with what is shown: a change
 * to one of the three has to be made in all of them.
 */
#include "shell/menu.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <unordered_set>

#include "shell/accelerator.hpp"
#include "util/mnemonic.hpp"

namespace morvel::shell {

using platform::Accelerator;
using platform::MenuNode;
using platform::StandardAction;

namespace {

// Indexed by the value of ItemKind, and item_kind_from casts the index back, so the order here
// must be that of the enum.
constexpr std::string_view kKindNames[] = {"Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon"};

// One standard item. The label may hold an '&' mnemonic, which stays in the item's text and is
// stripped only when a node is made. An empty shortcut means that the item has none.
struct PredefinedRow {
  PredefinedKind kind;
  std::string_view name;
  std::string_view label;     // "{}" stands for the application's name
  std::string_view shortcut;  // a shortcut text, read by the one parser
  StandardAction action;
};

// Names, labels, shortcuts and native actions of the standard items.
constexpr PredefinedRow kPredefined[] = {
    {PredefinedKind::Separator, "Separator", "", "", StandardAction::None},
    {PredefinedKind::Copy, "Copy", "&Copy", "CmdOrCtrl+C", StandardAction::Copy},
    {PredefinedKind::Cut, "Cut", "Cu&t", "CmdOrCtrl+X", StandardAction::Cut},
    {PredefinedKind::Paste, "Paste", "&Paste", "CmdOrCtrl+V", StandardAction::Paste},
    {PredefinedKind::SelectAll, "SelectAll", "Select &All", "CmdOrCtrl+A", StandardAction::SelectAll},
    {PredefinedKind::Undo, "Undo", "Undo", "CmdOrCtrl+Z", StandardAction::Undo},
    {PredefinedKind::Redo, "Redo", "Redo", "Shift+CmdOrCtrl+Z", StandardAction::Redo},
    {PredefinedKind::Minimize, "Minimize", "&Minimize", "CmdOrCtrl+M", StandardAction::Minimize},
    {PredefinedKind::Maximize, "Maximize", "Zoom", "", StandardAction::Zoom},
    // Defined as Control plus the meta modifier; meta is always Command.
    {PredefinedKind::Fullscreen, "Fullscreen", "Toggle Full Screen", "Ctrl+Cmd+F",
     StandardAction::Fullscreen},
    {PredefinedKind::Hide, "Hide", "Hide {}", "CmdOrCtrl+H", StandardAction::Hide},
    {PredefinedKind::HideOthers, "HideOthers", "Hide Others", "Alt+CmdOrCtrl+H", StandardAction::HideOthers},
    {PredefinedKind::ShowAll, "ShowAll", "Show All", "", StandardAction::ShowAll},
    {PredefinedKind::CloseWindow, "CloseWindow", "C&lose Window", "CmdOrCtrl+W", StandardAction::CloseWindow},
    {PredefinedKind::Quit, "Quit", "Quit {}", "CmdOrCtrl+Q", StandardAction::Quit},
    {PredefinedKind::Services, "Services", "Services", "", StandardAction::Services},
    {PredefinedKind::About, "About", "About {}", "", StandardAction::About},
};

// Every PredefinedKind needs a row in the table: the result of the search is dereferenced without
// a test for the end.
const PredefinedRow& row(PredefinedKind kind) {
  return *std::find_if(std::begin(kPredefined), std::end(kPredefined),
                       [kind](const PredefinedRow& r) { return r.kind == kind; });
}

// The names are matched exactly, upper and lower case included.
constexpr std::string_view kNativeImageNames[] = {
    "Add",
    "Advanced",
    "Bluetooth",
    "Bookmarks",
    "Caution",
    "ColorPanel",
    "ColumnView",
    "Computer",
    "EnterFullScreen",
    "Everyone",
    "ExitFullScreen",
    "FlowView",
    "Folder",
    "FolderBurnable",
    "FolderSmart",
    "FollowLinkFreestanding",
    "FontPanel",
    "GoLeft",
    "GoRight",
    "Home",
    "IChatTheater",
    "IconView",
    "Info",
    "InvalidDataFreestanding",
    "LeftFacingTriangle",
    "ListView",
    "LockLocked",
    "LockUnlocked",
    "MenuMixedState",
    "MenuOnState",
    "MobileMe",
    "MultipleDocuments",
    "Network",
    "Path",
    "PreferencesGeneral",
    "QuickLook",
    "RefreshFreestanding",
    "Refresh",
    "Remove",
    "RevealFreestanding",
    "RightFacingTriangle",
    "Share",
    "Slideshow",
    "SmartBadge",
    "StatusAvailable",
    "StatusNone",
    "StatusPartiallyAvailable",
    "StatusUnavailable",
    "StopProgressFreestanding",
    "StopProgress",
    "TrashEmpty",
    "TrashFull",
    "User",
    "UserAccounts",
    "UserGroup",
    "UserGuest",
};
static_assert(std::size(kNativeImageNames) == 56);

// Rendering within the depth and node budgets.
struct Renderer {
  // Nodes that may still be made, shared by all levels of one rendering. Each rendering starts
  // with a new Renderer; one used again would go on with what was left.
  std::size_t budget = kMaxShownNodes;

  std::vector<MenuNode> children(const MenuContainer& container, std::size_t depth) {
    std::vector<MenuNode> nodes;
    // A container at the depth limit is still shown, but as a submenu without items.
    if (depth >= kMaxMenuDepth) return nodes;
    // Bounded by the budget, so that a very long list does not reserve room for nodes that will
    // not be made.
    nodes.reserve(std::min(container.items().size(), budget));
    for (const auto& child : container.items()) {
      if (budget == 0) break;
      // Paid before going down, so a parent counts ahead of its items. With a budget of 3, a
      // submenu of five items followed by a second submenu gives the first submenu and two of its
      // items; the second is left out.
      --budget;
      nodes.push_back(node(*child, depth + 1, true));
    }
    return nodes;
  }

  // Makes the node of one object. The node itself is paid for by the caller, if at all; only the
  // items below it draw on the budget here.
  MenuNode node(const MenuObject& object, std::size_t depth, bool with_children) {
    MenuNode n;
    n.key = object.key();
    n.id = object.id();
    switch (object.kind()) {
      case ItemKind::Menu:
      case ItemKind::Submenu: {
        n.kind = MenuNode::Kind::Submenu;
        // A plain Menu has no text, state or icon to read, so the cast is made for a Submenu only.
        // A Menu inside another container becomes a submenu node that keeps the default values.
        if (object.kind() == ItemKind::Submenu) {
          const auto& sub = static_cast<const Submenu&>(object);
          n.label = util::strip_mnemonic(sub.text);
          n.enabled = sub.enabled;
          n.icon = sub.icon;
        }
        // `depth` is passed on as it is, because children() adds the step down for each item.
        if (with_children) n.children = children(static_cast<const MenuContainer&>(object), depth);
        break;
      }
      case ItemKind::Predefined: {
        const auto& item = static_cast<const PredefinedItem&>(object);
        if (item.predefined() == PredefinedKind::Separator) {
          n.kind = MenuNode::Kind::Separator;
          // A separator carries nothing but its key, id and kind.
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
        // The three kinds share this cast, so any object with one of them must be a MenuItem or
        // derive from it.
        const auto& item = static_cast<const MenuItem&>(object);
        n.kind = object.kind() == ItemKind::Check  ? MenuNode::Kind::Check
                 : object.kind() == ItemKind::Icon ? MenuNode::Kind::Icon
                                                   : MenuNode::Kind::Item;
        n.label = util::strip_mnemonic(item.text);
        n.enabled = item.enabled;
        n.checked = item.checked;
        n.accelerator = item.accelerator;
        if (object.kind() == ItemKind::Icon) n.icon = item.icon;
        break;
      }
    }
    return n;
  }
};

// The nodes that the Renderer makes for the children of `container` at
// `depth` when no budget stops it, counted until there are more than `limit`.
std::size_t rendered_children(const MenuContainer& container, std::size_t depth, std::size_t limit) {
  // The same cut as in Renderer::children, so items that are too deep to be shown are not counted.
  if (depth >= kMaxMenuDepth) return 0;
  std::size_t n = 0;
  for (const auto& child : container.items()) {
    // Leaving here when the count passes the limit also keeps `limit - n` below from wrapping
    // around. A result above `limit` says only that there are more, not how many: with a limit of
    // 0 and five items, the answer is 1.
    if (++n > limit) break;
    if (child->kind() == ItemKind::Menu || child->kind() == ItemKind::Submenu)
      n += rendered_children(static_cast<const MenuContainer&>(*child), depth + 1, limit - n);
  }
  return n;
}

// Goes through the tree parent first, as the Renderer does, and returns true as soon as `visit`
// does, which ends the walk at every level.
bool walk(const MenuObjectPtr& object, std::size_t depth, std::size_t& budget,
          std::unordered_set<const MenuObject*>& seen,
          const std::function<bool(const MenuObjectPtr&)>& visit) {
  // An object met again is not visited again, but its items are still walked. The Renderer draws
  // them at each place and pays each time, so skipping them would leave too much budget for what
  // follows. A submenu first met at the depth limit may also show its items at a shallower place.
  if (seen.insert(object.get()).second && visit(object)) return true;
  if (object->kind() != ItemKind::Menu && object->kind() != ItemKind::Submenu) return false;
  if (depth >= kMaxMenuDepth) return false;
  for (const auto& child : static_cast<const MenuContainer&>(*object).items()) {
    if (budget == 0) return false;
    --budget;
    if (walk(child, depth + 1, budget, seen, visit)) return true;
  }
  return false;
}

}  // namespace

std::string_view to_string(ItemKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<ItemKind> item_kind_from(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kKindNames); ++i)
    if (kKindNames[i] == text) return static_cast<ItemKind>(i);
  return std::nullopt;
}

std::string_view to_string(PredefinedKind kind) { return row(kind).name; }

// "About" has a row but gives nullopt here, so an About item cannot be made by looking up its
// name.
std::optional<PredefinedKind> predefined_kind_from(std::string_view text) {
  for (const auto& r : kPredefined)
    if (r.name == text && r.kind != PredefinedKind::About) return r.kind;
  return std::nullopt;
}

std::string next_menu_id() {
  // Gives "0", "1", "2" and so on, from any thread. Relaxed order is enough, since the numbers
  // need only differ and order no other memory. Nothing here keeps an id passed in by a caller
  // from being equal to one of these.
  static std::atomic<std::uint64_t> counter{0};
  return std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
}

std::span<const std::string_view> native_image_names() { return kNativeImageNames; }

bool is_native_image_name(std::string_view name) {
  return std::find(std::begin(kNativeImageNames), std::end(kNativeImageNames), name) !=
         std::end(kNativeImageNames);
}

MenuObject::MenuObject(ItemKind kind, std::string id) : kind_(kind), id_(std::move(id)) {
  // Keys start at 1, so no object has key 0. Unlike the id, which the caller passes in, the key
  // tells two objects apart even when their ids are equal.
  static std::atomic<std::uint64_t> keys{1};
  key_ = keys.fetch_add(1, std::memory_order_relaxed);
}

void MenuContainer::insert(MenuObjectPtr item, std::size_t position) {
  // A position past the end appends: 99 in a container of three items becomes 3.
  position = std::min(position, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

std::optional<std::size_t> MenuContainer::remove(const MenuObject& item) {
  // Compares addresses, not ids, and takes out the first occurrence only; an item inserted twice
  // stays once.
  auto it =
      std::find_if(items_.begin(), items_.end(), [&](const MenuObjectPtr& p) { return p.get() == &item; });
  if (it == items_.end()) return std::nullopt;
  // Worked out before the erase, which invalidates `it`. The erase may also destroy `item`, if
  // this container was its last owner, so `item` must not be used after it.
  const auto position = static_cast<std::size_t>(it - items_.begin());
  items_.erase(it);
  return position;
}

MenuObjectPtr MenuContainer::remove_at(std::size_t position) {
  if (position >= items_.size()) return nullptr;
  // Moved out first, so that the item outlives the erase and passes to the caller.
  MenuObjectPtr item = std::move(items_[position]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
  return item;
}

// Looks at the direct items only, not into submenus, and gives the first one when several have the
// same id.
MenuObjectPtr MenuContainer::find(std::string_view id) const {
  for (const auto& item : items_)
    if (item->id() == id) return item;
  return nullptr;
}

std::string default_label(PredefinedKind kind, std::string_view app_name) {
  std::string label(row(kind).label);
  // "Hide {}" with the name "Demo" becomes "Hide Demo". One replacement is made, so braces within
  // the name itself are left alone.
  if (auto at = label.find("{}"); at != std::string::npos) label.replace(at, 2, app_name);
  return label;
}

std::optional<Accelerator> default_accelerator(PredefinedKind kind) {
  const auto& r = row(kind);
  if (r.shortcut.empty()) return std::nullopt;
  auto parsed = parse_accelerator(r.shortcut);
  if (!parsed) return std::nullopt;  // the table's texts all parse (tested)
  return std::move(parsed).value();
}

// A label that is given is used as it is, even when empty, and a "{}" in it is not filled in. The
// initializers read the parameter `kind` and not `predefined_`, so they do not depend on the order
// of the members.
PredefinedItem::PredefinedItem(PredefinedKind kind, std::optional<std::string> label,
                               std::string_view app_name, std::string id)
    : MenuObject(ItemKind::Predefined, std::move(id)),
      text(label ? std::move(*label) : default_label(kind, app_name)),
      accelerator(default_accelerator(kind)),
      predefined_(kind) {}

StandardAction PredefinedItem::action() const { return row(predefined_).action; }

std::shared_ptr<Submenu> standard_submenu(std::string title, std::initializer_list<PredefinedKind> kinds,
                                          std::string_view app_name, std::string id) {
  auto submenu = std::make_shared<Submenu>(std::move(title), true, std::move(id));
  for (PredefinedKind kind : kinds)
    submenu->append(std::make_shared<PredefinedItem>(kind, std::nullopt, app_name));
  return submenu;
}

std::shared_ptr<Menu> standard_menu(std::string_view app_name, AboutRecord about) {
  using K = PredefinedKind;
  auto menu = std::make_shared<Menu>();
  auto app = standard_submenu(
      std::string(app_name),
      {K::About, K::Separator, K::Services, K::Separator, K::Hide, K::HideOthers, K::Separator, K::Quit},
      app_name);
  // The cast relies on About being the first kind in the list above, and has to come before `app`
  // is moved into the menu.
  static_cast<PredefinedItem&>(*app->items().front()).about = std::move(about);
  menu->append(std::move(app));
  menu->append(standard_submenu("File", {K::CloseWindow}, app_name));
  menu->append(standard_submenu(
      "Edit", {K::Undo, K::Redo, K::Separator, K::Cut, K::Copy, K::Paste, K::SelectAll}, app_name));
  menu->append(standard_submenu("View", {K::Fullscreen}, app_name));
  // The ids of the Window and Help submenus are what snapshot() looks for to name them to the
  // platform, so they must stay on these two.
  menu->append(standard_submenu("Window", {K::Minimize, K::Maximize, K::Separator, K::CloseWindow}, app_name,
                                std::string(kWindowMenuId)));
  menu->append(standard_submenu("Help", {}, app_name, std::string(kHelpMenuId)));
  return menu;
}

// To be asked before `item` is inserted into `container`. An item that is not a container can hold
// nothing and always passes.
Status check_can_hold(const MenuContainer& container, const MenuObject& item) {
  if (item.kind() != ItemKind::Menu && item.kind() != ItemKind::Submenu) return ok_status();
  // Does `item` hold `container`, at any depth? Each object is looked at once
  // (objects may be shared), without recursion (chains may be long).
  std::vector<const MenuObject*> stack{&item};
  std::unordered_set<const MenuObject*> seen;
  while (!stack.empty()) {
    const MenuObject* object = stack.back();
    stack.pop_back();
    // The search starts with `item` itself, so placing a container directly into itself is refused
    // too. If A holds B and A is to go into B, the stack gives A, then B, which is the container:
    // refused.
    if (object == &container) return err("a menu cannot be placed inside itself");
    // Besides saving work on shared objects, this ends the loop should the objects already form a
    // cycle.
    if (!seen.insert(object).second) continue;
    if (object->kind() != ItemKind::Menu && object->kind() != ItemKind::Submenu) continue;
    for (const auto& child : static_cast<const MenuContainer&>(*object).items()) stack.push_back(child.get());
  }
  return ok_status();
}

// ---------------------------------------------------------------- rendering

platform::MenuSnapshot snapshot(const Menu& menu) {
  platform::MenuSnapshot s;
  s.key = menu.key();
  s.id = menu.id();
  Renderer r;
  // The menu itself is not a node and costs no budget; its items are the first level.
  s.submenus = r.children(menu, 0);
  for (const auto& child : menu.items()) {
    // Only submenus directly in the menu are considered; one with the same id further down is not
    // reported. If two here share the id, both give the same text, so the order does not matter.
    if (child->kind() == ItemKind::Submenu) {
      if (child->id() == kWindowMenuId) s.windows_menu_id = child->id();
      if (child->id() == kHelpMenuId) s.help_menu_id = child->id();
    }
  }
  return s;
}

// The container's own node comes on top of the budget, so its items get the same room as in
// child_nodes.
MenuNode container_node(const MenuContainer& container) {
  Renderer r;
  return r.node(container, 0, true);
}

std::vector<MenuNode> child_nodes(const MenuContainer& container) {
  Renderer r;
  return r.children(container, 0);
}

std::vector<MenuNode> child_nodes(const MenuContainer& container, std::size_t position, std::size_t count) {
  Renderer r;
  std::vector<MenuNode> nodes;
  const auto& items = container.items();
  // Written as `i - position < count` because `position + count` could overflow for a very large
  // count. A position past the end gives no nodes.
  for (std::size_t i = position; i < items.size() && i - position < count && r.budget > 0; ++i) {
    --r.budget;
    // Depth 1 is what the items get from children() at depth 0, so nesting is cut at the same
    // level. The budget is fresh, though: items before `position` are not charged, and a node may
    // appear here that a full rendering would leave out.
    nodes.push_back(r.node(*items[i], 1, true));
  }
  return nodes;
}

// Whether the nodes of `container` and `more` further ones fit into the budget together. Only the
// budget is judged: items cut off by the depth limit count as nothing and do not make the answer
// false.
bool children_fully_shown(const MenuContainer& container, std::size_t more) {
  // Keeps the subtraction below from wrapping around.
  if (more > kMaxShownNodes) return false;
  return rendered_children(container, 0, kMaxShownNodes - more) + more <= kMaxShownNodes;
}

std::size_t rendered_size(const MenuObject& child) {
  if (child.kind() != ItemKind::Menu && child.kind() != ItemKind::Submenu) return 1;
  // One for the child's own node, then its items from depth 1, as if it stood directly in the
  // container being rendered. Above kMaxShownNodes the number is no longer exact, but passed as
  // `more` it still makes children_fully_shown answer false.
  return 1 + rendered_children(static_cast<const MenuContainer&>(child), 1, kMaxShownNodes);
}

MenuNode item_node(const MenuObject& object) {
  Renderer r;
  // A submenu comes back with its own label, state and icon but no items, so the empty list does
  // not mean that it has none.
  return r.node(object, 0, false);
}

bool walk_shown(const MenuObjectPtr& root, const std::function<bool(const MenuObjectPtr&)>& visit) {
  if (!root) return false;
  // The root is visited without being charged, as in the rendering, where only items cost budget.
  std::size_t budget = kMaxShownNodes;
  std::unordered_set<const MenuObject*> seen;
  return walk(root, 0, budget, seen, visit);
}

// Gives null also for an object that is in the tree but beyond the depth or node limit. The
// pointer returned shares ownership, so the object stays alive if it is then removed from its
// menu.
MenuObjectPtr find_shown(const MenuObjectPtr& root, std::uint64_t key) {
  MenuObjectPtr found;
  walk_shown(root, [&](const MenuObjectPtr& object) {
    if (object->key() != key) return false;
    found = object;
    return true;
  });
  return found;
}

platform::AboutPanel about_panel(const AboutRecord& record, std::string_view app_name,
                                 std::string_view app_version,
                                 std::optional<platform::SharedImage> app_icon) {
  platform::AboutPanel panel;
  // The application's name and version stand in only when the record has none; an empty text in
  // the record is kept.
  panel.name = record.name.value_or(std::string(app_name));
  panel.version = record.version.value_or(std::string(app_version));
  panel.short_version = record.short_version;
  if (record.authors) panel.authors = *record.authors;
  panel.comments = record.comments;
  panel.copyright = record.copyright;
  panel.license = record.license;
  panel.website = record.website;
  panel.website_label = record.website_label;
  panel.credits = record.credits;
  // The record's own icon comes first; with neither icon given, the panel's stays unset.
  panel.icon = record.icon ? record.icon : std::move(app_icon);
  return panel;
}

}  // namespace morvel::shell
