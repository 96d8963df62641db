#include "commands/menu/menu_commands.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "commands/common/command_table.hpp"
#include "commands/common/decoded_args.hpp"
#include "commands/common/window_access.hpp"
#include "commands/menu/menu_payload.hpp"
#include "shell/accelerator.hpp"
#include "shell/image.hpp"
#include "shell/menu.hpp"
#include "shell/platform/geometry.hpp"

namespace morvel::commands {

void MenuChannels::set(const std::string& id, bridge::ChannelPtr channel) {
  bridge::ChannelPtr replaced;  // ends (sends its end marker) once the lock is released
  std::lock_guard lock(mutex_);
  // An id used again gives up its old channel here; for a new id operator[] first makes an empty
  // entry, and `replaced` stays null.
  replaced = std::exchange(channels_[id], std::move(channel));
}

bridge::ChannelPtr MenuChannels::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(id);
  // Hands out a shared pointer, so the caller can send after the lock is released even if set or
  // clear drops the entry meanwhile.
  return it == channels_.end() ? nullptr : it->second;
}

void MenuChannels::clear() {
  // Declared before the lock, so it is destroyed after it: the channels end with the mutex free,
  // as in set.
  std::unordered_map<std::string, bridge::ChannelPtr> gone;
  std::lock_guard lock(mutex_);
  gone.swap(channels_);
}

namespace {

using bridge::Invocation;
using bridge::InvokeResponse;
using shell::ItemKind;
using shell::MenuObjectPtr;
namespace m = commands::menu;

constexpr std::string_view kUnexpectedKind = "unexpected menu item kind";
constexpr std::string_view kNotAChild =
    "menu error: This menu item is not a child of this `Menu` or `Submenu`";

// Lets the payload decoders test a handler's form without opening a channel; the channel itself is
// made later, in resolve.
bool is_channel_value(std::string_view text) { return bridge::parse_channel_value(text).ok(); }

bool is_container(ItemKind kind) { return kind == ItemKind::Menu || kind == ItemKind::Submenu; }

// A command given a kind it does not serve.
std::string unserved(std::string_view command, ItemKind kind) {
  return "the command `" + std::string(command) + "` does not apply to kind `" +
         std::string(shell::to_string(kind)) + "`";
}

// One call of the family: the caller's table and the family's state.
struct Call {
  // Call holds references only, so it must not outlive the command that made it.
  const Invocation& c;
  MenuChannels& menu_channels;
  bridge::Channels& channels;

  shell::ResourceTable& table() const { return c.webview->resources; }

  Result<MenuObjectPtr> lookup(std::uint32_t rid, ItemKind kind) const {
    auto object = table().lookup<shell::MenuObject>(rid);
    // A wrong kind is answered like an unknown id. The static casts elsewhere rely on this test,
    // since the kind tells which class an object has.
    if (!object || (*object)->kind() != kind) return shell::invalid_resource_id(rid);
    return std::move(object).value();
  }

  Result<std::shared_ptr<shell::MenuContainer>> container(std::uint32_t rid, ItemKind kind) const {
    if (!is_container(kind)) return err(std::string(kUnexpectedKind));
    MORVEL_TRY(object, lookup(rid, kind));
    return std::static_pointer_cast<shell::MenuContainer>(std::move(object).value());
  }

  // Stores an object (again) and answers [rid, id] or [rid, id, kind].
  Result<json::value> stored(const MenuObjectPtr& object, bool with_kind) const {
    MORVEL_TRY(rid, table().add(object));
    json::array a{*rid, json::string(object->id())};
    if (with_kind) a.emplace_back(json::string(shell::to_string(object->kind())));
    return json::value(std::move(a));
  }

  Result<platform::SharedImage> image(std::uint32_t rid) const {
    MORVEL_TRY(image, table().lookup<shell::Image>(rid));
    return (*image)->shared_pixels();
  }

  Result<shell::MenuIcon> icon(const m::IconSpec& fields) const {
    return m::resolve_icon(fields, [this](std::uint32_t rid) { return image(rid); });
  }

