#include "commands/window/window_values.hpp"

#include <cmath>
#include <span>

#include "commands/common/json_fields.hpp"
#include "shell/image.hpp"

namespace morvel::commands {

Result<platform::OwnedImage> image_pixels(const ImageArg& image, const shell::Webview& caller) {
  platform::OwnedImage pixels;
  if (const auto* rid = std::get_if<std::uint32_t>(&image.value)) {
    MORVEL_TRY(found, caller.resources.lookup<shell::Image>(*rid));
    pixels = {(*found)->rgba(), (*found)->width(), (*found)->height()};
  } else {
    pixels = std::get<platform::OwnedImage>(image.value);
  }
  // Nothing draws pixels that do not fill the size exactly.
  MORVEL_TRY(checked, shell::checked_pixels(pixels.rgba, pixels.width, pixels.height));
  return pixels;
}

// ---------------------------------------------------------------- results

json::value to_json(const platform::geometry::Monitor& m) {
  json::object o;
  o["name"] = m.name ? json::value(json::string(*m.name)) : json::value(nullptr);
  o["size"] = to_json(m.size);
  o["position"] = to_json(m.position);
  o["workArea"] = json::object{{"position", to_json(m.work_position)}, {"size", to_json(m.work_size)}};
  o["scaleFactor"] = m.scale_factor;
  return o;
}

json::value to_json(const std::optional<platform::geometry::Monitor>& m) {
  return m ? to_json(*m) : json::value(nullptr);
}

json::value cursor_json(platform::geometry::PhysicalPoint p) { return json::object{{"x", p.x}, {"y", p.y}}; }

std::string_view theme_name(platform::Theme theme) {
  return theme == platform::Theme::Dark ? "dark" : "light";
}

}  // namespace morvel::commands

namespace morvel::bridge {

using commands::fields::field;
using commands::fields::known_keys;
using commands::fields::Name;
using commands::fields::one_of;
using commands::fields::optional_field;

Result<commands::SizeConstraints> FromJson<commands::SizeConstraints>::convert(const json::value& v) {
  if (!v.is_object()) return invalid_type(v, "size constraints (an object)");
  const json::object& o = v.get_object();
  MORVEL_TRY(known, known_keys(o, {"minWidth", "minHeight", "maxWidth", "maxHeight"}));
  commands::SizeConstraints out;
  std::optional<double>* slots[] = {&out.min_width, &out.min_height, &out.max_width, &out.max_height};
  const char* keys[] = {"minWidth", "minHeight", "maxWidth", "maxHeight"};
  for (std::size_t i = 0; i < 4; ++i) {
    MORVEL_TRY(d, optional_field<double>(o, keys[i]));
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
    for (const auto& b : v.get_array())
      bytes = bytes && FromJson<std::uint32_t>::convert(b) && b.to_number<double>() <= 255;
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
  static const Name<E> names[] = {{"East", E::East},           {"North", E::North},
                                  {"NorthEast", E::NorthEast}, {"NorthWest", E::NorthWest},
                                  {"South", E::South},         {"SouthEast", E::SouthEast},
                                  {"SouthWest", E::SouthWest}, {"West", E::West}};
  return one_of(v, names, "a resize direction");
}

// null is not one of the names and fails here, so a command that lets null cancel has to handle it
// before this conversion.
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
  MORVEL_TRY(known, known_keys(o, {"status", "progress"}));
  platform::ProgressState out;
  if (const json::value* status = o.if_contains("status"); status && !status->is_null()) {
    MORVEL_TRY(s, one_of(*status, names, "a progress status"));
    out.status = *s;
  }
  MORVEL_TRY(progress, optional_field<std::uint32_t>(o, "progress"));
  if (*progress && **progress > 100)
    return err("invalid value: integer `" + std::to_string(**progress) +
               "`, expected a progress from 0 to 100");
  out.progress = *progress;
  return out;
}

Result<platform::CursorIcon> FromJson<platform::CursorIcon>::convert(const json::value& v) {
  using E = platform::CursorIcon;
  static const Name<E> names[] = {
      {"default", E::Default},
      {"crosshair", E::Crosshair},
      {"hand", E::Hand},
      {"arrow", E::Arrow},
      {"move", E::Move},
      {"text", E::Text},
      {"wait", E::Wait},
      {"help", E::Help},
      {"progress", E::Progress},
      {"notAllowed", E::NotAllowed},
      {"contextMenu", E::ContextMenu},
      {"cell", E::Cell},
      {"verticalText", E::VerticalText},
      {"alias", E::Alias},
      {"copy", E::Copy},
      {"noDrop", E::NoDrop},
      {"grab", E::Grab},
      {"grabbing", E::Grabbing},
      {"allScroll", E::AllScroll},
      {"zoomIn", E::ZoomIn},
      {"zoomOut", E::ZoomOut},
      {"eResize", E::EResize},
      {"nResize", E::NResize},
      {"neResize", E::NeResize},
      {"nwResize", E::NwResize},
      {"sResize", E::SResize},
      {"seResize", E::SeResize},
      {"swResize", E::SwResize},
      {"wResize", E::WResize},
      {"ewResize", E::EwResize},
      {"nsResize", E::NsResize},
      {"neswResize", E::NeswResize},
      {"nwseResize", E::NwseResize},
      {"colResize", E::ColResize},
      {"rowResize", E::RowResize},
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
  static const Name<S> states[] = {{"followsWindowActiveState", S::FollowsWindowActiveState},
                                   {"active", S::Active},
                                   {"inactive", S::Inactive}};
  if (!v.is_object()) return invalid_type(v, "window effects (an object)");
  const json::object& o = v.get_object();
  MORVEL_TRY(known, known_keys(o, {"effects", "state", "radius", "color"}));
  platform::Effects out;
  const json::value* list = o.if_contains("effects");
  if (!list) return err("missing field `effects`");
  if (!list->is_array()) return invalid_type(*list, "a list of effects");
  for (const auto& e : list->get_array()) {
    MORVEL_TRY(m, one_of(e, materials, "an effect"));
    out.materials.push_back(*m);
  }
  if (const json::value* state = o.if_contains("state"); state && !state->is_null()) {
    MORVEL_TRY(s, one_of(*state, states, "an effect state"));
    out.state = *s;
  }
  MORVEL_TRY(radius, optional_field<double>(o, "radius"));
  if (*radius && (!std::isfinite(**radius) || **radius < 0))
    return err("invalid value: `radius` must be a finite number of at least 0");
  out.radius = *radius;
  MORVEL_TRY(color, optional_field<platform::Rgba>(o, "color"));
  out.color = *color;
  return out;
}

Result<platform::TitleBarStyle> FromJson<platform::TitleBarStyle>::convert(const json::value& v) {
  using E = platform::TitleBarStyle;
  static const Name<E> names[] = {
      {"visible", E::Visible}, {"transparent", E::Transparent}, {"overlay", E::Overlay}};
  return one_of(v, names, "a title bar style");
}

}  // namespace morvel::bridge
