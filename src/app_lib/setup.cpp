/*
 * Builds a menu bar from an Edit and a Window submenu, passing the application's name to both, and
 * hands it over as the app menu in place of the one set before.
 */
#include "app_lib/run.hpp"
#include "shell/menu.hpp"

namespace morvel::app_lib {

Status setup(shell::App& app) {
  using K = shell::PredefinedKind;
  const std::string name = app.menus().app_name();
  auto edit = shell::standard_submenu(
      "Edit", {K::Undo, K::Redo, K::Separator, K::Cut, K::Copy, K::Paste, K::SelectAll}, name);
  auto window =
      shell::standard_submenu("Window", {K::Minimize, K::CloseWindow, K::Separator, K::Fullscreen}, name);
  auto bar = std::make_shared<shell::Menu>();
  bar->append(std::move(edit));
  bar->append(std::move(window));
  app.menus().set_app_menu(std::move(bar));  // the previous (placeholder) menu is dropped
  return ok_status();
}

}  // namespace morvel::app_lib