  Result<shell::AboutRecord> about(const m::AboutSpec& fields) const {
    shell::AboutRecord r{fields.name,          fields.version,   fields.short_version, fields.authors,
                         fields.comments,      fields.copyright, fields.license,       fields.website,
                         fields.website_label, fields.credits,   std::nullopt};
    if (fields.icon) {
      MORVEL_TRY(pixels, m::resolve_image(*fields.icon, [this](std::uint32_t rid) { return image(rid); }));
      r.icon = std::move(pixels).value();
    }
    return r;
  }

  static Result<std::optional<platform::Accelerator>> shortcut(const std::optional<std::string>& text) {
    // No text is a success with an empty shortcut: create makes an item without one, and
    // set_accelerator uses it to clear an item's shortcut.
    if (!text) return std::optional<platform::Accelerator>{};
    auto parsed = shell::parse_accelerator(*text);
    if (!parsed) return err("menu error: " + parsed.error().text);
    return std::optional<platform::Accelerator>{std::move(parsed).value()};
  }

  // Adds the items to `container`, each in turn, through `place` (which puts
  // the n-th item where it belongs, so that those added end up side by side
  // from `first` on). The first failure ends the command; the items added
  // before it stay. What is shown of the container gets those added.
  Status add_items(shell::MenuContainer& container, const std::vector<m::ItemPayload>& items,
                   std::size_t first, const std::function<void(MenuObjectPtr, std::size_t)>& place) const {
    Status status = ok_status();
    std::size_t added = 0;
    for (const auto& payload : items) {
      auto item = resolve(payload);
      if (!item) {
        status = std::move(item).error();
        break;
      }
      if (auto s = shell::check_can_hold(container, **item); !s) {
        status = err("menu error: " + s.error().text);
        break;
      }
      place(std::move(item).value(), added++);
    }
    c.app.menus().items_inserted(container, first, added);
    return status;
  }

  // An existing item, or a new one with its handler registered.
  Result<MenuObjectPtr> resolve(const m::ItemPayload& payload) const {
    if (const auto* existing = std::get_if<m::ExistingItem>(&payload.form)) {
      if (existing->kind == ItemKind::Menu) return err(std::string(kUnexpectedKind));
      return lookup(existing->rid, existing->kind);
    }
    const auto& fields = std::get<m::ItemSpec>(payload.form);
    MORVEL_TRY(object, create(payload.kind, fields));
    if (fields.handler) {
      MORVEL_TRY(channel, channels.channel_from(json::string(*fields.handler), c));
      menu_channels.set((*object)->id(), std::move(channel).value());
    }
    return object;
  }

