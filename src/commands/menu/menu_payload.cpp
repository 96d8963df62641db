#include "commands/menu/menu_payload.hpp"

#include "bridge/args.hpp"
#include "shell/image.hpp"

namespace morvel::commands::menu {

namespace {

using bridge::invalid_type;
using shell::ItemKind;

// Treats null like a missing key, so {"text": null} and {} read the same through this function.
// The returned pointer refers into the object and lasts no longer than it does.
const json::value* member(const json::object& o, std::string_view key) {
  auto it = o.find(key);
  return it == o.end() || it->value().is_null() ? nullptr : &it->value();
}

// An optional member: absent or null is nothing; a wrong type fails.
template <class T>
Result<std::optional<T>> optional_member(const json::object& o, std::string_view key) {
  const json::value* v = member(o, key);
  if (!v) return std::optional<T>{};
  MORVEL_TRY(r, bridge::FromJson<T>::convert(*v));
  return std::optional<T>{std::move(r).value()};
}

// Stores an optional member into `out`; false (with `error` set) on a wrong type.
template <class T>
bool read(const json::object& o, std::string_view key, std::optional<T>& out, Error& error) {
  // On success this overwrites whatever `out` held, with nothing when the key is absent. On
  // failure `out` is left as it was.
  auto r = optional_member<T>(o, key);
  if (!r) {
    error = std::move(r).error();
    return false;
  }
  out = std::move(r).value();
  return true;
}

std::optional<std::uint8_t> byte_of(const json::value& v) {
  if (v.is_int64() && v.get_int64() >= 0 && v.get_int64() <= 255)
    return static_cast<std::uint8_t>(v.get_int64());
  if (v.is_uint64() && v.get_uint64() <= 255) return static_cast<std::uint8_t>(v.get_uint64());
  return std::nullopt;
}

// All or nothing: [1, 2, 256] gives no bytes at all, not the first two. An empty array is a valid,
// empty result, which differs from nothing.
std::optional<std::vector<std::uint8_t>> bytes_of(const json::value& v) {
  const json::array* a = v.if_array();
  if (!a) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto b = byte_of(e);
    if (!b) return std::nullopt;
    out.push_back(*b);
  }
  return out;
}

// Drops the conversion error because callers use the empty result to move on to another form or to
// their own message.
std::optional<std::uint32_t> u32_of(const json::value& v) {
  auto r = bridge::FromJson<std::uint32_t>::convert(v);
  return r ? std::optional<std::uint32_t>(*r) : std::nullopt;
}

// The JSON type picks the form: a string is a path, an array of bytes is encoded data, a number is
// a resource id, and an object whose single key is "Rgba" holds raw pixels. Any other input ends
// in the same mismatch message, whichever part was wrong. Neither the path nor the id is checked
// for existence here.
Result<JsImage> decode_image(const json::value& v) {
  if (v.is_string()) return JsImage{JsImage::Path{std::string(v.get_string())}};
  if (auto bytes = bytes_of(v)) return JsImage{JsImage::Encoded{std::move(*bytes)}};
  if (auto rid = u32_of(v)) return JsImage{JsImage::Rid{*rid}};
  if (const json::object* o = v.if_object(); o && o->size() == 1 && o->contains("Rgba")) {
    if (const json::object* fields = o->at("Rgba").if_object()) {
      // These lookups don't skip null, but a null field still fails, because neither bytes_of nor
      // u32_of accepts it. All three fields are therefore required.
      const json::value* rgba = fields->if_contains("rgba");
      const json::value* width = fields->if_contains("width");
      const json::value* height = fields->if_contains("height");
      std::optional<std::vector<std::uint8_t>> pixels = rgba ? bytes_of(*rgba) : std::nullopt;
      std::optional<std::uint32_t> w = width ? u32_of(*width) : std::nullopt;
      std::optional<std::uint32_t> h = height ? u32_of(*height) : std::nullopt;
      if (pixels && w && h) return JsImage{JsImage::Rgba{std::move(*pixels), *w, *h}};
    }
  }
  return err(std::string(kImageMismatch));
}

constexpr std::string_view kAboutKeys[] = {"name",         "version",   "shortVersion", "authors",
                                           "comments",     "copyright", "license",      "website",
                                           "websiteLabel", "credits",   "icon"};

Result<AboutSpec> decode_about(const json::value& v) {
  // The record as an object, or as an array of its values in key order.
  auto value_of = [&](std::size_t index) -> const json::value* {
    if (const json::array* a = v.if_array())
      return index < a->size() && !(*a)[index].is_null() ? &(*a)[index] : nullptr;
    return member(v.get_object(), kAboutKeys[index]);
  };
  if (const json::array* a = v.if_array(); a && a->size() > std::size(kAboutKeys))
    return err("invalid length " + std::to_string(a->size()) + ", expected an about record of at most " +
               std::to_string(std::size(kAboutKeys)) + " values");
  if (!v.is_array() && !v.is_object()) return invalid_type(v, "an about record");
  AboutSpec about;
  std::optional<std::string>* texts[] = {
      &about.name,    &about.version, &about.short_version, nullptr,       &about.comments, &about.copyright,
      &about.license, &about.website, &about.website_label, &about.credits};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const json::value* field = value_of(i);
    if (!field || !texts[i]) continue;
    if (!field->is_string()) return invalid_type(*field, "a string");
    *texts[i] = std::string(field->get_string());
  }
  if (const json::value* authors = value_of(3)) {
    const json::array* list = authors->if_array();
    if (!list) return invalid_type(*authors, "a sequence");
    about.authors.emplace();
    for (const auto& a : *list) {
      if (!a.is_string()) return invalid_type(a, "a string");
      about.authors->emplace_back(a.get_string());
    }
  }
  if (const json::value* icon = value_of(10)) {
    MORVEL_TRY(image, decode_image(*icon));
    about.icon = std::move(image).value();
  }
  return about;
}

