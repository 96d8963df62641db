#pragma once
// Path arithmetic on text, with POSIX rules: "/" separates components, a path
// that begins with "/" is absolute. Nothing here touches the file system; the
// current folder is passed in. Every function takes linear time in its input,
// since a page chooses the input.
//
// Components: a leading "/" is the root; a leading "." (the whole path, or
// followed by "/") is the current folder; after that, empty pieces and "."
// are skipped, ".." is the parent and anything else is a normal component.
// "\" is an ordinary character, except where `normalize` and `join` append
// components (see there).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace morvel::commands::path {

// Texts the page sees.
inline constexpr std::string_view kNoParent = "path does not have a parent";
inline constexpr std::string_view kNoExtension = "path does not have an extension";
inline constexpr std::string_view kNoBasename = "path does not have a basename";
inline constexpr std::string_view kCurrentDirFailed = "failed to read current dir: ";
inline constexpr std::string_view kUnknownPath = "unknown path";

// Normalises without making absolute: "." dropped, ".." removes the previous
// component (a leading ".." disappears), a trailing "/" or "\" of the input
// kept as "/"; ".." and "." alone stay as they are. "./a/../b/" gives "b/",
// "/" gives "//", "a/.." the empty text.
[[nodiscard]] std::string normalize(std::string_view path);

// The parts joined with "/" and normalised as above, without keeping a
// trailing "/"; a part that begins with "/" starts no new root. Nothing
// left gives ".".
[[nodiscard]] std::string join(std::span<const std::string> parts);

// `current` (absolute) with each part appended in order, a part that begins
// with "/" replacing everything before it; then ".", ".." and empty
// components resolved. Absolute whenever `current` is.
[[nodiscard]] std::string resolve(std::string_view current, std::span<const std::string> parts);

// The path without its final component, as written ("a//b/c" gives "a//b").
[[nodiscard]] Result<std::string> dirname(std::string_view path);

// The final component's text after its last "."; none when the component
// begins with that dot (".bashrc") or has no dot.
[[nodiscard]] Result<std::string> extname(std::string_view path);

// The final component, with `ext` removed from its end when it ends with it.
// None when the path ends in ".." or "." or is the root or empty.
[[nodiscard]] Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext);

[[nodiscard]] inline bool is_absolute(std::string_view path) { return path.starts_with('/'); }

// `folder` with the components of `path` appended so that the result never
// leaves it: the root becomes "_root_", each ".." becomes "_up_", "." and
// empty pieces are dropped.
[[nodiscard]] std::string append_confined(std::string_view folder, std::string_view path);

// The final component when it is a normal one.
[[nodiscard]] std::optional<std::string_view> file_name(std::string_view path);

}  // namespace morvel::commands::path