  Result<MenuObjectPtr> create(ItemKind kind, const m::ItemSpec& fields) const {
    std::string id = fields.id.value_or(shell::next_menu_id());
    const std::string text = fields.text.value_or("");
    const bool enabled = fields.enabled.value_or(true);
    switch (kind) {
      case ItemKind::Menu: {
        auto menu = std::make_shared<shell::Menu>(std::move(id));
        if (fields.items) {
          MORVEL_TRY(added, add_items(*menu, *fields.items, 0, [&](MenuObjectPtr item, std::size_t) {
                       menu->append(std::move(item));
                     }));
        }
        return MenuObjectPtr(menu);
      }
      case ItemKind::Submenu: {
        auto submenu = std::make_shared<shell::Submenu>(text, enabled, std::move(id));
        if (fields.icon) {
          MORVEL_TRY(i, icon(*fields.icon));
          submenu->icon = std::move(i).value();
        }
        if (fields.items) {
          MORVEL_TRY(added, add_items(*submenu, *fields.items, 0, [&](MenuObjectPtr item, std::size_t) {
                       submenu->append(std::move(item));
                     }));
        }
        return MenuObjectPtr(submenu);
      }
      case ItemKind::Predefined: {
        if (!fields.item) return err("a `Predefined` item needs the `item` option");
        // A text given, even an empty one, is the label; none: the kind's own.
        auto item = std::make_shared<shell::PredefinedItem>(fields.item->kind, fields.text,
                                                            c.app.menus().app_name(), std::move(id));
        if (fields.item->kind == shell::PredefinedKind::About) {
          if (fields.item->about) {
            MORVEL_TRY(record, about(*fields.item->about));
            item->about = std::move(record).value();
          } else {
            item->about = {};
          }
        }
        return MenuObjectPtr(item);
      }
      case ItemKind::MenuItem:
      case ItemKind::Check:
      case ItemKind::Icon: {
        MORVEL_TRY(accelerator, shortcut(fields.accelerator));
        auto item = std::make_shared<shell::MenuItem>(text, enabled, std::move(accelerator).value(),
                                                      std::move(id), kind);
        if (kind == ItemKind::Check) item->checked = fields.checked.value_or(false);
        if (kind == ItemKind::Icon) {
          MORVEL_TRY(i, fields.icon ? icon(*fields.icon)
                                    : Result<shell::MenuIcon>(shell::MenuIcon{"User", std::nullopt}));
          item->icon = std::move(i).value();
        }
        return MenuObjectPtr(item);
      }
    }
    return err(std::string(kUnexpectedKind));
  }
};

// What the family's commands share: the menu channels, and the bridge's
// channels that page handlers are made from.
struct MenuFamily {
  std::shared_ptr<MenuChannels> menu_channels;
  bridge::Channels& channels;

  Call call(const Invocation& c) const { return Call{c, *menu_channels, channels}; }
};

// Runs `body` on the main thread, where every menu object is created and changed.
template <class F>
InvokeResponse on_main(const Invocation& c, F body) {
  return answer(c.app.main_thread().run([&]() -> Result<json::value> { return body(); }));
}

Result<ItemKind> kind_arg(const Invocation& c) { return decoded_arg<ItemKind>(c, "kind", m::decode_kind); }

// ---------------------------------------------------------------- containers

InvokeResponse menu_new(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(
      options,
      optional_decoded_arg<m::ItemSpec>(
          c, "options", [](const json::value& v) { return m::decode_options(v, is_channel_value); }),
      bridge::error_reply);
  m::ItemSpec fields = std::move(*options).value_or(m::ItemSpec{});
  Call k = family.call(c);
  MORVEL_TRY_OR(handler,
                decoded_arg<bridge::ChannelPtr>(
                    c, "handler", [&](const json::value& v) { return k.channels.channel_from(v, c); }),
                bridge::error_reply);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(object, k.create(*kind, fields));
    MORVEL_TRY(answer, k.stored(*object, false));
    k.menu_channels.set((*object)->id(), std::move(handler).value());
    return answer;
  });
}

// append, prepend, insert: the items go in one by one.
enum class Where { End, Start, At };
InvokeResponse add(const Invocation& c, const MenuFamily& family, Where where) {
  auto args = c.args();
  MORVEL_TRY_OR(rid, args.required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(items,
                decoded_arg<std::vector<m::ItemPayload>>(
                    c, "items", [](const json::value& v) { return m::decode_items(v, is_channel_value); }),
                bridge::error_reply);
  std::uint64_t position = 0;
  if (where == Where::At) {
    MORVEL_TRY_OR(p, args.required<std::uint64_t>("position"), bridge::error_reply);
    position = *p;
  }
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(container, k.container(*rid, *kind));
    auto& target = **container;
    // Where the added items end up: at the end, at the start (each
    // before the one added before it), or from the position on (the end
    // when past it).
    const std::size_t size = target.items().size();
    const std::size_t first = where == Where::End ? size
                              : where == Where::Start
                                  ? 0
                                  : static_cast<std::size_t>(std::min<std::uint64_t>(position, size));
    auto s = k.add_items(target, *items, first, [&](MenuObjectPtr item, std::size_t n) {
      if (where == Where::End) return target.append(std::move(item));
      if (where == Where::Start) return target.prepend(std::move(item));
      // Past the end is the end: the sum saturates rather than wrapping to the front.
      const std::uint64_t at = position > UINT64_MAX - n ? UINT64_MAX : position + n;
      target.insert(std::move(item), static_cast<std::size_t>(std::min<std::uint64_t>(at, SIZE_MAX)));
    });
    MORVEL_TRY(added, std::move(s));
    return json::value(nullptr);
  });
}

