// Menus: the menu bar and context menus as GMenu models, one application
// action per shown model object ("app.m<key>"), keyboard shortcuts of the bar
// as shortcut controllers on every window, in-place changes, and the about
// dialog.
//
// A shown container (the bar, a submenu, a context menu) keeps its GMenu and
// the nodes it shows. Entries between separators form one section (GTK draws
// the separator lines between sections). A change of one node replaces only its
// GMenu items; children inserted or removed are inserted into or removed from
// their section alone (a separator that comes or goes splits or joins two
// sections); a change of all of a container's children refills only its own
// GMenu. So an open menu stays open.
//
// Native image names map to freedesktop icon names (symbolic first, then the
// full-colour name); see kNativeIcons.
#include "shell/platform/gtk/gtk_internal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace morvel::platform::gtk {

namespace {

// Named keys of the model (kNamedKeys) and GDK's names for them.
constexpr std::pair<std::string_view, std::string_view> kKeyNames[] = {
    {"Enter", "Return"},
    {"Tab", "Tab"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Escape", "Escape"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"CapsLock", "Caps_Lock"},
    {"NumLock", "Num_Lock"},
    {"ScrollLock", "Scroll_Lock"},
    {"PrintScreen", "Print"},
    {"Pause", "Pause"},
    {"Numpad0", "KP_0"},
    {"Numpad1", "KP_1"},
    {"Numpad2", "KP_2"},
    {"Numpad3", "KP_3"},
    {"Numpad4", "KP_4"},
    {"Numpad5", "KP_5"},
    {"Numpad6", "KP_6"},
    {"Numpad7", "KP_7"},
    {"Numpad8", "KP_8"},
    {"Numpad9", "KP_9"},
    {"NumpadAdd", "KP_Add"},
    {"NumpadSubtract", "KP_Subtract"},
    {"NumpadMultiply", "KP_Multiply"},
    {"NumpadDivide", "KP_Divide"},
    {"NumpadDecimal", "KP_Decimal"},
    {"NumpadEnter", "KP_Enter"},
    {"NumpadEqual", "KP_Equal"},
    {"AudioVolumeUp", "XF86AudioRaiseVolume"},
    {"AudioVolumeDown", "XF86AudioLowerVolume"},
    {"AudioVolumeMute", "XF86AudioMute"},
    // F1..F24 have the same names in GDK.
};

// The system's standard images (AppKit's names) and the closest freedesktop
// icon names. Empty: no counterpart, the entry shows no image.
constexpr std::pair<std::string_view, std::string_view> kNativeIcons[] = {
    {"Add", "list-add"},
    {"Advanced", "preferences-system"},
    {"Bluetooth", "bluetooth"},
    {"Bookmarks", "user-bookmarks"},
    {"Caution", "dialog-warning"},
    {"ColorPanel", "preferences-color"},
    {"ColumnView", "view-dual"},
    {"Computer", "computer"},
    {"EnterFullScreen", "view-fullscreen"},
    {"Everyone", "system-users"},
    {"ExitFullScreen", "view-restore"},
    {"FlowView", "view-app-grid"},
    {"Folder", "folder"},
    {"FolderBurnable", "media-optical"},
    {"FolderSmart", "folder-saved-search"},
    {"FollowLinkFreestanding", "go-jump"},
    {"FontPanel", "preferences-desktop-font"},
    {"GoLeft", "go-previous"},
    {"GoRight", "go-next"},
    {"Home", "user-home"},
    {"IChatTheater", ""},
    {"IconView", "view-grid"},
    {"Info", "dialog-information"},
    {"InvalidDataFreestanding", "dialog-error"},
    {"LeftFacingTriangle", "pan-start"},
    {"ListView", "view-list"},
    {"LockLocked", "changes-prevent"},
    {"LockUnlocked", "changes-allow"},
    {"MenuMixedState", "checkbox-mixed"},
    {"MenuOnState", "object-select"},
    {"MobileMe", ""},
    {"MultipleDocuments", "folder-documents"},
    {"Network", "network-workgroup"},
    {"Path", ""},
    {"PreferencesGeneral", "preferences-system"},
    {"QuickLook", "view-reveal"},
    {"RefreshFreestanding", "view-refresh"},
    {"Refresh", "view-refresh"},
    {"Remove", "list-remove"},
    {"RevealFreestanding", "edit-find"},
    {"RightFacingTriangle", "pan-end"},
    {"Share", "send-to"},
    {"Slideshow", "x-office-presentation"},
    {"SmartBadge", "emblem-system"},
    {"StatusAvailable", "user-available"},
    {"StatusNone", "user-offline"},
    {"StatusPartiallyAvailable", "user-away"},
    {"StatusUnavailable", "user-busy"},
    {"StopProgressFreestanding", "process-stop"},
    {"StopProgress", "process-stop"},
    {"TrashEmpty", "user-trash"},
    {"TrashFull", "user-trash-full"},
    {"User", "avatar-default"},
    {"UserAccounts", "system-users"},
    {"UserGroup", "system-users"},
    {"UserGuest", "avatar-default"},
};
static_assert(std::size(kNativeIcons) == 56);

// "<Control><Shift>z" from the model's accelerator, or empty when GDK cannot parse it.
std::string accel_string(const Accelerator& accel) {
  std::string key;
  const char* text = accel.key.c_str();
  if (!accel.key.empty() && g_utf8_validate(text, -1, nullptr) && g_utf8_strlen(text, -1) == 1) {
    const gunichar ch = g_unichar_tolower(g_utf8_get_char(text));
    const char* name = gdk_keyval_name(gdk_unicode_to_keyval(ch));
    if (name != nullptr) key = name;
  } else {
    for (const auto& [from, to] : kKeyNames)
      if (accel.key == from) key = to;
    if (key.empty()) key = accel.key;  // F1..F24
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

std::string action_name(std::uint64_t key) { return "m" + std::to_string(key); }

Ref<GdkTexture> texture(const SharedImage& image) {
  GBytes* bytes = g_bytes_new(image.rgba->data(), image.rgba->size());
  GdkTexture* t = gdk_memory_texture_new(static_cast<int>(image.width), static_cast<int>(image.height),
                                         GDK_MEMORY_R8G8B8A8, bytes, std::size_t{image.width} * 4);
  g_bytes_unref(bytes);
  return Ref<GdkTexture>(t);
}

// A GIcon for a menu entry, or nothing. Menus serialise their icons, so
// pixels travel as PNG bytes.
Ref<GIcon> icon_of(const MenuImage& image) {
  if (image.pixels) {
    if (image.pixels->width == 0 || image.pixels->height == 0) return {};
    Ref<GdkTexture> t = texture(*image.pixels);
    GBytes* png = gdk_texture_save_to_png_bytes(t.get());
    Ref<GIcon> icon(g_bytes_icon_new(png));
    g_bytes_unref(png);
    return icon;
  }
  for (const auto& [name, freedesktop] : kNativeIcons) {
    if (name != image.native_name || freedesktop.empty()) continue;
    const std::string symbolic = std::string(freedesktop) + "-symbolic";
    const std::string full(freedesktop);
    const char* names[] = {symbolic.c_str(), full.c_str()};
    return Ref<GIcon>(g_themed_icon_new_from_names(const_cast<char**>(names), 2));
  }
  return {};
}

}  // namespace

// GTK reads "_" in a menu label as the mark of the next letter's mnemonic;
// our labels have their mnemonics already taken out, so every "_" is text.
std::string menu_label_text(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

namespace {

void on_action(GSimpleAction* action, GVariant*, gpointer self) {
  const char* name = g_action_get_name(G_ACTION(action));
  static_cast<GtkPlatform*>(self)->activate_menu_node(std::strtoull(name + 1, nullptr, 10));
}

}  // namespace

// ---------------------------------------------------------------- shown menus

// A shown container keeps its children as given, separators included, and
// the sections its GMenu shows them in: each run of entries between
// separators is one section (GTK draws the lines between sections; the bar
// has no sections, its entries are straight in its model and separators show
// nothing there). A run with no entries has no section.
struct ShownEntry {
  MenuNode node;                   // without its children (they are in `sub`)
  std::shared_ptr<ShownMenu> sub;  // a submenu's own shown menu
  [[nodiscard]] bool separator() const { return node.kind == MenuNode::Kind::Separator; }
};
struct ShownMenu {
  std::uint64_t key = 0;
  bool is_bar = false;
  Ref<GMenu> model;
  std::vector<ShownEntry> children;
  std::vector<Ref<GMenu>> sections;  // not for the bar
};

namespace {

// Calls `f` on `menu` and every shown container under it.
template <class F>
void each_menu(const std::shared_ptr<ShownMenu>& menu, const F& f) {
  if (!menu) return;
  f(*menu);
  for (auto& entry : menu->children) each_menu(entry.sub, f);
}

// Calls `f` on every entry (separators left out) of `menu` and of the menus under it.
template <class F>
void each_entry(const ShownMenu& menu, const F& f) {
  for (const auto& entry : menu.children) {
    if (entry.separator()) continue;
    f(entry);
    if (entry.sub) each_entry(*entry.sub, f);
  }
}

// The GMenu item of one entry. GTK cannot grey out a submenu: a disabled one
// inside a menu shows as a disabled plain entry (it cannot be opened); in the
// bar, where only submenus show, it stays a submenu.
GMenuItem* menu_item(const ShownEntry& entry, bool in_bar) {
  const MenuNode& node = entry.node;
  const std::string detailed = "app." + action_name(node.key);
  GMenuItem* item = nullptr;
  const std::string label = menu_label_text(node.label);
  if (entry.sub && (node.enabled || in_bar)) {
    item = g_menu_item_new_submenu(label.c_str(), G_MENU_MODEL(entry.sub->model.get()));
  } else {
    item = g_menu_item_new(label.c_str(), detailed.c_str());
    if (node.accelerator && !entry.sub) {
      const std::string accel = accel_string(*node.accelerator);
      if (!accel.empty()) g_menu_item_set_attribute(item, "accel", "s", accel.c_str());  // shown in the menu
    }
  }
  if (node.icon) {
    if (Ref<GIcon> icon = icon_of(*node.icon)) g_menu_item_set_icon(item, icon.get());
  }
  return item;
}

// Where the child at `index` (not a separator) shows: its section (0 in the
// bar) and its place there.
struct Place {
  std::size_t section = 0;
  std::size_t at = 0;
};
Place place_of(const ShownMenu& menu, std::size_t index) {
  Place place;
  bool run_open = false;  // an entry of the current run has been seen
  for (std::size_t i = 0; i < index; ++i) {
    if (menu.children[i].separator()) {
      if (run_open && !menu.is_bar) {
        ++place.section;
        place.at = 0;
      }
      run_open = false;
      continue;
    }
    run_open = true;
    ++place.at;
  }
  return place;
}

// The number of sections that children before `index` show in.
std::size_t sections_before(const ShownMenu& menu, std::size_t index) {
  std::size_t sections = 0;
  bool run_open = false;
  for (std::size_t i = 0; i < index; ++i) {
    if (menu.children[i].separator()) {
      run_open = false;
    } else if (!run_open) {
      run_open = true;
      ++sections;
    }
  }
  return sections;
}

bool is_entry(const ShownMenu& menu, std::size_t index) {
  return index < menu.children.size() && !menu.children[index].separator();
}

// What the menus under an entry hold, for the actions and shortcuts.
bool has_shortcut(const ShownEntry& entry) {
  bool found = !entry.sub && (entry.node.accelerator || !entry.node.extra_accelerators.empty());
  if (entry.sub)
    each_entry(*entry.sub, [&](const ShownEntry& e) {
      found = found || (!e.sub && (e.node.accelerator || !e.node.extra_accelerators.empty()));
    });
  return found;
}

}  // namespace

ShownEntry GtkPlatform::make_entry(const MenuNode& node) {
  ShownEntry entry;
  entry.node = node;
  entry.node.children.clear();
  if (node.kind == MenuNode::Kind::Submenu) {
    entry.sub = std::make_shared<ShownMenu>();
    entry.sub->key = node.key;
    entry.sub->model = Ref<GMenu>(g_menu_new());
    fill_menu(*entry.sub, node.children);
  }
  return entry;
}

void GtkPlatform::append_item(GMenu* section, const ShownEntry& entry, bool in_bar, int at) {
  GMenuItem* item = menu_item(entry, in_bar);
  if (at < 0) {
    g_menu_append_item(section, item);
  } else {
    g_menu_insert_item(section, at, item);
  }
  g_object_unref(item);
  ++menu_entries_made_;
}

void GtkPlatform::fill_menu(ShownMenu& menu, const std::vector<MenuNode>& nodes) {
  g_menu_remove_all(menu.model.get());
  menu.sections.clear();
  menu.children.clear();
  menu.children.reserve(nodes.size());
  GMenu* section = menu.is_bar ? menu.model.get() : nullptr;
  for (const MenuNode& node : nodes) {
    menu.children.push_back(make_entry(node));
    const ShownEntry& entry = menu.children.back();
    if (entry.separator()) {
      if (!menu.is_bar) section = nullptr;  // the next entry opens a section
      continue;
    }
    if (section == nullptr) {
      menu.sections.push_back(Ref<GMenu>(g_menu_new()));
      section = menu.sections.back().get();
    }
    append_item(section, entry, menu.is_bar, -1);
  }
  for (const auto& run : menu.sections)
    g_menu_append_section(menu.model.get(), nullptr, G_MENU_MODEL(run.get()));
}

void GtkPlatform::insert_child(ShownMenu& menu, std::size_t index, const MenuNode& node) {
  index = std::min(index, menu.children.size());
  ShownEntry entry = make_entry(node);
  if (!entry.separator()) {
    if (menu.is_bar) {
      append_item(menu.model.get(), entry, true, static_cast<int>(place_of(menu, index).at));
    } else if (index > 0 && is_entry(menu, index - 1)) {  // after an entry of its run
      const Place before = place_of(menu, index - 1);
      append_item(menu.sections[before.section].get(), entry, false, static_cast<int>(before.at + 1));
    } else if (is_entry(menu, index)) {  // before the first entry of a run
      const Place after = place_of(menu, index);
      append_item(menu.sections[after.section].get(), entry, false, 0);
    } else {  // between separators, or at an end next to one: a run of its own
      const std::size_t at = sections_before(menu, index);
      Ref<GMenu> run(g_menu_new());
      append_item(run.get(), entry, false, -1);
      g_menu_insert_section(menu.model.get(), static_cast<int>(at), nullptr, G_MENU_MODEL(run.get()));
      menu.sections.insert(menu.sections.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
    }
  } else if (!menu.is_bar && index > 0 && is_entry(menu, index - 1) && is_entry(menu, index)) {
    // A separator inside a run splits it: the entries after it move to a
    // section of their own.
    const Place first = place_of(menu, index);
    Ref<GMenu>& from = menu.sections[first.section];
    Ref<GMenu> tail(g_menu_new());
    for (std::size_t i = index; is_entry(menu, i); ++i) {
      g_menu_remove(from.get(), static_cast<int>(first.at));
      append_item(tail.get(), menu.children[i], false, -1);
    }
    g_menu_insert_section(menu.model.get(), static_cast<int>(first.section + 1), nullptr,
                          G_MENU_MODEL(tail.get()));
    menu.sections.insert(menu.sections.begin() + static_cast<std::ptrdiff_t>(first.section + 1),
                         std::move(tail));
  }
  menu.children.insert(menu.children.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
}

void GtkPlatform::remove_child(ShownMenu& menu, std::size_t index) {
  if (index >= menu.children.size()) return;
  if (!menu.children[index].separator()) {
    const Place place = place_of(menu, index);
    GMenu* section = menu.is_bar ? menu.model.get() : menu.sections[place.section].get();
    g_menu_remove(section, static_cast<int>(place.at));
    if (!menu.is_bar && g_menu_model_get_n_items(G_MENU_MODEL(section)) == 0) {
      g_menu_remove(menu.model.get(), static_cast<int>(place.section));
      menu.sections.erase(menu.sections.begin() + static_cast<std::ptrdiff_t>(place.section));
    }
  } else if (!menu.is_bar && index > 0 && is_entry(menu, index - 1) && is_entry(menu, index + 1)) {
    // The one separator between two runs: they become one, the later one's
    // entries joining the earlier one's section.
    const Place last = place_of(menu, index - 1);
    GMenu* into = menu.sections[last.section].get();
    for (std::size_t i = index + 1; is_entry(menu, i); ++i) append_item(into, menu.children[i], false, -1);
    g_menu_remove(menu.model.get(), static_cast<int>(last.section + 1));
    menu.sections.erase(menu.sections.begin() + static_cast<std::ptrdiff_t>(last.section + 1));
  }
  menu.children.erase(menu.children.begin() + static_cast<std::ptrdiff_t>(index));
}

// Brings the application's actions in line with what is shown: one per shown
// object, enabled and checked as its node says; the others go.
void GtkPlatform::sync_menu_actions() {
  std::map<std::uint64_t, std::pair<const MenuNode*, std::size_t>> wanted;  // node, shown copies
  auto collect = [&](ShownMenu& menu) {
    for (auto& entry : menu.children) {
      if (entry.separator()) continue;
      auto& w = wanted[entry.node.key];
      w.first = &entry.node;
      ++w.second;
    }
  };
  each_menu(bar_, collect);
  each_menu(popup_, collect);
  for (auto it = menu_actions_.begin(); it != menu_actions_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    g_action_map_remove_action(G_ACTION_MAP(app_), action_name(it->first).c_str());
    it = menu_actions_.erase(it);
  }
  for (const auto& [key, w] : wanted) {
    show_action(*w.first);
    menu_actions_[key].shown = w.second;
  }
}

void GtkPlatform::show_action(const MenuNode& node) {
  const std::string name = action_name(node.key);
  GAction* existing = g_action_map_lookup_action(G_ACTION_MAP(app_), name.c_str());
  GSimpleAction* action = existing != nullptr ? G_SIMPLE_ACTION(existing) : nullptr;
  if (action == nullptr) {
    action = node.kind == MenuNode::Kind::Check
                 ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(FALSE))
                 : g_simple_action_new(name.c_str(), nullptr);
    connect(action, "activate", &on_action, this);
    g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(action));
    g_object_unref(action);  // the map holds it
  }
  menu_actions_[node.key].action = node.kind == MenuNode::Kind::Standard ? node.action : StandardAction::None;
  g_simple_action_set_enabled(action, node.enabled ? TRUE : FALSE);
  if (node.kind == MenuNode::Kind::Check)
    g_simple_action_set_state(action, g_variant_new_boolean(node.checked ? TRUE : FALSE));
}

// The actions of entries that came or went, and of the entries under them:
// one more or one fewer shown copy each; an action goes with its last copy.
void GtkPlatform::entry_actions(const ShownEntry& entry, bool shown) {
  auto one = [&](const ShownEntry& e) {
    if (shown) {
      show_action(e.node);
      ++menu_actions_[e.node.key].shown;
      return;
    }
    auto it = menu_actions_.find(e.node.key);
    if (it == menu_actions_.end() || --it->second.shown > 0) return;
    g_action_map_remove_action(G_ACTION_MAP(app_), action_name(e.node.key).c_str());
    menu_actions_.erase(it);
  };
  if (entry.separator()) return;
  one(entry);
  if (entry.sub) each_entry(*entry.sub, one);
}

// The bar's shortcuts, renewed only when they changed (a shortcut may be the
// one being handled).
void GtkPlatform::sync_shortcuts() {
  std::vector<std::pair<std::string, std::uint64_t>> wanted;  // accelerator, key
  if (bar_)
    each_entry(*bar_, [&](const ShownEntry& entry) {
      if (entry.sub) return;
      const MenuNode& n = entry.node;
      if (n.accelerator) wanted.emplace_back(accel_string(*n.accelerator), n.key);
      for (const Accelerator& extra : n.extra_accelerators) wanted.emplace_back(accel_string(extra), n.key);
    });
  std::erase_if(wanted, [](const auto& w) { return w.first.empty(); });
  if (wanted == shortcut_list_) return;
  shortcut_list_ = wanted;
  g_list_store_remove_all(shortcuts_.get());
  g_list_store_remove_all(text_shortcuts_.get());
  for (const auto& [accel, key] : wanted) {
    const std::string detailed = "app." + action_name(key);
    GtkShortcut* shortcut = gtk_shortcut_new(gtk_shortcut_trigger_parse_string(accel.c_str()),
                                             gtk_named_action_new(detailed.c_str()));
    g_list_store_append(types_text(accel) ? text_shortcuts_.get() : shortcuts_.get(), shortcut);
    g_object_unref(shortcut);
  }
}

void GtkPlatform::set_application_menu(const MenuSnapshot* menu) {
  if (!g_application_get_is_registered(G_APPLICATION(app_))) {
    // GTK takes menus and accelerators only once the application has started.
    deferred_menu_.reset();
    if (menu != nullptr) deferred_menu_ = *menu;
    return;
  }
  bar_.reset();
  menubar_.reset();
  if (menu != nullptr) {
    bar_ = std::make_shared<ShownMenu>();
    bar_->key = menu->key;
    bar_->is_bar = true;
    bar_->model = Ref<GMenu>(g_menu_new());
    fill_menu(*bar_, menu->submenus);
    menubar_ = Ref<GMenu>::retain(bar_->model.get());
  }
  sync_menu_actions();
  sync_shortcuts();
  gtk_application_set_menubar(app_, menubar_ ? G_MENU_MODEL(menubar_.get()) : nullptr);
  for (auto& [id, rec] : windows_)
    if (!rec->menubar_pending) fill_menubar(rec.get());
}

void GtkPlatform::update_menu_node(const MenuNode& node) {
  bool found = false;
  auto update = [&](ShownMenu& menu) {
    for (std::size_t i = 0; i < menu.children.size(); ++i) {
      ShownEntry& entry = menu.children[i];
      if (entry.separator() || entry.node.key != node.key) continue;
      found = true;
      entry.node = node;
      entry.node.children.clear();
      const Place place = place_of(menu, i);
      GMenu* section = menu.is_bar ? menu.model.get() : menu.sections[place.section].get();
      g_menu_remove(section, static_cast<int>(place.at));
      append_item(section, entry, menu.is_bar, static_cast<int>(place.at));
    }
  };
  each_menu(bar_, update);
  each_menu(popup_, update);
  if (!found) return;
  sync_menu_actions();
  sync_shortcuts();
}

std::vector<ShownMenu*> GtkPlatform::shown_copies(std::uint64_t key) {
  std::vector<ShownMenu*> targets;
  auto pick = [&](ShownMenu& menu) {
    if (menu.key == key) targets.push_back(&menu);
  };
  each_menu(bar_, pick);
  each_menu(popup_, pick);
  return targets;
}

void GtkPlatform::set_menu_children(std::uint64_t key, const std::vector<MenuNode>& children) {
  std::vector<ShownMenu*> targets = shown_copies(key);
  if (targets.empty()) return;
  // A container never holds itself, so refilling one leaves the others in place.
  for (ShownMenu* menu : targets) fill_menu(*menu, children);
  sync_menu_actions();
  sync_shortcuts();
}

void GtkPlatform::insert_menu_children(std::uint64_t key, std::size_t position,
                                       const std::vector<MenuNode>& nodes) {
  std::vector<ShownMenu*> targets = shown_copies(key);
  if (targets.empty() || nodes.empty()) return;
  bool shortcuts = false;
  for (ShownMenu* menu : targets) {
    std::size_t at = std::min(position, menu->children.size());
    for (const MenuNode& node : nodes) {
      insert_child(*menu, at, node);
      const ShownEntry& entry = menu->children[at++];
      entry_actions(entry, true);
      shortcuts = shortcuts || has_shortcut(entry);
    }
  }
  if (shortcuts) sync_shortcuts();
}

void GtkPlatform::remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) {
  bool shortcuts = false;
  for (ShownMenu* menu : shown_copies(key)) {
    for (std::size_t n = 0; n < count && position < menu->children.size(); ++n) {
      const ShownEntry gone = menu->children[position];
      remove_child(*menu, position);
      entry_actions(gone, false);
      shortcuts = shortcuts || has_shortcut(gone);
    }
  }
  if (shortcuts) sync_shortcuts();
}

// ---------------------------------------------------------------- context menus

void GtkPlatform::close_popup() {
  if (popover_ == nullptr) return;
  GtkWidget* popover = std::exchange(popover_, nullptr);
  g_object_remove_weak_pointer(G_OBJECT(popover), reinterpret_cast<gpointer*>(&popover_));
  g_signal_handlers_disconnect_by_data(popover, this);
  gtk_popover_popdown(GTK_POPOVER(popover));
  gtk_widget_unparent(popover);
  popup_.reset();
  sync_menu_actions();
}

void GtkPlatform::popup_menu(WindowId window, const MenuNode& menu, std::optional<LogicalPosition> at) {
  close_popup();
  WindowRec* rec = find_window(window);
  if (rec == nullptr || rec->content == nullptr) return;
  double x = 0, y = 0;
  if (at) {
    x = at->x;
    y = at->y;
  } else {
    // The pointer, from the window's surface into the content's coordinates.
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(rec->window));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(rec->window)));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    double sx = 0, sy = 0, tx = 0, ty = 0;
    if (surface != nullptr && pointer != nullptr)
      gdk_surface_get_device_position(surface, pointer, &sx, &sy, nullptr);
    gtk_native_get_surface_transform(GTK_NATIVE(rec->window), &tx, &ty);
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(rec->window), rec->content, sx - tx, sy - ty, &x, &y)) {
      x = 0;
      y = 0;
    }
  }
  popup_ = std::make_shared<ShownMenu>();
  popup_->key = menu.key;
  popup_->model = Ref<GMenu>(g_menu_new());
  fill_menu(*popup_, menu.children);
  sync_menu_actions();

  GtkWidget* popover = gtk_popover_menu_new_from_model(G_MENU_MODEL(popup_->model.get()));
  gtk_widget_set_parent(popover, rec->content);
  gtk_popover_set_has_arrow(GTK_POPOVER(popover), FALSE);
  gtk_popover_set_position(GTK_POPOVER(popover), GTK_POS_BOTTOM);
  gtk_widget_set_halign(popover, GTK_ALIGN_START);
  const GdkRectangle point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 1, 1};
  gtk_popover_set_pointing_to(GTK_POPOVER(popover), &point);
  popover_ = popover;
  g_object_add_weak_pointer(G_OBJECT(popover), reinterpret_cast<gpointer*>(&popover_));
  // Closed by a choice, Escape or a click elsewhere: dropped on the next turn,
  // after the chosen entry's action has run.
  connect(
      popover, "closed",
      +[](GtkPopover* closed, gpointer self) {
        auto* p = static_cast<GtkPlatform*>(self);
        Ref<GtkWidget> keep = Ref<GtkWidget>::retain(GTK_WIDGET(closed));
        (void)p->post([p, keep = std::make_shared<Ref<GtkWidget>>(std::move(keep))] {
          if (p->popover_ == keep->get()) p->close_popup();
        });
      },
      this);
  gtk_popover_popup(GTK_POPOVER(popover));
}

