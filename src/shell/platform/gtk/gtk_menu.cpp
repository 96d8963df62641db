// The application menu: a GMenu model with one application action per entry,
// keyboard shortcuts as application accelerators, and the standard actions.
#include "shell/platform/gtk/gtk_internal.hpp"

namespace morvel::platform::gtk {

namespace {

// Key names that differ between the model's spelling and GDK's.
constexpr std::pair<std::string_view, std::string_view> kKeyNames[] = {
    {"enter", "Return"},       {"return", "Return"},     {"backspace", "BackSpace"},
    {"delete", "Delete"},      {"escape", "Escape"},     {"esc", "Escape"},
    {"tab", "Tab"},            {"space", "space"},       {"up", "Up"},
    {"down", "Down"},          {"left", "Left"},         {"right", "Right"},
    {"arrowup", "Up"},         {"arrowdown", "Down"},    {"arrowleft", "Left"},
    {"arrowright", "Right"},   {"pageup", "Page_Up"},    {"pagedown", "Page_Down"},
    {"home", "Home"},          {"end", "End"},           {"insert", "Insert"},
    {"plus", "plus"},          {"minus", "minus"},       {"equal", "equal"},
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "<Control><Shift>z" from the model's accelerator, or empty when GDK cannot parse it.
std::string accel_string(const Accelerator& accel) {
  std::string key;
  const char* text = accel.key.c_str();
  if (!accel.key.empty() && g_utf8_validate(text, -1, nullptr) &&
      g_utf8_strlen(text, -1) == 1) {
    const gunichar ch = g_unichar_tolower(g_utf8_get_char(text));
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(ch));
    if (name != nullptr) key = name;
  } else {
    const std::string l = lower(accel.key);
    for (const auto& [from, to] : kKeyNames)
      if (l == from) key = to;
    if (key.empty()) key = accel.key;  // F1..F24 and GDK's own names
  }
  if (key.empty()) return {};
  std::string out;
  if ((accel.modifiers & kCommand) != 0) out += "<Control>";
  if ((accel.modifiers & kShift) != 0) out += "<Shift>";
  if ((accel.modifiers & kOption) != 0) out += "<Alt>";
  if ((accel.modifiers & kControl) != 0) out += "<Super>";
  out += key;
  guint keyval = 0;
  GdkModifierType mods{};
  if (!gtk_accelerator_parse(out.c_str(), &keyval, &mods) || keyval == 0) return {};
  return out;
}

// Whether WebKit would take the key as typed text (and never pass it on).
bool types_text(const std::string& accel) {
  guint keyval = 0;
  GdkModifierType mods{};
  if (!gtk_accelerator_parse(accel.c_str(), &keyval, &mods)) return false;
  return (mods & (GDK_CONTROL_MASK | GDK_ALT_MASK)) == 0 && gdk_keyval_to_unicode(keyval) != 0;
}

void on_action(GSimpleAction* action, GVariant*, gpointer self) {
  static_cast<GtkPlatform*>(self)->activate_menu_node(g_action_get_name(G_ACTION(action)));
}

}  // namespace

struct MenuBuilder {
  GtkPlatform& p;
  std::uint64_t& counter;

  GMenu* build_submenu(const std::vector<MenuNode>& nodes) {
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    auto flush = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const MenuNode& node : nodes) {
      if (node.kind == MenuNode::Kind::Separator) {
        flush();
        continue;
      }
      if (node.kind == MenuNode::Kind::Submenu) {
        GMenu* sub = build_submenu(node.children);
        g_menu_append_submenu(section, node.label.c_str(), G_MENU_MODEL(sub));
        g_object_unref(sub);
        continue;
      }
      const std::string name = "m" + std::to_string(counter++);
      GSimpleAction* action =
          node.kind == MenuNode::Kind::Check
              ? g_simple_action_new_stateful(name.c_str(), nullptr,
                                             g_variant_new_boolean(node.checked ? TRUE : FALSE))
              : g_simple_action_new(name.c_str(), nullptr);
      g_simple_action_set_enabled(action, node.enabled ? TRUE : FALSE);
      connect(action, "activate", &on_action, &p);
      g_action_map_add_action(G_ACTION_MAP(p.app_), G_ACTION(action));
      g_object_unref(action);
      p.menu_actions_[name] = GtkPlatform::MenuAction{node.id, node.kind, node.action};

      std::vector<std::string> accels;
      if (node.accelerator) accels.push_back(accel_string(*node.accelerator));
      for (const Accelerator& extra : node.extra_accelerators) accels.push_back(accel_string(extra));
      const std::string detailed = "app." + name;
      GMenuItem* item = g_menu_item_new(node.label.c_str(), detailed.c_str());
      bool shown = false;
      for (const std::string& a : accels) {
        if (a.empty()) continue;
        if (!shown) {
          g_menu_item_set_attribute(item, "accel", "s", a.c_str());  // shown in the menu
          shown = true;
        }
        GtkShortcut* shortcut = gtk_shortcut_new(gtk_shortcut_trigger_parse_string(a.c_str()),
                                                 gtk_named_action_new(detailed.c_str()));
        g_list_store_append(types_text(a) ? p.text_shortcuts_.get() : p.shortcuts_.get(),
                            shortcut);
        g_object_unref(shortcut);
      }
      g_menu_append_item(section, item);
      g_object_unref(item);
    }
    flush();
    g_object_unref(section);
    return menu;
  }
};