InvokeResponse append(const Invocation& c, const MenuFamily& family) { return add(c, family, Where::End); }
InvokeResponse prepend(const Invocation& c, const MenuFamily& family) { return add(c, family, Where::Start); }
InvokeResponse insert(const Invocation& c, const MenuFamily& family) { return add(c, family, Where::At); }

InvokeResponse remove(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(item, decoded_arg<m::ExistingItem>(c, "item", m::decode_existing), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(container, k.container(*rid, *kind));
    if (item->kind == ItemKind::Menu) return err(std::string(kUnexpectedKind));
    MORVEL_TRY(child, k.lookup(item->rid, item->kind));
    const std::optional<std::size_t> at = (*container)->remove(**child);
    if (!at) return err(std::string(kNotAChild));
    c.app.menus().item_removed(**container, *at, **child);
    return json::value(nullptr);
  });
}

InvokeResponse remove_at(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(position, c.args().required<std::uint64_t>("position"), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(container, k.container(*rid, *kind));
    auto removed = (*container)->remove_at(static_cast<std::size_t>(*position));
    if (!removed) return json::value(nullptr);
    c.app.menus().item_removed(**container, static_cast<std::size_t>(*position), *removed);
    return k.stored(removed, true);
  });
}

InvokeResponse items(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(container, k.container(*rid, *kind));
    json::array list;
    for (const auto& child : (*container)->items()) {
      MORVEL_TRY(entry, k.stored(child, true));
      list.push_back(std::move(entry).value());
    }
    return json::value(std::move(list));
  });
}

InvokeResponse get(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(id, c.args().required<std::string>("id"), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(container, k.container(*rid, *kind));
    auto child = (*container)->find(*id);  // direct children only
    if (!child) return json::value(nullptr);
    return k.stored(child, true);
  });
}

InvokeResponse popup(const Invocation& c, const MenuFamily& family) {
  auto args = c.args();
  MORVEL_TRY_OR(rid, args.required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(window, args.optional<std::string>("window"), bridge::error_reply);
  MORVEL_TRY_OR(at_arg, optional_decoded_arg<m::Position>(c, "at", m::decode_position), bridge::error_reply);
  const std::optional<m::Position>& at = *at_arg;
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(container, k.container(*rid, *kind));
    auto target = c.app.window(window->value_or(c.window_label()));
    if (!target) return json::value(nullptr);  // shows nothing
    std::optional<platform::LogicalPosition> point;
    if (at) {
      point = at->physical ? platform::geometry::to_logical(
                                 platform::PhysicalPosition{static_cast<std::int32_t>(at->x),
                                                            static_cast<std::int32_t>(at->y)},
                                 target->scale_factor)
                           : platform::LogicalPosition{at->x, at->y};
    }
    c.app.menus().popup(target->native, std::move(container).value(), point);
    return json::value(nullptr);
  });
}

InvokeResponse create_default(const Invocation& c, const MenuFamily& family) {
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    return k.stored(shell::standard_menu(c.app.menus().app_name(), c.app.menus().default_about()), false);
  });
}

InvokeResponse set_as_app_menu(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(menu, k.lookup(*rid, ItemKind::Menu));
    auto previous =
        c.app.menus().set_app_menu(std::static_pointer_cast<shell::Menu>(std::move(menu).value()));
    if (!previous) return json::value(nullptr);
    return k.stored(previous, false);
  });
}

