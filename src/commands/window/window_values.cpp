#include "commands/window/window_values.hpp"

#include <cmath>
#include <span>

#include "context/window_record.hpp"
#include "shell/image.hpp"

namespace morvel::commands {

std::string unsupported(std::string_view command, std::string_view platform) {
  return std::string(command) + " is not supported on " + std::string(platform);
}

platform::LogicalSize SizeArg::points(double scale) const {
  if (const auto* physical = std::get_if<platform::PhysicalSize>(&value))
    return platform::geometry::to_logical(*physical, scale);
  return std::get<platform::LogicalSize>(value);
}

platform::LogicalPosition PositionArg::points(double scale) const {
  if (const auto* physical = std::get_if<platform::PhysicalPosition>(&value))
    return platform::geometry::to_logical(*physical, scale);
  return std::get<platform::LogicalPosition>(value);
}

Result<platform::OwnedImage> image_pixels(const ImageArg& image, const shell::Webview& caller) {
  platform::OwnedImage pixels;
  if (const auto* rid = std::get_if<std::uint32_t>(&image.value)) {
    auto found = caller.resources.lookup<shell::Image>(*rid);
    if (!found) return std::move(found).error();
    pixels = {(*found)->rgba(), (*found)->width(), (*found)->height()};
  } else {
    pixels = std::get<platform::OwnedImage>(image.value);
  }
  // Nothing draws pixels that do not fill the size exactly.
  if (auto checked = shell::checked_pixels(pixels.rgba, pixels.width, pixels.height); !checked)
    return std::move(checked).error();
  return pixels;
}

// ---------------------------------------------------------------- results

json::value to_json(platform::PhysicalPosition p) { return json::object{{"x", p.x}, {"y", p.y}}; }
json::value to_json(platform::PhysicalSize s) { return json::object{{"width", s.width}, {"height", s.height}}; }

json::value to_json(const platform::geometry::Monitor& m) {
  json::object o;
  o["name"] = m.name ? json::value(json::string(*m.name)) : json::value(nullptr);
  o["size"] = to_json(m.size);
  o["position"] = to_json(m.position);
  o["workArea"] = json::object{{"position", to_json(m.work_position)}, {"size", to_json(m.work_size)}};
  o["scaleFactor"] = m.scale_factor;
  return o;
}

json::value to_json(const std::optional<platform::geometry::Monitor>& m) { return m ? to_json(*m) : json::value(nullptr); }

json::value cursor_json(platform::geometry::PhysicalPoint p) { return json::object{{"x", p.x}, {"y", p.y}}; }

std::string_view theme_name(platform::Theme theme) { return theme == platform::Theme::Dark ? "dark" : "light"; }

}  // namespace morvel::commands

namespace morvel::bridge {

namespace {

template <class E>
struct Name {
  std::string_view text;
  E value;
};

// One of the names, exactly; the serde-style texts otherwise.
template <class E, std::size_t N>
Result<E> one_of(const json::value& v, const Name<E> (&names)[N], std::string_view what) {
  if (!v.is_string()) return invalid_type(v, what);
  const std::string_view s = v.get_string();
  for (const auto& n : names)
    if (n.text == s) return n.value;
  std::string text = "unknown variant `" + std::string(s) + "`, expected ";
  if (N == 2) {
    text += "`" + std::string(names[0].text) + "` or `" + std::string(names[1].text) + "`";
  } else {
    text += "one of ";
    for (std::size_t i = 0; i < N; ++i) text += (i ? ", `" : "`") + std::string(names[i].text) + "`";
  }
  return err(std::move(text));
}

template <class T>
Result<T> field(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v) return err("missing field `" + std::string(key) + "`");
  return FromJson<T>::convert(*v);
}

template <class T>
Result<std::optional<T>> optional_field(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::optional<T>{};
  auto r = FromJson<T>::convert(*v);
  if (!r) return std::move(r).error();
  return std::optional<T>{std::move(r).value()};
}

// {"Physical": {...}} or {"Logical": {...}}: the unit and the inner object.
Result<std::pair<bool, const json::object*>> unit_object(const json::value& v, std::string_view what) {
  if (!v.is_object()) return invalid_type(v, what);
  const json::object& o = v.get_object();
  if (o.size() != 1) return err("expected exactly one of `Physical` or `Logical` in " + std::string(what));
  const auto& member = *o.begin();
  bool physical = false;
  if (member.key() == "Physical") {
    physical = true;
  } else if (member.key() != "Logical") {
    return err("unknown variant `" + std::string(member.key()) + "`, expected `Physical` or `Logical`");
  }
  if (!member.value().is_object()) return invalid_type(member.value(), what);
  return std::pair<bool, const json::object*>{physical, &member.value().get_object()};
}

Status known_keys(const json::object& o, std::initializer_list<std::string_view> keys) {
  for (const auto& member : o) {
    bool known = false;
    for (auto k : keys) known = known || member.key() == k;
    if (known) continue;
    std::string text = "unknown field `" + std::string(member.key()) + "`, expected one of ";
    bool first = true;
    for (auto k : keys) {
      text += (first ? "`" : ", `") + std::string(k) + "`";
      first = false;
    }
    return err(std::move(text));
  }
  return ok_status();
}

Result<double> finite(const json::object& o, std::string_view key) {
  auto d = field<double>(o, key);
  if (d && !std::isfinite(*d)) return err("invalid value: `" + std::string(key) + "` must be a finite number");
  return d;
}

}  // namespace