Result<PredefinedSpec> decode_predefined(const json::value& v) {
  if (v.is_string()) {
    const std::string_view name = v.get_string();
    if (auto kind = shell::predefined_kind_from(name)) return PredefinedSpec{*kind, std::nullopt};
    if (name == "About")
      return err(R"(invalid value: string "About", expected {"About": null} or {"About": an about record})");
    std::string expected;
    for (int k = 0; k <= static_cast<int>(shell::PredefinedKind::About); ++k)
      expected += std::string(k ? ", `" : "`") +
                  std::string(shell::to_string(static_cast<shell::PredefinedKind>(k))) + "`";
    return err("unknown variant `" + std::string(name) + "`, expected one of " + expected);
  }
  if (const json::object* o = v.if_object(); o && o->size() == 1 && o->contains("About")) {
    PredefinedSpec spec{shell::PredefinedKind::About, std::nullopt};
    const json::value& record = o->at("About");
    if (record.is_null()) return spec;
    MORVEL_TRY(about, decode_about(record));
    spec.about = std::move(about).value();
    return spec;
  }
  return invalid_type(v, "a predefined item kind");
}

// The fields every item-creating form may carry.
bool read_common(const json::object& o, ItemSpec& spec, ChannelCheck channel, bool with_handler) {
  Error ignored;
  if (!read(o, "id", spec.id, ignored) || !read(o, "enabled", spec.enabled, ignored)) return false;
  if (!with_handler) return true;
  if (!read(o, "accelerator", spec.accelerator, ignored) || !read(o, "handler", spec.handler, ignored))
    return false;
  return !spec.handler || channel(*spec.handler);
}

std::optional<ItemPayload> decode_payload(const json::value& v, ChannelCheck channel);

// One child that fits no form fails the whole list, and with it the submenu form being tried.
// Recursion through decode_payload handles nested submenus.
std::optional<std::vector<ItemPayload>> payloads_of(const json::value& v, ChannelCheck channel) {
  const json::array* a = v.if_array();
  if (!a) return std::nullopt;
  std::vector<ItemPayload> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto p = decode_payload(e, channel);
    if (!p) return std::nullopt;
    out.push_back(std::move(*p));
  }
  return out;
}