InvokeResponse set_as_window_menu(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  MORVEL_TRY_OR(window, c.args().optional<std::string>("window"), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(menu, k.lookup(*rid, ItemKind::Menu));
    auto target = c.app.window(window->value_or(c.window_label()));
    if (!target) return json::value(nullptr);  // changes nothing
    auto previous =
        std::exchange(target->menu, std::static_pointer_cast<shell::Menu>(std::move(menu).value()));
    if (!previous) return json::value(nullptr);
    return k.stored(previous, false);
  });
}

// set_as_windows_menu_for_nsapp, set_as_help_menu_for_nsapp.
InvokeResponse system_menu(const Invocation& c, const MenuFamily& family, platform::SystemMenu role) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(submenu, k.lookup(*rid, ItemKind::Submenu));
    c.app.menus().register_system_menu(role, static_cast<const shell::Submenu&>(**submenu));
    return json::value(nullptr);
  });
}

InvokeResponse set_as_windows_menu_for_nsapp(const Invocation& c, const MenuFamily& family) {
  return system_menu(c, family, platform::SystemMenu::Windows);
}
InvokeResponse set_as_help_menu_for_nsapp(const Invocation& c, const MenuFamily& family) {
  return system_menu(c, family, platform::SystemMenu::Help);
}

// ---------------------------------------------------------------- properties of one object

using K = ItemKind;
constexpr std::initializer_list<ItemKind> kWithText = {K::MenuItem, K::Predefined, K::Submenu, K::Check,
                                                       K::Icon};
constexpr std::initializer_list<ItemKind> kWithEnabled = {K::MenuItem, K::Submenu, K::Check, K::Icon};

// Runs `body(object)` for an object of a kind the command serves.
template <class Body>
InvokeResponse property(const Invocation& c, const MenuFamily& family, std::string_view command,
                        std::initializer_list<ItemKind> served, ItemKind kind, const Body& body) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  if (std::find(served.begin(), served.end(), kind) == served.end())
    return bridge::error_reply(unserved(command, kind));
  Call k = family.call(c);
  return on_main(c, [&]() -> Result<json::value> {
    MORVEL_TRY(object, k.lookup(*rid, kind));
    return body(k, **object);
  });
}

// The `text` of each kind that has one, for reading and writing.
std::string& text_of(shell::MenuObject& object) {
  switch (object.kind()) {
    case ItemKind::Submenu:
      return static_cast<shell::Submenu&>(object).text;
    case ItemKind::Predefined:
      return static_cast<shell::PredefinedItem&>(object).text;
    default:
      return static_cast<shell::MenuItem&>(object).text;
  }
}

bool& enabled_of(shell::MenuObject& object) {
  if (object.kind() == ItemKind::Submenu) return static_cast<shell::Submenu&>(object).enabled;
  return static_cast<shell::MenuItem&>(object).enabled;
}

InvokeResponse text(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  return property(c, family, "text", kWithText, *kind,
                  [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                    return json::value(json::string(text_of(o)));
                  });
}

InvokeResponse set_text(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(text, c.args().required<std::string>("text"), bridge::error_reply);
  return property(c, family, "set_text", kWithText, *kind,
                  [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                    text_of(o) = *text;
                    c.app.menus().item_changed(o);
                    return json::value(nullptr);
                  });
}

InvokeResponse is_enabled(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  return property(
      c, family, "is_enabled", kWithEnabled, *kind,
      [&](Call&, shell::MenuObject& o) -> Result<json::value> { return json::value(enabled_of(o)); });
}

InvokeResponse set_enabled(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(enabled, c.args().required<bool>("enabled"), bridge::error_reply);
  return property(c, family, "set_enabled", kWithEnabled, *kind,
                  [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                    enabled_of(o) = *enabled;
                    c.app.menus().item_changed(o);
                    return json::value(nullptr);
                  });
}