Result<commands::SizeArg> FromJson<commands::SizeArg>::convert(const json::value& v) {
  constexpr std::string_view kWhat = "a size ({\"Physical\": {\"width\", \"height\"}} or {\"Logical\": {...}})";
  auto unit = unit_object(v, kWhat);
  if (!unit) return std::move(unit).error();
  const auto& [physical, o] = *unit;
  if (physical) {
    auto w = field<std::uint32_t>(*o, "width");
    if (!w) return std::move(w).error();
    auto h = field<std::uint32_t>(*o, "height");
    if (!h) return std::move(h).error();
    return commands::SizeArg{platform::PhysicalSize{*w, *h}};
  }
  auto w = finite(*o, "width");
  if (!w) return std::move(w).error();
  auto h = finite(*o, "height");
  if (!h) return std::move(h).error();
  if (*w < 0 || *h < 0) return err("invalid value: a size cannot be negative");
  return commands::SizeArg{platform::LogicalSize{*w, *h}};
}

Result<commands::PositionArg> FromJson<commands::PositionArg>::convert(const json::value& v) {
  constexpr std::string_view kWhat = "a position ({\"Physical\": {\"x\", \"y\"}} or {\"Logical\": {...}})";
  auto unit = unit_object(v, kWhat);
  if (!unit) return std::move(unit).error();
  const auto& [physical, o] = *unit;
  if (physical) {
    auto x = field<std::int32_t>(*o, "x");
    if (!x) return std::move(x).error();
    auto y = field<std::int32_t>(*o, "y");
    if (!y) return std::move(y).error();
    return commands::PositionArg{platform::PhysicalPosition{*x, *y}};
  }
  auto x = finite(*o, "x");
  if (!x) return std::move(x).error();
  auto y = finite(*o, "y");
  if (!y) return std::move(y).error();
  return commands::PositionArg{platform::LogicalPosition{*x, *y}};
}

Result<commands::SizeConstraints> FromJson<commands::SizeConstraints>::convert(const json::value& v) {
  if (!v.is_object()) return invalid_type(v, "size constraints (an object)");
  const json::object& o = v.get_object();
  if (auto s = known_keys(o, {"minWidth", "minHeight", "maxWidth", "maxHeight"}); !s) return std::move(s).error();
  commands::SizeConstraints out;
  std::optional<double>* slots[] = {&out.min_width, &out.min_height, &out.max_width, &out.max_height};
  const char* keys[] = {"minWidth", "minHeight", "maxWidth", "maxHeight"};
  for (std::size_t i = 0; i < 4; ++i) {
    auto d = optional_field<double>(o, keys[i]);
    if (!d) return std::move(d).error();
    if (*d && (!std::isfinite(**d) || **d < 0))
      return err("invalid value: `" + std::string(keys[i]) + "` must be a finite number of at least 0");
    *slots[i] = *d;
  }
  return out;
}