// Tries the forms in a fixed order and takes the first that fits; a failed form falls through to
// the next. For example, {"text": "A", "checked": true} becomes a Check, while "checked": "yes"
// fails that form and the object ends as a MenuItem without a checked state.
std::optional<ItemPayload> decode_payload(const json::value& v, ChannelCheck channel) {
  if (const json::array* a = v.if_array()) {
    // An array always means an item that already exists: [7, "Submenu"] gives resource id 7 with
    // that kind. A bad pair fails at once, since no other form is an array.
    if (a->size() != 2 || !(*a)[1].is_string()) return std::nullopt;
    auto rid = u32_of((*a)[0]);
    auto kind = shell::item_kind_from((*a)[1].get_string());
    if (!rid || !kind) return std::nullopt;
    return ItemPayload{*kind, ExistingItem{*rid, *kind}};
  }
  const json::object* o = v.if_object();
  if (!o) return std::nullopt;
  Error ignored;
  // Predefined: "item" required, "text" optional.
  if (const json::value* item = member(*o, "item")) {
    // Only "item" and "text" are read for this form; an id or enabled key is ignored. If either
    // fails to decode, the object can still match a later form, provided it has a text.
    ItemSpec spec;
    auto predefined = decode_predefined(*item);
    if (predefined && read(*o, "text", spec.text, ignored)) {
      spec.item = std::move(predefined).value();
      return ItemPayload{ItemKind::Predefined, std::move(spec)};
    }
  }
  const json::value* text = member(*o, "text");
  if (!text || !text->is_string()) return std::nullopt;  // every other form requires "text"
  // Each form starts from a fresh spec, so fields filled in by a failed attempt can't leak into
  // the next one.
  auto base = [&] {
    ItemSpec spec;
    spec.text = std::string(text->get_string());
    return spec;
  };
  // Check: "checked" required.
  if (const json::value* checked = member(*o, "checked"); checked && checked->is_bool()) {
    ItemSpec spec = base();
    spec.checked = checked->get_bool();
    if (read_common(*o, spec, channel, true)) return ItemPayload{ItemKind::Check, std::move(spec)};
  }
  // Icon: "icon" required.
  if (const json::value* icon = member(*o, "icon")) {
    ItemSpec spec = base();
    if (auto decoded = decode_icon(*icon); decoded && read_common(*o, spec, channel, true)) {
      spec.icon = std::move(decoded).value();
      return ItemPayload{ItemKind::Icon, std::move(spec)};
    }
  }
  // Submenu: "items" required, "icon" optional.
  if (const json::value* items = member(*o, "items")) {
    ItemSpec spec = base();
    if (auto children = payloads_of(*items, channel); children && read_common(*o, spec, channel, false)) {
      const json::value* icon = member(*o, "icon");
      std::optional<Result<IconSpec>> decoded;
      if (icon) decoded.emplace(decode_icon(*icon));
      if (!decoded || decoded->ok()) {
        if (decoded) spec.icon = std::move(*decoded).value();
        spec.items = std::move(*children);
        return ItemPayload{ItemKind::Submenu, std::move(spec)};
      }
    }
  }
  // Normal item.
  ItemSpec spec = base();
  // The last form ignores keys that belong to the others, so it fails only on a badly typed common
  // field or a refused handler.
  if (read_common(*o, spec, channel, true)) return ItemPayload{ItemKind::MenuItem, std::move(spec)};
  return std::nullopt;
}

}  // namespace

Result<ItemSpec> decode_options(const json::value& v, ChannelCheck channel) {
  const json::object* o = v.if_object();
  if (!o) return invalid_type(v, "a map");
  ItemSpec spec;
  Error error;
  if (!read(*o, "id", spec.id, error) || !read(*o, "text", spec.text, error) ||
      !read(*o, "enabled", spec.enabled, error) || !read(*o, "checked", spec.checked, error) ||
      !read(*o, "accelerator", spec.accelerator, error))
    return error;
  if (const json::value* item = member(*o, "item")) {
    MORVEL_TRY(predefined, decode_predefined(*item));
    spec.item = std::move(predefined).value();
  }
  if (const json::value* icon = member(*o, "icon")) {
    MORVEL_TRY(decoded, decode_icon(*icon));
    spec.icon = std::move(decoded).value();
  }
  if (const json::value* items = member(*o, "items")) {
    MORVEL_TRY(decoded, decode_items(*items, channel));
    spec.items = std::move(decoded).value();
  }
  return spec;
}

