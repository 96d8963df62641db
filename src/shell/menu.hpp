#pragma once
// The menu model: menu bars, submenus, standard ("predefined") items, normal,
// check and icon items. It lives in the shell core; backends only render a
// snapshot of it. Objects are created and changed on the main thread. A page
// holds them in its resource table, so every object is a Resource.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/platform.hpp"
#include "shell/resources.hpp"
#include "util/result.hpp"

namespace morvel::shell {

enum class ItemKind : std::uint8_t { Menu, MenuItem, Predefined, Submenu, Check, Icon };
[[nodiscard]] std::string_view to_string(ItemKind kind);
[[nodiscard]] std::optional<ItemKind> item_kind_from(std::string_view text);

enum class PredefinedKind : std::uint8_t {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  Services,
  About,
};
[[nodiscard]] std::string_view to_string(PredefinedKind kind);
// The kinds named by a plain text ("Copy"); About is not one of them.
[[nodiscard]] std::optional<PredefinedKind> predefined_kind_from(std::string_view text);

// Identifiers: one process-wide counter, written in decimal.
[[nodiscard]] std::string next_menu_id();

// Reserved identifiers: a submenu bearing one of them is registered as the
// system's windows menu or help menu when its menu bar is installed.
inline constexpr std::string_view kWindowMenuId = "__morvel_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__morvel_help_menu__";

// The system's standard images that an item may show by name (AppKit's image
// names without their prefix and "Template" suffix).
[[nodiscard]] std::span<const std::string_view> native_image_names();
[[nodiscard]] bool is_native_image_name(std::string_view name);

using MenuIcon = platform::MenuImage;

// What the about panel of an `About` item shows; every field optional.
struct AboutRecord {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<platform::SharedImage> icon;
};

class MenuObject : public Resource, public std::enable_shared_from_this<MenuObject> {
 public:
  MenuObject(ItemKind kind, std::string id);
  MenuObject(const MenuObject&) = delete;
  MenuObject& operator=(const MenuObject&) = delete;

  [[nodiscard]] ItemKind kind() const { return kind_; }
  [[nodiscard]] const std::string& id() const { return id_; }
  // Unique in the process: what backends report back (MenuNode::key).
  [[nodiscard]] std::uint64_t key() const { return key_; }

 private:
  ItemKind kind_;
  std::string id_;
  std::uint64_t key_;
};
using MenuObjectPtr = std::shared_ptr<MenuObject>;

// Holds children: a menu bar (Menu) or a Submenu.
class MenuContainer : public MenuObject {
 public:
  using MenuObject::MenuObject;
  [[nodiscard]] const std::vector<MenuObjectPtr>& items() const { return items_; }
  void append(MenuObjectPtr item) { items_.push_back(std::move(item)); }
  void prepend(MenuObjectPtr item) { items_.insert(items_.begin(), std::move(item)); }
  // Inserts at `position`, clamped to the end.
  void insert(MenuObjectPtr item, std::size_t position);
  // Removes `item` (its first place); the position it had, or nothing when
  // it is not a direct child.
  std::optional<std::size_t> remove(const MenuObject& item);
  MenuObjectPtr remove_at(std::size_t position);
  // The first direct child with that identifier.
  [[nodiscard]] MenuObjectPtr find(std::string_view id) const;

 private:
  std::vector<MenuObjectPtr> items_;
};

class Menu final : public MenuContainer {
 public:
  explicit Menu(std::string id = next_menu_id()) : MenuContainer(ItemKind::Menu, std::move(id)) {}
};

class Submenu final : public MenuContainer {
 public:
  Submenu(std::string title, bool is_enabled, std::string id = next_menu_id())
      : MenuContainer(ItemKind::Submenu, std::move(id)), text(std::move(title)), enabled(is_enabled) {}
  std::string text;
  bool enabled = true;
  std::optional<MenuIcon> icon;
};

// A normal item; Check and Icon items are the same object with their own kind.
class MenuItem : public MenuObject {
 public:
  MenuItem(std::string label, bool is_enabled, std::optional<platform::Accelerator> shortcut,
           std::string id = next_menu_id(), ItemKind kind = ItemKind::MenuItem)
      : MenuObject(kind, std::move(id)),
        text(std::move(label)),
        enabled(is_enabled),
        accelerator(std::move(shortcut)) {}
  std::string text;
  bool enabled = true;
  std::optional<platform::Accelerator> accelerator;
  bool checked = false;          // Check items
  std::optional<MenuIcon> icon;  // Icon items
};

class PredefinedItem final : public MenuObject {
 public:
  // `label` absent: the kind's default label; given (even empty): that label.
  // `app_name` fills "Hide {}", "Quit {}" and "About {}".
  PredefinedItem(PredefinedKind kind, std::optional<std::string> label, std::string_view app_name,
                 std::string id = next_menu_id());
  [[nodiscard]] PredefinedKind predefined() const { return predefined_; }
  std::string text;  // as defined, mnemonic markers included
  std::optional<platform::Accelerator> accelerator;
  AboutRecord about;  // About items
  [[nodiscard]] platform::StandardAction action() const;

