#include "commands/menu/menu_commands.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "commands/menu/menu_payload.hpp"
#include "shell/accelerator.hpp"
#include "shell/image.hpp"
#include "shell/menu.hpp"
#include "shell/platform/geometry.hpp"

namespace morvel::commands {

void MenuChannels::set(const std::string& id, bridge::ChannelPtr channel) {
  bridge::ChannelPtr replaced;  // ends (sends its end marker) once the lock is released
  std::lock_guard lock(mutex_);
  replaced = std::exchange(channels_[id], std::move(channel));
}

bridge::ChannelPtr MenuChannels::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(id);
  return it == channels_.end() ? nullptr : it->second;
}

void MenuChannels::clear() {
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

bool is_channel_value(std::string_view text) { return bridge::parse_channel_value(text).ok(); }

bool is_container(ItemKind kind) { return kind == ItemKind::Menu || kind == ItemKind::Submenu; }

// A command given a kind it does not serve.
std::string unserved(std::string_view command, ItemKind kind) {
  return "the command `" + std::string(command) + "` does not apply to kind `" +
         std::string(shell::to_string(kind)) + "`";
}

// One call of the family: the caller's table and the family's state.
struct Call {
  const Invocation& c;
  MenuChannels& menu_channels;
  bridge::Channels& channels;

  shell::ResourceTable& table() const { return c.webview->resources; }

  Result<MenuObjectPtr> lookup(std::uint32_t rid, ItemKind kind) const {
    auto object = table().lookup<shell::MenuObject>(rid);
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
      auto pixels = m::resolve_image(*fields.icon, [this](std::uint32_t rid) { return image(rid); });
      if (!pixels) return std::move(pixels).error();
      r.icon = std::move(pixels).value();
    }
    return r;
  }

  static Result<std::optional<platform::Accelerator>> shortcut(const std::optional<std::string>& text) {
    if (!text) return std::optional<platform::Accelerator>{};
    auto parsed = shell::parse_accelerator(*text);
    if (!parsed) return err("menu error: " + parsed.error().text);
    return std::optional<platform::Accelerator>{std::move(parsed).value()};
  }

  // Adds the items to `container`, each in turn, through `place` (which puts
  // the n-th item where it belongs). The first failure ends the command; the
  // items added before it stay. What is shown of the container follows.
  Status add_items(shell::MenuContainer& container, const std::vector<m::ItemPayload>& items,
                   const std::function<void(MenuObjectPtr, std::size_t)>& place) const {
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
    if (added > 0) c.app.menus().items_changed(container);
    return status;
  }

  // An existing item, or a new one with its handler registered.
  Result<MenuObjectPtr> resolve(const m::ItemPayload& payload) const {
    if (const auto* existing = std::get_if<m::ExistingItem>(&payload.form)) {
      if (existing->kind == ItemKind::Menu) return err(std::string(kUnexpectedKind));
      return lookup(existing->rid, existing->kind);
    }
    const auto& fields = std::get<m::ItemSpec>(payload.form);
    auto object = create(payload.kind, fields);
    if (!object) return object;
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
          auto s = add_items(*menu, *fields.items,
                             [&](MenuObjectPtr item, std::size_t) { menu->append(std::move(item)); });
          if (!s) return std::move(s).error();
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
          auto s = add_items(*submenu, *fields.items,
                             [&](MenuObjectPtr item, std::size_t) { submenu->append(std::move(item)); });
          if (!s) return std::move(s).error();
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
          auto i = fields.icon ? icon(*fields.icon)
                               : Result<shell::MenuIcon>(shell::MenuIcon{"User", std::nullopt});
          if (!i) return std::move(i).error();
          item->icon = std::move(i).value();
        }
        return MenuObjectPtr(item);
      }
    }
    return err(std::string(kUnexpectedKind));
  }
};

InvokeResponse reply(Result<json::value> r) {
  if (!r) return bridge::error_reply(std::move(r).error().text);
  return bridge::json_reply(*r);
}

// Runs `body` on the main thread, where every menu object is created and changed.
template <class F>
InvokeResponse on_main(const Invocation& c, F body) {
  auto r = c.app.main_thread().run([&]() -> Result<json::value> { return body(); });
  if (!r) return bridge::error_reply(std::move(r).error().text);
  return reply(std::move(r).value());
}