void GtkPlatform::clear_menu_actions() {
  for (const auto& [name, entry] : menu_actions_)
    g_action_map_remove_action(G_ACTION_MAP(app_), name.c_str());
  menu_actions_.clear();
  g_list_store_remove_all(shortcuts_.get());
  g_list_store_remove_all(text_shortcuts_.get());
}

void GtkPlatform::set_application_menu(const MenuSnapshot* menu) {
  static std::uint64_t counter = 1;
  if (!g_application_get_is_registered(G_APPLICATION(app_))) {
    // GTK takes menus and accelerators only once the application has started.
    deferred_menu_.reset();
    if (menu != nullptr) deferred_menu_ = *menu;
    return;
  }
  clear_menu_actions();
  menubar_.reset();
  if (menu != nullptr) {
    GMenu* bar = g_menu_new();
    MenuBuilder builder{*this, counter};
    for (const MenuNode& sub : menu->submenus) {
      GMenu* model = builder.build_submenu(sub.children);
      g_menu_append_submenu(bar, sub.label.c_str(), G_MENU_MODEL(model));
      g_object_unref(model);
    }
    menubar_ = Ref<GMenu>(bar);
  }
  gtk_application_set_menubar(app_, menubar_ ? G_MENU_MODEL(menubar_.get()) : nullptr);
  for (auto& [id, rec] : windows_) {
    GtkWidget* box = gtk_window_get_child(rec->window);
    GtkWidget* bar = box != nullptr ? gtk_widget_get_first_child(box) : nullptr;
    if (bar == nullptr || !GTK_IS_POPOVER_MENU_BAR(bar)) continue;
    Ref<GMenu> empty(g_menu_new());
    gtk_popover_menu_bar_set_menu_model(GTK_POPOVER_MENU_BAR(bar),
                                        G_MENU_MODEL(menubar_ ? menubar_.get() : empty.get()));
    gtk_widget_set_visible(bar, menubar_ ? TRUE : FALSE);
  }
}

void GtkPlatform::activate_menu_node(const std::string& action_name) {
  auto it = menu_actions_.find(action_name);
  if (it == menu_actions_.end()) return;
  const MenuAction entry = it->second;  // the handler may replace the menu
  if (entry.kind == MenuNode::Kind::Standard) {
    perform_action(entry.action);
    return;
  }
  if (entry.kind == MenuNode::Kind::Check) {
    GAction* action = g_action_map_lookup_action(G_ACTION_MAP(app_), action_name.c_str());
    if (action != nullptr) {
      GVariant* state = g_action_get_state(action);
      const bool checked = state != nullptr && g_variant_get_boolean(state) != 0;
      if (state != nullptr) g_variant_unref(state);
      g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(checked ? FALSE : TRUE));
    }
  }
  if (delegate_ != nullptr) delegate_->menu_item_activated(entry.id);
}

void GtkPlatform::perform_action(StandardAction action) { perform_standard(*this, action); }

void perform_standard(GtkPlatform& p, StandardAction action) {
  WindowRec* win = p.active_window();
  auto edit = [&](const char* command) {
    if (win != nullptr && win->webview != nullptr)
      webkit_web_view_execute_editing_command(win->webview, command);
  };
  switch (action) {
    case StandardAction::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case StandardAction::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case StandardAction::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case StandardAction::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case StandardAction::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case StandardAction::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case StandardAction::Minimize:
      if (win != nullptr) gtk_window_minimize(win->window);
      break;
    case StandardAction::Zoom:
      if (win != nullptr) {
        if (gtk_window_is_maximized(win->window)) {
          gtk_window_unmaximize(win->window);
        } else {
          gtk_window_maximize(win->window);
        }
      }
      break;
    case StandardAction::Fullscreen:
      if (win != nullptr) {
        if (gtk_window_is_fullscreen(win->window)) {
          gtk_window_unfullscreen(win->window);
        } else {
          gtk_window_fullscreen(win->window);
        }
      }
      break;
    case StandardAction::CloseWindow:
      // What the close button leads to: a reported close request. (Not through
      // gtk_window_close, which GTK ignores while a close request is being handled.)
      if (win != nullptr) p.request_close(win);
      break;
    case StandardAction::Hide: {
      GList* list = gtk_application_get_windows(p.app());
      for (GList* l = list; l != nullptr; l = l->next) gtk_window_minimize(GTK_WINDOW(l->data));
      break;
    }
    case StandardAction::Quit:
      if (p.delegate() != nullptr) p.delegate()->will_terminate();
      p.stop();
      break;
    case StandardAction::None:
    case StandardAction::HideOthers:
    case StandardAction::ShowAll:
    case StandardAction::About:
    case StandardAction::Services:
      break;  // no counterpart on GTK
  }
}

}  // namespace morvel::platform::gtk
