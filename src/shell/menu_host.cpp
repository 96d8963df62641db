/*
 * Keeps the platform's menus in step with the menu model and turns a chosen item into its effect.
 * A menu goes out whole through set_app_menu or popup; later edits go out as smaller updates, and
 * only when the edited object is among what the renderer shows. Callers change the model first and
 * notify afterwards, since rendering reads the container as it stands at that moment. Choices come
 * back through activated as a bare key, which is looked up in the two menus held here.
 */
#include "shell/menu_host.hpp"

#include <utility>
#include <vector>

namespace morvel::shell {

namespace {

std::string app_version(const context::AppContext& c) {
  return c.config.version.value_or(c.package_info.version.to_string());
}

}  // namespace

MenuHost::MenuHost(platform::Platform& platform, const Hooks& hooks, const context::AppContext& context)
    : platform_(platform), hooks_(hooks), context_(context) {}

std::string MenuHost::app_name() const {
  const std::string name = context_.config.product_name.value_or(context_.package_info.name);
  // Trims spaces and tabs at both ends only: for "  My App " first is 2 and last is 7, so 6
  // characters remain, "My App". A configured name that is all blanks gives an empty string, not
  // the package name.
  const auto first = name.find_first_not_of(" \t");
  const auto last = name.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

AboutRecord MenuHost::default_about() const {
  AboutRecord about;
  about.name = app_name();
  about.version = app_version(context_);
  about.copyright = context_.config.bundle.copyright;
  if (context_.config.bundle.publisher)
    about.authors = std::vector<std::string>{*context_.config.bundle.publisher};
  return about;
}

std::shared_ptr<Menu> MenuHost::set_app_menu(std::shared_ptr<Menu> menu) {
  auto previous = std::move(app_menu_);
  // Only a menu that was really handed over is cleared from the system. When the new menu is null,
  // refresh_app_menu returns at once, so this call is what takes the old bar down.
  if (previous && on_system_) platform_.set_application_menu(nullptr);
  on_system_ = false;
  app_menu_ = std::move(menu);
  refresh_app_menu();
  return previous;
}

void MenuHost::refresh_app_menu() {
  if (!app_menu_ || !platform_.on_main_thread()) return;
  auto s = snapshot(*app_menu_);
  platform_.set_application_menu(&s);
  on_system_ = true;
}

bool MenuHost::shown(const MenuObject& object) const {
  auto is = [&](const MenuObjectPtr& o) { return o.get() == &object; };
  return walk_shown(app_menu_, is) || walk_shown(context_menu_, is);
}

void MenuHost::item_changed(const MenuObject& object) {
  if (!platform_.on_main_thread() || !shown(object)) return;
  platform_.update_menu_node(item_node(object));
}

// What is shown of a container shows all of its children unless it is very
// large (kMaxShownNodes); then the whole of it is sent again, so that what is
// shown is always what its rendering says.
void MenuHost::items_inserted(const MenuContainer& container, std::size_t position, std::size_t count) {
  if (count == 0 || !platform_.on_main_thread() || !shown(container)) return;
  // Asked after the insertion, so the new children already count against the budget.
  if (!children_fully_shown(container))
    return platform_.set_menu_children(container.key(), child_nodes(container));
  platform_.insert_menu_children(container.key(), position, child_nodes(container, position, count));
}

void MenuHost::item_removed(const MenuContainer& container, std::size_t position, const MenuObject& removed) {
  if (!platform_.on_main_thread() || !shown(container)) return;
  // The child has already left the container, so its nodes are added back to ask whether the
  // rendering was complete before the removal. If it was cut short, removing one child can bring
  // later ones into view, which a single removal would not show.
  if (!children_fully_shown(container, rendered_size(removed)))
    return platform_.set_menu_children(container.key(), child_nodes(container));
  platform_.remove_menu_children(container.key(), position, 1);
}

void MenuHost::popup(platform::WindowId window, std::shared_ptr<MenuContainer> menu,
                     std::optional<platform::LogicalPosition> at) {
  // Kept beyond the call so that activated can still resolve this menu's keys. The menu must not
  // be null: it is dereferenced next.
  context_menu_ = std::move(menu);
  platform_.popup_menu(window, container_node(*context_menu_), at);
}

bool MenuHost::register_system_menu(platform::SystemMenu role, const Submenu& submenu) {
  if (!walk_shown(app_menu_, [&](const MenuObjectPtr& o) { return o.get() == &submenu; })) return false;
  platform_.register_system_menu(role, submenu.key());
  return true;
}

void MenuHost::activated(std::uint64_t key) {
  // This shared pointer keeps the item alive while it is handled, even if a listener replaces the
  // menu that held it.
  MenuObjectPtr object = find_shown(app_menu_, key);
  if (!object) object = find_shown(context_menu_, key);
  if (!object) return;
  switch (object->kind()) {
    case ItemKind::Predefined: {
      const auto& item = static_cast<const PredefinedItem&>(*object);
      if (item.predefined() != PredefinedKind::About) return platform_.perform_action(item.action());
      std::optional<platform::SharedImage> icon;
      if (const auto& i = context_.default_window_icon)
        icon = platform::SharedImage{
            std::make_shared<const std::vector<std::uint8_t>>(i->rgba.begin(), i->rgba.end()), i->width,
            i->height};
      platform_.show_about_panel(about_panel(item.about, app_name(), app_version(context_), std::move(icon)));
      return;
    }
    case ItemKind::Check: {
      // The mark changes first, everywhere it shows; then the page hears of it.
      auto& item = static_cast<MenuItem&>(*object);
      item.checked = !item.checked;
      item_changed(item);
      [[fallthrough]];
    }
    case ItemKind::MenuItem:
    case ItemKind::Icon:
      hooks_.menu_item.notify(object->id());
      return;
    case ItemKind::Menu:
    case ItemKind::Submenu:
      return;
  }
}

}  // namespace morvel::shell