 private:
  PredefinedKind predefined_;
};

// Default label (with mnemonic markers) and shortcut of a standard item kind.
[[nodiscard]] std::string default_label(PredefinedKind kind, std::string_view app_name);
[[nodiscard]] std::optional<platform::Accelerator> default_accelerator(PredefinedKind kind);

// A submenu built from a title and standard items, in order.
[[nodiscard]] std::shared_ptr<Submenu> standard_submenu(std::string title,
                                                        std::initializer_list<PredefinedKind> kinds,
                                                        std::string_view app_name,
                                                        std::string id = next_menu_id());

// The shell's standard menu: the application's submenu (About from `about`,
// Services, Hide, Hide Others, Quit), File, Edit, View, Window (reserved
// window-menu id) and an empty Help (reserved help-menu id).
[[nodiscard]] std::shared_ptr<Menu> standard_menu(std::string_view app_name, AboutRecord about = {});

// Whether `item` may become a child of `container`: no container may end up
// inside itself. The refusal text otherwise.
[[nodiscard]] Status check_can_hold(const MenuContainer& container, const MenuObject& item);

// ---------------------------------------------------------------- rendering

// How much of a menu is shown: deeper levels and nodes past the budget are left
// out, so that no menu a page builds (objects may be shared between containers)
// can make rendering deep or large.
inline constexpr std::size_t kMaxMenuDepth = 16;
inline constexpr std::size_t kMaxShownNodes = 10000;

// What a backend renders: labels with mnemonics stripped, standard actions,
// platform conventions such as F11 for full screen.
[[nodiscard]] platform::MenuSnapshot snapshot(const Menu& menu);
// A container as one Submenu node with its children (a context menu).
[[nodiscard]] platform::MenuNode container_node(const MenuContainer& container);
// The children of a container, as `set_menu_children` takes them.
[[nodiscard]] std::vector<platform::MenuNode> child_nodes(const MenuContainer& container);
// The children from `position` on, `count` of them at most, each as
// `child_nodes` renders it: what `insert_menu_children` takes after they
// were inserted there.
[[nodiscard]] std::vector<platform::MenuNode> child_nodes(const MenuContainer& container,
                                                          std::size_t position, std::size_t count);
// Whether `child_nodes` shows every child of the container, with all it
// shows under each, and would with `more` nodes besides: then a change of a
// few children changes only those in what is shown, and otherwise the budget
// cuts the rendering short somewhere that the change may move.
[[nodiscard]] bool children_fully_shown(const MenuContainer& container, std::size_t more = 0);
// The nodes one child makes in `child_nodes` (itself and what it shows under it),
// counted as far as the budget.
[[nodiscard]] std::size_t rendered_size(const MenuObject& child);
// One object without its children, as `update_menu_node` takes it.
[[nodiscard]] platform::MenuNode item_node(const MenuObject& object);

// Walks what the renderer shows of `root` (root included), each object once:
// `visit` returns true to stop. Whether it stopped.
bool walk_shown(const MenuObjectPtr& root, const std::function<bool(const MenuObjectPtr&)>& visit);
// The shown object of that key under `root`, or nothing.
[[nodiscard]] MenuObjectPtr find_shown(const MenuObjectPtr& root, std::uint64_t key);

// The panel of an About item: its record, with the application's name, version
// and icon where the record has none.
[[nodiscard]] platform::AboutPanel about_panel(const AboutRecord& record, std::string_view app_name,
                                               std::string_view app_version,
                                               std::optional<platform::SharedImage> app_icon);

}  // namespace morvel::shell
