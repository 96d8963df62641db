#pragma once
// The value formats of the window family's own commands, settled in one
// place (those it shares with the webview and app families, size, position,
// colour, theme, are in commands/common/values.hpp). README ("Window and web
// view commands") documents the same formats for page authors.
//
// Arguments
//   size constraints  {"minWidth", "minHeight", "maxWidth", "maxHeight"}: each a number of
//                     logical pixels, or absent / null for no limit in that dimension
//   resize direction  "East", "North", "NorthEast", "NorthWest", "South", "SouthEast",
//                     "SouthWest", "West"
//   attention kind    "Critical" or "Informational" (null cancels)
//   progress state    {"status": "none" | "normal" | "indeterminate" | "paused" | "error",
//                      "progress": 0 to 100}; both optional
//   cursor icon       a CSS cursor keyword in camelCase: "default", "crosshair", "hand" (the
//                     CSS "pointer"), "arrow", "move", "text", "wait", "help", "progress",
//                     "notAllowed", "contextMenu", "cell", "verticalText", "alias", "copy",
//                     "noDrop", "grab", "grabbing", "allScroll", "zoomIn", "zoomOut",
//                     "eResize", "nResize", "neResize", "nwResize", "sResize", "seResize",
//                     "swResize", "wResize", "ewResize", "nsResize", "neswResize",
//                     "nwseResize", "colResize", "rowResize"
//   effects           {"effects": [material, ...], "state": "followsWindowActiveState" |
//                     "active" | "inactive", "radius": number, "color": colour}; every key but
//                     "effects" optional; materials are the macOS ones: "appearanceBased",
//                     "light", "dark", "mediumLight", "ultraDark", "titlebar", "selection",
//                     "menu", "popover", "sidebar", "headerView", "sheet", "windowBackground",
//                     "hudWindow", "fullScreenUI", "tooltip", "contentBackground",
//                     "underWindowBackground", "underPageBackground"
//   title-bar style   "visible", "transparent" or "overlay"
//   badge count       a non-negative integer; null or 0 removes the badge
//   badge label       a text; null removes the badge
//   image             an image resource's identifier, or {"Rgba": {"rgba": [bytes], "width",
//                     "height"}} with width * height * 4 bytes; a text (file path) or an array
//                     (encoded bytes) is refused
//
// Positions given to set_position are of the window's outer frame on the
// desktop; set_cursor_position's are in the window's content area, and
// set_webview_position's in its window's content area.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/args.hpp"
#include "commands/common/values.hpp"
#include "shell/app.hpp"
#include "shell/platform/geometry.hpp"
#include "shell/platform/platform.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace morvel::commands {

// ---- texts
inline constexpr std::string_view kFailedToGetMonitor = "runtime error: failed to get monitor";
inline constexpr std::string_view kFailedToGetCursorPosition = "runtime error: failed to get cursor position";

// ---- argument values
struct SizeConstraints {
  std::optional<double> min_width, min_height, max_width, max_height;
};
// The image argument before it is looked up: an identifier, or pixels.
struct ImageArg {
  std::variant<std::uint32_t, platform::OwnedImage> value;
};
// The pixels of an image argument: the identified image of the caller's table
// or the given pixels, refused unless they fill the size exactly.
[[nodiscard]] Result<platform::OwnedImage> image_pixels(const ImageArg& image, const shell::Webview& caller);

// ---- result shapes
[[nodiscard]] json::value to_json(const platform::geometry::Monitor& m);
[[nodiscard]] json::value to_json(const std::optional<platform::geometry::Monitor>& m);
[[nodiscard]] json::value cursor_json(platform::geometry::PhysicalPoint p);
[[nodiscard]] std::string_view theme_name(platform::Theme theme);

}  // namespace morvel::commands

namespace morvel::bridge {

template <>
struct FromJson<commands::SizeConstraints> {
  static Result<commands::SizeConstraints> convert(const json::value& v);
};
template <>
struct FromJson<commands::ImageArg> {
  static Result<commands::ImageArg> convert(const json::value& v);
};
template <>
struct FromJson<platform::ResizeEdge> {
  static Result<platform::ResizeEdge> convert(const json::value& v);
};
template <>
struct FromJson<platform::AttentionKind> {
  static Result<platform::AttentionKind> convert(const json::value& v);
};
template <>
struct FromJson<platform::ProgressState> {
  static Result<platform::ProgressState> convert(const json::value& v);
};
template <>
struct FromJson<platform::CursorIcon> {
  static Result<platform::CursorIcon> convert(const json::value& v);
};
template <>
struct FromJson<platform::Effects> {
  static Result<platform::Effects> convert(const json::value& v);
};
template <>
struct FromJson<platform::TitleBarStyle> {
  static Result<platform::TitleBarStyle> convert(const json::value& v);
};

}  // namespace morvel::bridge