InvokeResponse set_accelerator(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(text, c.args().optional<std::string>("accelerator"), bridge::error_reply);
  return property(c, family, "set_accelerator", {K::MenuItem, K::Check, K::Icon}, *kind,
                  [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                    MORVEL_TRY(accelerator, Call::shortcut(*text));
                    static_cast<shell::MenuItem&>(o).accelerator = std::move(accelerator).value();
                    c.app.menus().item_changed(o);
                    return json::value(nullptr);
                  });
}

InvokeResponse is_checked(const Invocation& c, const MenuFamily& family) {
  return property(c, family, "is_checked", {K::Check}, K::Check,
                  [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                    return json::value(static_cast<shell::MenuItem&>(o).checked);
                  });
}

InvokeResponse set_checked(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(checked, c.args().required<bool>("checked"), bridge::error_reply);
  return property(c, family, "set_checked", {K::Check}, K::Check,
                  [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                    static_cast<shell::MenuItem&>(o).checked = *checked;
                    c.app.menus().item_changed(o);
                    return json::value(nullptr);
                  });
}

InvokeResponse set_icon(const Invocation& c, const MenuFamily& family) {
  MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
  MORVEL_TRY_OR(icon_arg, optional_decoded_arg<m::IconSpec>(c, "icon", m::decode_icon), bridge::error_reply);
  const std::optional<m::IconSpec>& fields = *icon_arg;
  return property(c, family, "set_icon", {K::Submenu, K::Icon}, *kind,
                  [&](Call& k, shell::MenuObject& o) -> Result<json::value> {
                    std::optional<shell::MenuIcon> icon;
                    if (fields) {
                      MORVEL_TRY(resolved, k.icon(*fields));
                      icon = std::move(resolved).value();
                    }
                    if (o.kind() == K::Submenu) {
                      static_cast<shell::Submenu&>(o).icon = std::move(icon);
                    } else {
                      static_cast<shell::MenuItem&>(o).icon = std::move(icon);
                    }
                    c.app.menus().item_changed(o);
                    return json::value(nullptr);
                  });
}

// Commands that build or change menu objects run on the delivering thread and
// wait there for the main thread; showing and installing menus run on a worker.
constexpr CommandRowWith<MenuFamily> kMenuCommands[] = {
    {"new", menu_new, kAtOnce},
    {"append", append, kAtOnce},
    {"prepend", prepend, kAtOnce},
    {"insert", insert, kAtOnce},
    {"remove", remove, kAtOnce},
    {"remove_at", remove_at, kAtOnce},
    {"items", items, kAtOnce},
    {"get", get, kAtOnce},
    {"popup", popup},
    {"create_default", create_default, kAtOnce},
    {"set_as_app_menu", set_as_app_menu},
    {"set_as_window_menu", set_as_window_menu},
    {"set_as_windows_menu_for_nsapp", set_as_windows_menu_for_nsapp, kAtOnce},
    {"set_as_help_menu_for_nsapp", set_as_help_menu_for_nsapp, kAtOnce},
    {"text", text, kAtOnce},
    {"set_text", set_text, kAtOnce},
    {"is_enabled", is_enabled, kAtOnce},
    {"set_enabled", set_enabled, kAtOnce},
    {"set_accelerator", set_accelerator, kAtOnce},
    {"is_checked", is_checked, kAtOnce},
    {"set_checked", set_checked, kAtOnce},
    {"set_icon", set_icon, kAtOnce},
};

}  // namespace

void register_menu(bridge::Family& family, bridge::Channels& channels) {
  auto menu = std::make_shared<const MenuFamily>(MenuFamily{std::make_shared<MenuChannels>(), channels});
  shell::App& app = channels.app();

  // Choices of page items reach the channel registered under their identifier,
  // as a JSON string.
  app.hooks().menu_item.add([menu_channels = menu->menu_channels](const std::string& id) {
    if (auto channel = menu_channels->find(id)) (void)channel->send_json(json::string(id));
  });
  // The channels end with the application, before the bridge goes.
  app.hooks().exit.add([menu_channels = menu->menu_channels] { menu_channels->clear(); });

  add_commands(family, kMenuCommands, menu);
}

}  // namespace morvel::commands
