#pragma once
// The value formats that the window, webview and app families share, settled
// in one place: how each argument is read from JSON, how each result is
// written, and the texts these families answer with. The window family's own
// formats are in commands/window/window_values.hpp. README ("Window and web
// view commands") documents the same formats for page authors.
//
// Arguments
//   size              {"Physical": {"width": u32, "height": u32}} or
//                     {"Logical": {"width": number, "height": number}}
//   position          {"Physical": {"x": i32, "y": i32}} or {"Logical": {"x": number, "y": number}}
//   colour            "#rgb", "#rrggbb", "#rrggbbaa" (the "#" optional), [r, g, b(, a)] or
//                     {"red", "green", "blue"(, "alpha")}, each 0 to 255
//   theme             "light" or "dark" (null: follow the system)
//   data store id     an array of 16 bytes
//
// Physical values are divided by the window's scale factor.
#include <string>
#include <string_view>
#include <variant>

#include "bridge/args.hpp"
#include "shell/platform/geometry.hpp"
#include "shell/platform/platform.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace morvel::commands {

namespace geometry = platform::geometry;

// ---- texts
inline constexpr std::string_view kWindowNotFound = "window not found";
inline constexpr std::string_view kWebviewNotFound = "webview not found";
// A change the platform's toolkit has no counterpart for: nothing is changed.
[[nodiscard]] std::string unsupported(std::string_view command, std::string_view platform);

// ---- argument values
struct SizeArg {
  std::variant<platform::LogicalSize, platform::PhysicalSize> value;
  // In points: a physical size by the window's scale.
  [[nodiscard]] platform::LogicalSize points(double scale) const;
};
struct PositionArg {
  std::variant<platform::LogicalPosition, platform::PhysicalPosition> value;
  [[nodiscard]] platform::LogicalPosition points(double scale) const;
};

// ---- result shapes
[[nodiscard]] json::value to_json(platform::PhysicalPosition p);
[[nodiscard]] json::value to_json(platform::PhysicalSize s);

}  // namespace morvel::commands

namespace morvel::bridge {

template <>
struct FromJson<commands::SizeArg> {
  static Result<commands::SizeArg> convert(const json::value& v);
};
template <>
struct FromJson<commands::PositionArg> {
  static Result<commands::PositionArg> convert(const json::value& v);
};
template <>
struct FromJson<platform::Theme> {
  static Result<platform::Theme> convert(const json::value& v);
};
template <>
struct FromJson<platform::Rgba> {
  static Result<platform::Rgba> convert(const json::value& v);
};
template <>
struct FromJson<platform::DataStoreId> {
  static Result<platform::DataStoreId> convert(const json::value& v);
};

}  // namespace morvel::bridge
