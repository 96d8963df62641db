#pragma once
// The base directories of `resolve_directory`: codes 1 to 23, each naming a
// folder composed from what the system reports (platform::UserFolders). Two
// tables: the macOS one (folders under the home folder, the bundle's
// Resources folder) and the freedesktop.org one used on Linux.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform/platform.hpp"
#include "util/result.hpp"

namespace morvel::commands::path {

enum class FolderLayout : std::uint8_t { MacBundle, Freedesktop };

#if defined(__APPLE__)
inline constexpr FolderLayout kHostLayout = FolderLayout::MacBundle;
#else
inline constexpr FolderLayout kHostLayout = FolderLayout::Freedesktop;
#endif

inline constexpr std::uint32_t kFirstCode = 1;
inline constexpr std::uint32_t kLastCode = 23;
inline constexpr std::uint32_t kResourcesCode = 11;

// What the system reports, with the application's identifier.
struct FolderSources {
  platform::UserFolders folders;
  std::string_view identifier;
  FolderLayout layout = kHostLayout;
};

// "a base directory code, one of 1, 2, …, 23": the expectation named when the
// "directory" argument is not a valid code.
[[nodiscard]] std::string expected_code_text();

// The application's resources folder: on macOS the bundle's Resources folder
// ("../Resources" from the executable's folder); on Linux
// "<prefix>/share/<identifier>" when the executable lies in "<prefix>/bin",
// otherwise the folder "resources" next to the executable (a build tree).
// Nothing when the executable's path is not known.
[[nodiscard]] std::optional<std::string> resources_folder(const FolderSources& sources);

// The folder of `code` (1 to 23), or "unknown path" when the code has no
// folder on this layout or the system reports none of the folders it needs.
[[nodiscard]] Result<std::string> base_directory(std::uint32_t code, const FolderSources& sources);

// The folder of `code` with `path` appended. For the resources code the path
// is first made safe: its root becomes "_root_", each ".." "_up_", each "."
// is dropped, so the answer never leaves the resources folder. Otherwise the
// path is appended as it is, and one that begins with "/" replaces the folder.
[[nodiscard]] Result<std::string> resolve_directory(std::uint32_t code, std::optional<std::string_view> path,
                                                    const FolderSources& sources);

}  // namespace morvel::commands::path