// Decodes one argument with `decode`, wrapping its failure as an invalid argument.
template <class T, class Decode>
Result<T> arg(const Invocation& c, std::string_view key, Decode decode) {
  auto args = c.args();
  MORVEL_TRY(v, args.required<json::value>(key));
  auto r = decode(*v);
  if (!r) return args.wrap(key, r.error().text);
  return r;
}

Result<ItemKind> kind_arg(const Invocation& c) { return arg<ItemKind>(c, "kind", m::decode_kind); }

// Returns the first failed result's error as the reply.

}  // namespace

void register_menu(bridge::Family& family, bridge::Channels& channels) {
  auto menu_channels = std::make_shared<MenuChannels>();
  shell::App& app = channels.app();

  // Choices of page items reach the channel registered under their identifier,
  // as a JSON string.
  app.hooks().menu_item.add([menu_channels](const std::string& id) {
    if (auto channel = menu_channels->find(id)) (void)channel->send_json(json::string(id));
  });
  // The channels end with the application, before the bridge goes.
  app.hooks().exit.add([menu_channels] { menu_channels->clear(); });

  auto call = [menu_channels, &channels](const Invocation& c) { return Call{c, *menu_channels, channels}; };
  constexpr auto at_once = bridge::Runs::AtOnce;  // on the delivering thread
  constexpr auto on_pool = bridge::Runs::OnPool;  // on a worker

  family.command(
      "new",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(options, c.args().optional<json::value>("options"), bridge::error_reply);
        m::ItemSpec fields;
        if (*options) {
          auto decoded = m::decode_options(**options, is_channel_value);
          if (!decoded) return bridge::error_reply(c.args().wrap("options", decoded.error().text).text);
          fields = std::move(decoded).value();
        }
        Call k = call(c);
        MORVEL_TRY_OR(handler,
                      arg<bridge::ChannelPtr>(
                          c, "handler", [&](const json::value& v) { return k.channels.channel_from(v, c); }),
                      bridge::error_reply);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(object, k.create(*kind, fields));
          auto answer = k.stored(*object, false);
          if (!answer) return answer;
          k.menu_channels.set((*object)->id(), std::move(handler).value());
          return answer;
        });
      },
      at_once);

  // append, prepend, insert: the items go in one by one.
  enum class Where { End, Start, At };
  auto adder = [call](Where where) {
    return [call, where](const Invocation& c) -> InvokeResponse {
      auto args = c.args();
      MORVEL_TRY_OR(rid, args.required<std::uint32_t>("rid"), bridge::error_reply);
      MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
      MORVEL_TRY_OR(
          items,
          arg<std::vector<m::ItemPayload>>(
              c, "items", [](const json::value& v) { return m::decode_items(v, is_channel_value); }),
          bridge::error_reply);
      std::uint64_t position = 0;
      if (where == Where::At) {
        MORVEL_TRY_OR(p, args.required<std::uint64_t>("position"), bridge::error_reply);
        position = *p;
      }
      Call k = call(c);
      return on_main(c, [&]() -> Result<json::value> {
        MORVEL_TRY(container, k.container(*rid, *kind));
        auto& target = **container;
        auto s = k.add_items(target, *items, [&](MenuObjectPtr item, std::size_t n) {
          if (where == Where::End) return target.append(std::move(item));
          if (where == Where::Start) return target.prepend(std::move(item));
          // Past the end is the end: the sum saturates rather than wrapping to the front.
          const std::uint64_t at = position > UINT64_MAX - n ? UINT64_MAX : position + n;
          target.insert(std::move(item), static_cast<std::size_t>(std::min<std::uint64_t>(at, SIZE_MAX)));
        });
        if (!s) return std::move(s).error();
        return json::value(nullptr);
      });
    };
  };
  family.command("append", adder(Where::End), at_once);
  family.command("prepend", adder(Where::Start), at_once);
  family.command("insert", adder(Where::At), at_once);

  family.command(
      "remove",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(item, arg<m::ExistingItem>(c, "item", m::decode_existing), bridge::error_reply);
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(container, k.container(*rid, *kind));
          if (item->kind == ItemKind::Menu) return err(std::string(kUnexpectedKind));
          MORVEL_TRY(child, k.lookup(item->rid, item->kind));
          if (!(*container)->remove(**child)) return err(std::string(kNotAChild));
          c.app.menus().items_changed(**container);
          return json::value(nullptr);
        });
      },
      at_once);

  family.command(
      "remove_at",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(position, c.args().required<std::uint64_t>("position"), bridge::error_reply);
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(container, k.container(*rid, *kind));
          auto removed = (*container)->remove_at(static_cast<std::size_t>(*position));
          if (!removed) return json::value(nullptr);
          c.app.menus().items_changed(**container);
          return k.stored(removed, true);
        });
      },
      at_once);

  family.command(
      "items",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(container, k.container(*rid, *kind));
          json::array list;
          for (const auto& child : (*container)->items()) {
            auto entry = k.stored(child, true);
            if (!entry) return entry;
            list.push_back(std::move(entry).value());
          }
          return json::value(std::move(list));
        });
      },
      at_once);

  family.command(
      "get",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(id, c.args().required<std::string>("id"), bridge::error_reply);
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(container, k.container(*rid, *kind));
          auto child = (*container)->find(*id);  // direct children only
          if (!child) return json::value(nullptr);
          return k.stored(child, true);
        });
      },
      at_once);

  family.command(
      "popup",
      [call](const Invocation& c) -> InvokeResponse {
        auto args = c.args();
        MORVEL_TRY_OR(rid, args.required<std::uint32_t>("rid"), bridge::error_reply);
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(window, args.optional<std::string>("window"), bridge::error_reply);
        std::optional<m::Position> at;
        if (auto v = args.optional<json::value>("at"); !v) {
          return bridge::error_reply(v.error().text);
        } else if (*v) {
          auto p = m::decode_position(**v);
          if (!p) return bridge::error_reply(args.wrap("at", p.error().text).text);
          at = *p;
        }
        Call k = call(c);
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
      },
      on_pool);

  family.command(
      "create_default",
      [call](const Invocation& c) -> InvokeResponse {
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          return k.stored(shell::standard_menu(c.app.menus().app_name(), c.app.menus().default_about()),
                          false);
        });
      },
      at_once);

  family.command(
      "set_as_app_menu",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(menu, k.lookup(*rid, ItemKind::Menu));
          auto previous =
              c.app.menus().set_app_menu(std::static_pointer_cast<shell::Menu>(std::move(menu).value()));
          if (!previous) return json::value(nullptr);
          return k.stored(previous, false);
        });
      },
      on_pool);

  family.command(
      "set_as_window_menu",
      [call](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
        MORVEL_TRY_OR(window, c.args().optional<std::string>("window"), bridge::error_reply);
        Call k = call(c);
        return on_main(c, [&]() -> Result<json::value> {
          MORVEL_TRY(menu, k.lookup(*rid, ItemKind::Menu));
          auto target = c.app.window(window->value_or(c.window_label()));
          if (!target) return json::value(nullptr);  // changes nothing
          auto previous =
              std::exchange(target->menu, std::static_pointer_cast<shell::Menu>(std::move(menu).value()));
          if (!previous) return json::value(nullptr);
          return k.stored(previous, false);
        });
      },
      on_pool);

  for (auto [name, role] : {std::pair{"set_as_windows_menu_for_nsapp", platform::SystemMenu::Windows},
                            std::pair{"set_as_help_menu_for_nsapp", platform::SystemMenu::Help}}) {
    family.command(
        name,
        [call, role](const Invocation& c) -> InvokeResponse {
          MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
          Call k = call(c);
          return on_main(c, [&]() -> Result<json::value> {
            MORVEL_TRY(submenu, k.lookup(*rid, ItemKind::Submenu));
            c.app.menus().register_system_menu(role, static_cast<const shell::Submenu&>(**submenu));
            return json::value(nullptr);
          });
        },
        at_once);
  }

  // ---- properties of one object

  // Runs `body(object)` for an object of a kind the command serves.
  auto property = [call](const Invocation& c, std::string_view command, const std::vector<ItemKind>& served,
                         ItemKind kind, const auto& body) -> InvokeResponse {
    MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
    if (std::find(served.begin(), served.end(), kind) == served.end())
      return bridge::error_reply(unserved(command, kind));
    Call k = call(c);
    return on_main(c, [&]() -> Result<json::value> {
      MORVEL_TRY(object, k.lookup(*rid, kind));
      return body(k, **object);
    });
  };
  // The `text` of each kind that has one, for reading and writing.
  auto text_of = [](shell::MenuObject& object) -> std::string& {
    switch (object.kind()) {
      case ItemKind::Submenu:
        return static_cast<shell::Submenu&>(object).text;
      case ItemKind::Predefined:
        return static_cast<shell::PredefinedItem&>(object).text;
      default:
        return static_cast<shell::MenuItem&>(object).text;
    }
  };
  auto enabled_of = [](shell::MenuObject& object) -> bool& {
    if (object.kind() == ItemKind::Submenu) return static_cast<shell::Submenu&>(object).enabled;
    return static_cast<shell::MenuItem&>(object).enabled;
  };
  using K = ItemKind;
  const std::vector<ItemKind> with_text = {K::MenuItem, K::Predefined, K::Submenu, K::Check, K::Icon};
  const std::vector<ItemKind> with_enabled = {K::MenuItem, K::Submenu, K::Check, K::Icon};

  family.command(
      "text",
      [property, text_of, with_text](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        return property(c, "text", with_text, *kind, [&](Call&, shell::MenuObject& o) -> Result<json::value> {
          return json::value(json::string(text_of(o)));
        });
      },
      at_once);
  family.command(
      "set_text",
      [property, text_of, with_text](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(text, c.args().required<std::string>("text"), bridge::error_reply);
        return property(c, "set_text", with_text, *kind,
                        [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                          text_of(o) = *text;
                          c.app.menus().item_changed(o);
                          return json::value(nullptr);
                        });
      },
      at_once);
  family.command(
      "is_enabled",
      [property, enabled_of, with_enabled](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        return property(
            c, "is_enabled", with_enabled, *kind,
            [&](Call&, shell::MenuObject& o) -> Result<json::value> { return json::value(enabled_of(o)); });
      },
      at_once);
  family.command(
      "set_enabled",
      [property, enabled_of, with_enabled](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(enabled, c.args().required<bool>("enabled"), bridge::error_reply);
        return property(c, "set_enabled", with_enabled, *kind,
                        [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                          enabled_of(o) = *enabled;
                          c.app.menus().item_changed(o);
                          return json::value(nullptr);
                        });
      },
      at_once);
  family.command(
      "set_accelerator",
      [property](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        MORVEL_TRY_OR(text, c.args().optional<std::string>("accelerator"), bridge::error_reply);
        return property(c, "set_accelerator", {K::MenuItem, K::Check, K::Icon}, *kind,
                        [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                          MORVEL_TRY(accelerator, Call::shortcut(*text));
                          static_cast<shell::MenuItem&>(o).accelerator = std::move(accelerator).value();
                          c.app.menus().item_changed(o);
                          return json::value(nullptr);
                        });
      },
      at_once);
  family.command(
      "is_checked",
      [property](const Invocation& c) -> InvokeResponse {
        return property(c, "is_checked", {K::Check}, K::Check,
                        [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                          return json::value(static_cast<shell::MenuItem&>(o).checked);
                        });
      },
      at_once);
  family.command(
      "set_checked",
      [property](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(checked, c.args().required<bool>("checked"), bridge::error_reply);
        return property(c, "set_checked", {K::Check}, K::Check,
                        [&](Call&, shell::MenuObject& o) -> Result<json::value> {
                          static_cast<shell::MenuItem&>(o).checked = *checked;
                          c.app.menus().item_changed(o);
                          return json::value(nullptr);
                        });
      },
      at_once);
  family.command(
      "set_icon",
      [property](const Invocation& c) -> InvokeResponse {
        MORVEL_TRY_OR(kind, kind_arg(c), bridge::error_reply);
        std::optional<m::IconSpec> fields;
        if (auto v = c.args().optional<json::value>("icon"); !v) {
          return bridge::error_reply(v.error().text);
        } else if (*v) {
          auto decoded = m::decode_icon(**v);
          if (!decoded) return bridge::error_reply(c.args().wrap("icon", decoded.error().text).text);
          fields = std::move(decoded).value();
        }
        return property(c, "set_icon", {K::Submenu, K::Icon}, *kind,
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
      },
      at_once);
}

}  // namespace morvel::commands