Result<commands::ImageArg> FromJson<commands::ImageArg>::convert(const json::value& v) {
  // The forms are tried in order: a path, encoded bytes, an identifier, pixels.
  if (v.is_string()) return err("expected RGBA image data, found a file path");
  if (v.is_array()) {
    bool bytes = true;
    for (const auto& b : v.get_array()) bytes = bytes && FromJson<std::uint32_t>::convert(b) && b.to_number<double>() <= 255;
    if (bytes) return err("expected RGBA image data, found raw bytes");
  }
  if (auto rid = FromJson<std::uint32_t>::convert(v)) return commands::ImageArg{*rid};
  if (v.is_object()) {
    const json::object& o = v.get_object();
    if (const json::value* rgba = o.if_contains("Rgba"); rgba && o.size() == 1 && rgba->is_object()) {
      const json::object& p = rgba->get_object();
      auto w = field<std::uint32_t>(p, "width");
      auto h = field<std::uint32_t>(p, "height");
      const json::value* bytes = p.if_contains("rgba");
      if (w && h && bytes && bytes->is_array()) {
        platform::OwnedImage image{{}, *w, *h};
        image.rgba.reserve(bytes->get_array().size());
        bool ok = true;
        for (const auto& b : bytes->get_array()) {
          auto n = FromJson<std::uint32_t>::convert(b);
          ok = ok && n && *n <= 255;
          if (!ok) break;
          image.rgba.push_back(static_cast<std::uint8_t>(*n));
        }
        if (ok) return commands::ImageArg{std::move(image)};
      }
    }
  }
  return err("data did not match any variant of untagged enum JsImage");
}

Result<platform::ResizeEdge> FromJson<platform::ResizeEdge>::convert(const json::value& v) {
  using E = platform::ResizeEdge;
  static const Name<E> names[] = {{"East", E::East},           {"North", E::North},         {"NorthEast", E::NorthEast},
                                  {"NorthWest", E::NorthWest}, {"South", E::South},         {"SouthEast", E::SouthEast},
                                  {"SouthWest", E::SouthWest}, {"West", E::West}};
  return one_of(v, names, "a resize direction");
}

Result<platform::AttentionKind> FromJson<platform::AttentionKind>::convert(const json::value& v) {
  using E = platform::AttentionKind;
  static const Name<E> names[] = {{"Critical", E::Critical}, {"Informational", E::Informational}};
  return one_of(v, names, "a user attention type");
}

Result<platform::ProgressState> FromJson<platform::ProgressState>::convert(const json::value& v) {
  using E = platform::ProgressStatus;
  static const Name<E> names[] = {{"none", E::None},
                                  {"normal", E::Normal},
                                  {"indeterminate", E::Indeterminate},
                                  {"paused", E::Paused},
                                  {"error", E::Error}};
  if (!v.is_object()) return invalid_type(v, "a progress state (an object)");
  const json::object& o = v.get_object();
  if (auto s = known_keys(o, {"status", "progress"}); !s) return std::move(s).error();
  platform::ProgressState out;
  if (const json::value* status = o.if_contains("status"); status && !status->is_null()) {
    auto s = one_of(*status, names, "a progress status");
    if (!s) return std::move(s).error();
    out.status = *s;
  }
  auto progress = optional_field<std::uint32_t>(o, "progress");
  if (!progress) return std::move(progress).error();
  if (*progress && **progress > 100)
    return err("invalid value: integer `" + std::to_string(**progress) + "`, expected a progress from 0 to 100");
  out.progress = *progress;
  return out;
}