// Walks the list as payloads_of does, but reports why it failed: a wrong type for a non-array, or
// one fixed message for any item that fits no form.
Result<std::vector<ItemPayload>> decode_items(const json::value& v, ChannelCheck channel) {
  const json::array* a = v.if_array();
  if (!a) return invalid_type(v, "a sequence");
  std::vector<ItemPayload> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto p = decode_payload(e, channel);
    if (!p) return err(std::string(kPayloadMismatch));
    out.push_back(std::move(*p));
  }
  return out;
}

Result<IconSpec> decode_icon(const json::value& v) {
  if (v.is_string() && shell::is_native_image_name(v.get_string()))
    return IconSpec{std::string(v.get_string())};
  auto image = decode_image(v);
  if (!image) return err(std::string(kIconMismatch));
  return IconSpec{std::move(image).value()};
}

Result<shell::ItemKind> decode_kind(const json::value& v) {
  if (!v.is_string()) return invalid_type(v, "an item kind");
  if (auto kind = shell::item_kind_from(v.get_string())) return *kind;
  return err("unknown variant `" + std::string(v.get_string()) +
             "`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`");
}

Result<ExistingItem> decode_existing(const json::value& v) {
  const json::array* a = v.if_array();
  if (!a || a->size() != 2) return invalid_type(v, "a [rid, kind] pair");
  MORVEL_TRY(rid, bridge::FromJson<std::uint32_t>::convert((*a)[0]));
  MORVEL_TRY(kind, decode_kind((*a)[1]));
  return ExistingItem{*rid, *kind};
}

Result<Position> decode_position(const json::value& v) {
  const json::object* o = v.if_object();
  if (!o || o->size() != 1) return invalid_type(v, "a map with one key, `Physical` or `Logical`");
  const auto& [tag, body] = *o->begin();
  if (tag != "Physical" && tag != "Logical")
    return err("unknown variant `" + std::string(tag) + "`, expected `Physical` or `Logical`");
  const json::object* xy = body.if_object();
  if (!xy) return invalid_type(body, "a map with `x` and `y`");
  Position p;
  p.physical = tag == "Physical";
  for (auto [key, out] : {std::pair{"x", &p.x}, std::pair{"y", &p.y}}) {
    const json::value* field = xy->if_contains(key);
    if (!field) return err(std::string("missing field `") + key + "`");
    if (p.physical) {
      MORVEL_TRY(n, bridge::FromJson<std::int32_t>::convert(*field));
      *out = *n;
    } else {
      MORVEL_TRY(n, bridge::FromJson<double>::convert(*field));
      *out = *n;
    }
  }
  return p;
}

Result<platform::SharedImage> resolve_image(
    const JsImage& image, const std::function<Result<platform::SharedImage>(std::uint32_t)>& lookup) {
  if (std::holds_alternative<JsImage::Path>(image.form))
    return err("expected RGBA image data, found a file path");
  if (std::holds_alternative<JsImage::Encoded>(image.form))
    return err("expected RGBA image data, found raw bytes");
  if (const auto* rid = std::get_if<JsImage::Rid>(&image.form)) return lookup(rid->rid);
  const auto& rgba = std::get<JsImage::Rgba>(image.form);
  return shell::checked_shared_pixels(rgba.rgba, rgba.width, rgba.height);
}

Result<shell::MenuIcon> resolve_icon(
    const IconSpec& icon, const std::function<Result<platform::SharedImage>(std::uint32_t)>& lookup) {
  if (const auto* name = std::get_if<std::string>(&icon.form)) return shell::MenuIcon{*name, std::nullopt};
  MORVEL_TRY(pixels, resolve_image(std::get<JsImage>(icon.form), lookup));
  return shell::MenuIcon{"", std::move(pixels).value()};
}

}  // namespace morvel::commands::menu
