#pragma once
// What pages send to the menu family, decoded without touching any native or
// shared state: the options of `new`, item payloads, icons, images and the
// about record. Creating objects from them is the commands' part.
//
// Item payloads are matched against their forms in a fixed order and the
// first form an element satisfies is taken: existing [rid, kind], predefined,
// check, icon, submenu, normal. A form is satisfied when its required keys are
// present with the right types and its optional keys, when present and not
// null, have the right types; other keys are ignored. So an object with "text",
// "icon" and "items" is an icon item.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/menu.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace morvel::commands::menu {

// An image as a page gives it: a file path, encoded bytes, an image resource's
// identifier, or RGBA pixels. Only the last two can be shown.
struct JsImage {
  struct Path {
    std::string path;
  };
  struct Encoded {
    std::vector<std::uint8_t> bytes;
  };
  struct Rid {
    std::uint32_t rid = 0;
  };
  struct Rgba {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  std::variant<Path, Encoded, Rid, Rgba> form;
};

// An item's image: one of the native image names, or an image.
struct IconSpec {
  std::variant<std::string, JsImage> form;
};

struct AboutSpec {
  std::optional<std::string> name, version, short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments, copyright, license, website, website_label, credits;
  std::optional<JsImage> icon;
};

struct PredefinedSpec {
  shell::PredefinedKind kind = shell::PredefinedKind::Separator;
  std::optional<AboutSpec> about;  // About only (absent: {"About": null})
};

// An object the caller already holds: [rid, kind].
struct ExistingItem {
  std::uint32_t rid = 0;
  shell::ItemKind kind = shell::ItemKind::MenuItem;
};

struct ItemPayload;

// The options of `new`, and the fields of a payload that creates an item.
struct ItemSpec {
  std::optional<std::string> id;
  std::optional<std::string> text;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<std::string> accelerator;
  std::optional<IconSpec> icon;
  std::optional<PredefinedSpec> item;
  std::optional<std::vector<ItemPayload>> items;
  std::optional<std::string> handler;  // a channel value, checked
};

struct ItemPayload {
  // The kind a created item takes: Predefined, Check, Icon, Submenu or MenuItem.
  shell::ItemKind kind = shell::ItemKind::MenuItem;
  std::variant<ExistingItem, ItemSpec> form;
};

// Whether a text is a channel value (bridge::parse_channel_value in the product).
using ChannelCheck = bool (*)(std::string_view);

// Decoders. A failure's text is what follows "invalid args `key` for command `c`: ".
[[nodiscard]] Result<ItemSpec> decode_options(const json::value& v, ChannelCheck channel);
[[nodiscard]] Result<std::vector<ItemPayload>> decode_items(const json::value& v, ChannelCheck channel);
[[nodiscard]] Result<IconSpec> decode_icon(const json::value& v);
[[nodiscard]] Result<ExistingItem> decode_existing(const json::value& v);
[[nodiscard]] Result<shell::ItemKind> decode_kind(const json::value& v);
// A position of the window commands: {"Physical": {x, y}} or {"Logical": {x, y}}.
struct Position {
  bool physical = false;
  double x = 0;
  double y = 0;
};
[[nodiscard]] Result<Position> decode_position(const json::value& v);

// The refusals of icons that cannot be shown; an image identifier goes through
// `lookup`, which answers the resource's pixels or the refusal.
[[nodiscard]] Result<platform::SharedImage> resolve_image(
    const JsImage& image, const std::function<Result<platform::SharedImage>(std::uint32_t)>& lookup);
[[nodiscard]] Result<shell::MenuIcon> resolve_icon(
    const IconSpec& icon, const std::function<Result<platform::SharedImage>(std::uint32_t)>& lookup);

inline constexpr std::string_view kPayloadMismatch =
    "data did not match any variant of untagged enum MenuItemPayloadKind";
inline constexpr std::string_view kIconMismatch =
    "data did not match any variant of untagged enum IconItemKind";
inline constexpr std::string_view kImageMismatch = "data did not match any variant of untagged enum JsImage";

}  // namespace morvel::commands::menu
