#include "commands/path/base_directory.hpp"

#include <array>

#include "commands/path/path_text.hpp"

namespace morvel::commands::path {

namespace {

// Where a base directory starts.
enum class Source : std::uint8_t {
  None,  // no folder for this code
  Home,
  Temporary,
  Resources,
  Config,
  Data,
  Cache,
  State,
  Runtime,
  Music,
  Documents,
  Downloads,
  Pictures,
  PublicShare,
  Videos,
  Desktop,
  Templates,
};

// The source folder, then `below`, then the application's identifier when
// `own`, then `below_own`.
struct Folder {
  Source source = Source::None;
  std::string_view below;
  bool own = false;
  std::string_view below_own;
};

// A folder inside a source folder; the same followed by the application's
// identifier (and what lies below that); no folder.
constexpr Folder at(Source source, std::string_view below = {}) { return {source, below, false, {}}; }
constexpr Folder own(Source source, std::string_view below = {}, std::string_view below_own = {}) {
  return {source, below, true, below_own};
}
constexpr Folder none() { return {Source::None, {}, false, {}}; }

using Table = std::array<Folder, kLastCode>;

constexpr Table kMacBundle{{
    at(Source::Home, "Music"),                         // 1 audio
    at(Source::Home, "Library/Caches"),                // 2 cache
    at(Source::Home, "Library/Application Support"),   // 3 configuration
    at(Source::Home, "Library/Application Support"),   // 4 data
    at(Source::Home, "Library/Application Support"),   // 5 local data
    at(Source::Home, "Documents"),                     // 6 documents
    at(Source::Home, "Downloads"),                     // 7 downloads
    at(Source::Home, "Pictures"),                      // 8 pictures
    at(Source::Home, "Public"),                        // 9 public
    at(Source::Home, "Movies"),                        // 10 video
    at(Source::Resources),                             // 11 application resources
    at(Source::Temporary),                             // 12 temporary
    own(Source::Home, "Library/Application Support"),  // 13 application's configuration
    own(Source::Home, "Library/Application Support"),  // 14 application's data
    own(Source::Home, "Library/Application Support"),  // 15 application's local data
    own(Source::Home, "Library/Caches"),               // 16 application's cache
    own(Source::Home, "Library/Logs"),                 // 17 application's log
    at(Source::Home, "Desktop"),                       // 18 desktop
    none(),                                            // 19 executables: none on macOS
    at(Source::Home, "Library/Fonts"),                 // 20 fonts
    at(Source::Home),                                  // 21 home
    none(),                                            // 22 runtime: none on macOS
    none(),                                            // 23 templates: none on macOS
}};

constexpr Table kFreedesktop{{
    at(Source::Music),               // 1 XDG_MUSIC_DIR
    at(Source::Cache),               // 2 XDG_CACHE_HOME
    at(Source::Config),              // 3 XDG_CONFIG_HOME
    at(Source::Data),                // 4 XDG_DATA_HOME
    at(Source::Data),                // 5 XDG_DATA_HOME (no separate local data on Linux)
    at(Source::Documents),           // 6 XDG_DOCUMENTS_DIR
    at(Source::Downloads),           // 7 XDG_DOWNLOAD_DIR
    at(Source::Pictures),            // 8 XDG_PICTURES_DIR
    at(Source::PublicShare),         // 9 XDG_PUBLICSHARE_DIR
    at(Source::Videos),              // 10 XDG_VIDEOS_DIR
    at(Source::Resources),           // 11 application resources
    at(Source::Temporary),           // 12 temporary
    own(Source::Config),             // 13 application's configuration
    own(Source::Data),               // 14 application's data
    own(Source::Data),               // 15 application's local data
    own(Source::Cache),              // 16 application's cache
    own(Source::State, "", "logs"),  // 17 application's log, under XDG_STATE_HOME
    at(Source::Desktop),             // 18 XDG_DESKTOP_DIR
    at(Source::Home, ".local/bin"),  // 19 executables
    at(Source::Data, "fonts"),       // 20 fonts
    at(Source::Home),                // 21 home
    at(Source::Runtime),             // 22 XDG_RUNTIME_DIR
    at(Source::Templates),           // 23 XDG_TEMPLATES_DIR
}};

const Table& table(FolderLayout layout) {
  return layout == FolderLayout::MacBundle ? kMacBundle : kFreedesktop;
}

// A reported folder in clean form (no ".", "..", doubled or trailing "/"), or
// nothing when the system reported none or a relative one.
std::optional<std::string> usable(std::string_view folder) {
  if (!is_absolute(folder)) return std::nullopt;
  return resolve(folder, {});
}

void append(std::string& path, std::string_view more) {
  if (more.empty()) return;
  if (!path.ends_with('/')) path += '/';
  path += more;
}

// A freedesktop.org base folder; when the system reports none that is usable
// (a relative XDG_*_HOME is to be ignored), its default under the home folder.
std::optional<std::string> base_or_default(std::string_view reported, std::string_view below_home,
                                           const platform::UserFolders& f) {
  if (auto folder = usable(reported)) return folder;
  auto home = usable(f.home);
  if (home) append(*home, below_home);
  return home;
}

std::optional<std::string> source_folder(Source source, const FolderSources& s) {
  const platform::UserFolders& f = s.folders;
  switch (source) {
    case Source::None:
      return std::nullopt;
    case Source::Home:
      return usable(f.home);
    case Source::Temporary:
      return usable(f.temporary);
    case Source::Resources:
      return resources_folder(s);
    case Source::Config:
      return base_or_default(f.config, ".config", f);
    case Source::Data:
      return base_or_default(f.data, ".local/share", f);
    case Source::Cache:
      return base_or_default(f.cache, ".cache", f);
    case Source::State:
      return base_or_default(f.state, ".local/state", f);
    case Source::Runtime:
      return usable(f.runtime);
    case Source::Music:
      return usable(f.music);
    case Source::Documents:
      return usable(f.documents);
    case Source::Downloads:
      return usable(f.downloads);
    case Source::Pictures:
      return usable(f.pictures);
    case Source::PublicShare:
      return usable(f.public_share);
    case Source::Videos:
      return usable(f.videos);
    case Source::Desktop:
      return usable(f.desktop);
    case Source::Templates:
      return usable(f.templates);
  }
  return std::nullopt;
}

}  // namespace

std::string expected_code_text() {
  std::string text = "a base directory code, one of";
  for (std::uint32_t code = kFirstCode; code <= kLastCode; ++code)
    text += (code == kFirstCode ? " " : ", ") + std::to_string(code);
  return text;
}

std::optional<std::string> resources_folder(const FolderSources& sources) {
  const auto executable = usable(sources.folders.executable);
  if (!executable) return std::nullopt;
  auto folder = dirname(*executable);
  if (!folder) return std::nullopt;  // the executable cannot be the root
  if (sources.layout == FolderLayout::MacBundle) {
    // <bundle>/Contents/MacOS/<executable> -> <bundle>/Contents/Resources
    auto contents = dirname(*folder);
    std::string resources = contents ? std::move(*contents) : std::move(*folder);
    append(resources, "Resources");
    return resources;
  }
  if (file_name(*folder) == "bin") {
    std::string installed = *dirname(*folder);
    append(installed, "share");
    append(installed, sources.identifier);
    return installed;
  }
  append(*folder, "resources");
  return std::move(*folder);
}

Result<std::string> base_directory(std::uint32_t code, const FolderSources& sources) {
  if (code < kFirstCode || code > kLastCode) return err(std::string(kUnknownPath));
  const Folder& entry = table(sources.layout)[code - kFirstCode];
  auto folder = source_folder(entry.source, sources);
  if (!folder) return err(std::string(kUnknownPath));
  append(*folder, entry.below);
  if (entry.own) append(*folder, sources.identifier);
  append(*folder, entry.below_own);
  return std::move(*folder);
}

Result<std::string> resolve_directory(std::uint32_t code, std::optional<std::string_view> path,
                                      const FolderSources& sources) {
  auto folder = base_directory(code, sources);
  if (!folder || !path) return folder;
  if (code == kResourcesCode) return append_confined(*folder, *path);
  if (is_absolute(*path)) return std::string(*path);
  // Appended as given, even when empty (which leaves a trailing "/").
  if (!folder->ends_with('/')) *folder += '/';
  *folder += *path;
  return folder;
}

}  // namespace morvel::commands::path
