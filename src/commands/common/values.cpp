/*
 * Turns JSON arguments shared by several command families into typed values, and writes physical
 * positions and sizes back as JSON. The size and position converters keep the unit the page used;
 * points applies the scale later, when a command knows it. A malformed argument comes back as an
 * error text.
 */
#include "commands/common/values.hpp"

#include "commands/common/json_fields.hpp"
#include "context/window_record.hpp"

namespace morvel::commands {

std::string unsupported(std::string_view command, std::string_view platform) {
  return std::string(command) + " is not supported on " + std::string(platform);
}

// At scale 2 a physical 800 by 600 gives 400 by 300 points; a logical size is returned unchanged,
// whatever the scale.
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

json::value to_json(platform::PhysicalPosition p) { return json::object{{"x", p.x}, {"y", p.y}}; }
json::value to_json(platform::PhysicalSize s) {
  return json::object{{"width", s.width}, {"height", s.height}};
}

}  // namespace morvel::commands

namespace morvel::bridge {

using commands::fields::field;
using commands::fields::finite;
using commands::fields::Name;
using commands::fields::one_of;
using commands::fields::unit_object;

Result<commands::SizeArg> FromJson<commands::SizeArg>::convert(const json::value& v) {
  constexpr std::string_view kWhat =
      "a size ({\"Physical\": {\"width\", \"height\"}} or {\"Logical\": {...}})";
  MORVEL_TRY(unit, unit_object(v, kWhat));
  // The pointer o leads into v, so it is good only as long as v is.
  const auto& [physical, o] = *unit;
  if (physical) {
    MORVEL_TRY(w, field<std::uint32_t>(*o, "width"));
    MORVEL_TRY(h, field<std::uint32_t>(*o, "height"));
    return commands::SizeArg{platform::PhysicalSize{*w, *h}};
  }
  MORVEL_TRY(w, finite(*o, "width"));
  MORVEL_TRY(h, finite(*o, "height"));
  // Only finite numbers get this far; a NaN would slip through this comparison. Zero is allowed.
  if (*w < 0 || *h < 0) return err("invalid value: a size cannot be negative");
  return commands::SizeArg{platform::LogicalSize{*w, *h}};
}

Result<commands::PositionArg> FromJson<commands::PositionArg>::convert(const json::value& v) {
  constexpr std::string_view kWhat = "a position ({\"Physical\": {\"x\", \"y\"}} or {\"Logical\": {...}})";
  MORVEL_TRY(unit, unit_object(v, kWhat));
  const auto& [physical, o] = *unit;
  if (physical) {
    MORVEL_TRY(x, field<std::int32_t>(*o, "x"));
    MORVEL_TRY(y, field<std::int32_t>(*o, "y"));
    return commands::PositionArg{platform::PhysicalPosition{*x, *y}};
  }
  // Unlike a logical size, a logical position may be negative.
  MORVEL_TRY(x, finite(*o, "x"));
  MORVEL_TRY(y, finite(*o, "y"));
  return commands::PositionArg{platform::LogicalPosition{*x, *y}};
}

Result<platform::Theme> FromJson<platform::Theme>::convert(const json::value& v) {
  using E = platform::Theme;
  // Matching is exact: "Dark" fails with "unknown variant `Dark`, expected `light` or `dark`".
  // Null is refused here too, so a caller that accepts it must read the theme as optional.
  static const Name<E> names[] = {{"light", E::Light}, {"dark", E::Dark}};
  return one_of(v, names, "a theme");
}

Result<platform::Rgba> FromJson<platform::Rgba>::convert(const json::value& v) {
  // The context reader has its own colour type, so the channels are copied across one by one.
  MORVEL_TRY(c, context::read_color(v));
  return platform::Rgba{c->r, c->g, c->b, c->a};
}

Result<platform::DataStoreId> FromJson<platform::DataStoreId>::convert(const json::value& v) {
  return context::read_data_store_identifier(v);
}

}  // namespace morvel::bridge
