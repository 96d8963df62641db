#pragma once
// The menus the shell shows: the application menu (the menu bar), the last
// context menu, the system's windows and help menus, and what a chosen item
// does (a standard action, the about panel, or the page's own handling
// through Hooks::menu_item). Main thread only, like the menu model.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "context/app_context.hpp"
#include "shell/hooks.hpp"
#include "shell/menu.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::shell {

class MenuHost {
 public:
  MenuHost(platform::Platform& platform, const Hooks& hooks, const context::AppContext& context);

  // The application's name as the system shows it (without surrounding
  // spaces), and the About record of the standard menu.
  [[nodiscard]] std::string app_name() const;
  [[nodiscard]] AboutRecord default_about() const;

  // Installs `menu` as the application menu; returns the previous one.
  std::shared_ptr<Menu> set_app_menu(std::shared_ptr<Menu> menu);
  [[nodiscard]] std::shared_ptr<Menu> app_menu() const { return app_menu_; }
  // Hands the installed menu to the system again after a change of the model
  // (nothing before the loop runs: there is no menu bar to hand it to).
  void refresh_app_menu();

  // After a change of a page's menu model, what is shown of it (the
  // installed bar, the open context menu) changes in place.
  void item_changed(const MenuObject& object);
  // The container got `count` children at `position` on: only those are
  // added to what is shown of it.
  void items_inserted(const MenuContainer& container, std::size_t position, std::size_t count);
  // The container lost `removed`, its child at `position`: only that goes
  // from what is shown of it.
  void item_removed(const MenuContainer& container, std::size_t position, const MenuObject& removed);
  // Shows `menu` as a context menu over the window (see Platform::popup_menu).
  void popup(platform::WindowId window, std::shared_ptr<MenuContainer> menu,
             std::optional<platform::LogicalPosition> at);
  // Registers `submenu` as the system's windows or help menu if the installed
  // bar shows it; whether it did.
  bool register_system_menu(platform::SystemMenu role, const Submenu& submenu);
  // Whether the installed bar or the open context menu shows `object`.
  [[nodiscard]] bool shown(const MenuObject& object) const;

  // An item of the bar or of the context menu was chosen (by its key).
  void activated(std::uint64_t key);

 private:
  platform::Platform& platform_;
  const Hooks& hooks_;
  const context::AppContext& context_;
  std::shared_ptr<Menu> app_menu_;
  std::shared_ptr<MenuContainer> context_menu_;  // the last one shown
  bool on_system_ = false;                       // the installed menu has been handed to the system
};

}  // namespace morvel::shell