void GtkPlatform::register_system_menu(SystemMenu, std::uint64_t) {
  // GTK has no system windows or help menu.
}

// ---------------------------------------------------------------- activation

void GtkPlatform::activate_menu_node(std::uint64_t key) {
  // Standard actions go to the focused content or window here, as AppKit sends
  // them to the first responder; everything else (the about panel, check marks,
  // page items) is the core's.
  auto it = menu_actions_.find(key);
  if (it == menu_actions_.end()) return;
  if (it->second.action != StandardAction::None && it->second.action != StandardAction::About)
    return perform_action(it->second.action);
  if (delegate_ != nullptr) delegate_->menu_item_activated(key);
}

void GtkPlatform::perform_action(StandardAction action) { perform_standard(*this, action); }

// ---------------------------------------------------------------- about dialog

void GtkPlatform::show_about_panel(const AboutPanel& panel) {
  if (about_ != nullptr) {  // one panel at a time: the new one replaces it
    g_object_remove_weak_pointer(G_OBJECT(about_), reinterpret_cast<gpointer*>(&about_));
    gtk_window_destroy(std::exchange(about_, nullptr));
  }
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  auto set = [](const std::optional<std::string>& value, auto setter, GtkAboutDialog* d) {
    if (value) setter(d, value->c_str());
  };
  set(panel.name, gtk_about_dialog_set_program_name, dialog);
  // AppKit shows "Version <short version> (<version>)".
  if (panel.short_version && panel.version) {
    const std::string both = *panel.short_version + " (" + *panel.version + ")";
    gtk_about_dialog_set_version(dialog, both.c_str());
  } else {
    set(panel.short_version ? panel.short_version : panel.version, gtk_about_dialog_set_version, dialog);
  }
  set(panel.comments, gtk_about_dialog_set_comments, dialog);
  set(panel.copyright, gtk_about_dialog_set_copyright, dialog);
  set(panel.license, gtk_about_dialog_set_license, dialog);
  set(panel.website, gtk_about_dialog_set_website, dialog);
  set(panel.website_label, gtk_about_dialog_set_website_label, dialog);
  if (!panel.authors.empty()) {
    std::vector<const char*> authors;
    for (const auto& a : panel.authors) authors.push_back(a.c_str());
    authors.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, authors.data());
  }
  if (panel.credits) {
    const char* people[] = {panel.credits->c_str(), nullptr};
    gtk_about_dialog_add_credit_section(dialog, "Credits", people);
  }
  if (panel.icon && panel.icon->width > 0 && panel.icon->height > 0) {
    Ref<GdkTexture> logo = texture(*panel.icon);
    gtk_about_dialog_set_logo(dialog, GDK_PAINTABLE(logo.get()));
  }
  auto* window = GTK_WINDOW(dialog);
  gtk_window_set_hide_on_close(window, FALSE);
  if (WindowRec* active = active_window()) gtk_window_set_transient_for(window, active->window);
  about_ = window;
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&about_));
  gtk_window_present(window);
}

// ---------------------------------------------------------------- standard actions

void perform_standard(GtkPlatform& p, StandardAction action) {
  WindowRec* win = p.active_window();
  auto edit = [&](const char* command) {
    if (win != nullptr && win->webview != nullptr)
      webkit_web_view_execute_editing_command(win->webview, command);
  };
  switch (action) {
    case StandardAction::Undo:
      edit(WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case StandardAction::Redo:
      edit(WEBKIT_EDITING_COMMAND_REDO);
      break;
    case StandardAction::Cut:
      edit(WEBKIT_EDITING_COMMAND_CUT);
      break;
    case StandardAction::Copy:
      edit(WEBKIT_EDITING_COMMAND_COPY);
      break;
    case StandardAction::Paste:
      edit(WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case StandardAction::SelectAll:
      edit(WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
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
    case StandardAction::About:  // the core shows the panel (show_about_panel)
    case StandardAction::Services:
      break;  // no counterpart on GTK
  }
}

}  // namespace morvel::platform::gtk