Result<platform::CursorIcon> FromJson<platform::CursorIcon>::convert(const json::value& v) {
  using E = platform::CursorIcon;
  static const Name<E> names[] = {
      {"default", E::Default},       {"crosshair", E::Crosshair},     {"hand", E::Hand},
      {"arrow", E::Arrow},           {"move", E::Move},               {"text", E::Text},
      {"wait", E::Wait},             {"help", E::Help},               {"progress", E::Progress},
      {"notAllowed", E::NotAllowed}, {"contextMenu", E::ContextMenu}, {"cell", E::Cell},
      {"verticalText", E::VerticalText}, {"alias", E::Alias},         {"copy", E::Copy},
      {"noDrop", E::NoDrop},         {"grab", E::Grab},               {"grabbing", E::Grabbing},
      {"allScroll", E::AllScroll},   {"zoomIn", E::ZoomIn},           {"zoomOut", E::ZoomOut},
      {"eResize", E::EResize},       {"nResize", E::NResize},         {"neResize", E::NeResize},
      {"nwResize", E::NwResize},     {"sResize", E::SResize},         {"seResize", E::SeResize},
      {"swResize", E::SwResize},     {"wResize", E::WResize},         {"ewResize", E::EwResize},
      {"nsResize", E::NsResize},     {"neswResize", E::NeswResize},   {"nwseResize", E::NwseResize},
      {"colResize", E::ColResize},   {"rowResize", E::RowResize},
  };
  return one_of(v, names, "a cursor icon");
}

Result<platform::Effects> FromJson<platform::Effects>::convert(const json::value& v) {
  using M = platform::EffectMaterial;
  static const Name<M> materials[] = {
      {"appearanceBased", M::AppearanceBased},
      {"light", M::Light},
      {"dark", M::Dark},
      {"mediumLight", M::MediumLight},
      {"ultraDark", M::UltraDark},
      {"titlebar", M::Titlebar},
      {"selection", M::Selection},
      {"menu", M::Menu},
      {"popover", M::Popover},
      {"sidebar", M::Sidebar},
      {"headerView", M::HeaderView},
      {"sheet", M::Sheet},
      {"windowBackground", M::WindowBackground},
      {"hudWindow", M::HudWindow},
      {"fullScreenUI", M::FullScreenUI},
      {"tooltip", M::Tooltip},
      {"contentBackground", M::ContentBackground},
      {"underWindowBackground", M::UnderWindowBackground},
      {"underPageBackground", M::UnderPageBackground},
  };
  using S = platform::EffectState;
  static const Name<S> states[] = {
      {"followsWindowActiveState", S::FollowsWindowActiveState}, {"active", S::Active}, {"inactive", S::Inactive}};
  if (!v.is_object()) return invalid_type(v, "window effects (an object)");
  const json::object& o = v.get_object();
  if (auto s = known_keys(o, {"effects", "state", "radius", "color"}); !s) return std::move(s).error();
  platform::Effects out;
  const json::value* list = o.if_contains("effects");
  if (!list) return err("missing field `effects`");
  if (!list->is_array()) return invalid_type(*list, "a list of effects");
  for (const auto& e : list->get_array()) {
    auto m = one_of(e, materials, "an effect");
    if (!m) return std::move(m).error();
    out.materials.push_back(*m);
  }
  if (const json::value* state = o.if_contains("state"); state && !state->is_null()) {
    auto s = one_of(*state, states, "an effect state");
    if (!s) return std::move(s).error();
    out.state = *s;
  }
  auto radius = optional_field<double>(o, "radius");
  if (!radius) return std::move(radius).error();
  if (*radius && (!std::isfinite(**radius) || **radius < 0))
    return err("invalid value: `radius` must be a finite number of at least 0");
  out.radius = *radius;
  auto color = optional_field<platform::Rgba>(o, "color");
  if (!color) return std::move(color).error();
  out.color = *color;
  return out;
}

Result<platform::TitleBarStyle> FromJson<platform::TitleBarStyle>::convert(const json::value& v) {
  using E = platform::TitleBarStyle;
  static const Name<E> names[] = {
      {"visible", E::Visible}, {"transparent", E::Transparent}, {"overlay", E::Overlay}};
  return one_of(v, names, "a title bar style");
}

Result<platform::Theme> FromJson<platform::Theme>::convert(const json::value& v) {
  using E = platform::Theme;
  static const Name<E> names[] = {{"light", E::Light}, {"dark", E::Dark}};
  return one_of(v, names, "a theme");
}

Result<platform::Rgba> FromJson<platform::Rgba>::convert(const json::value& v) {
  auto c = context::read_color(v);
  if (!c) return std::move(c).error();
  return platform::Rgba{c->r, c->g, c->b, c->a};
}

Result<platform::DataStoreId> FromJson<platform::DataStoreId>::convert(const json::value& v) {
  return context::read_data_store_identifier(v);
}

}  // namespace morvel::bridge
