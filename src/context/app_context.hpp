#pragma once
// The application context: the one record, fixed at build time, with which the
// shell is started.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/assets.hpp"
#include "context/settings.hpp"
#include "context/window_record.hpp"
#include "permissions/permissions.hpp"
#include "util/json.hpp"
#include "util/semver.hpp"

namespace morvel::context {

struct Image {
  std::span<const std::uint8_t> rgba;  // borrowed, never copied
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PackageInfo {
  std::string name;
  util::SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

enum class Pattern : std::uint8_t { Brownfield };  // the direct pattern; carries no data

struct AppContext {
  Config config;
  std::unique_ptr<Assets> assets;
  std::optional<Image> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  PackageInfo package_info;
  Pattern pattern = Pattern::Brownfield;
  permissions::ResolvedTable permission_set;
  std::optional<std::vector<std::string_view>> plugin_scripts;
  // The service's web address (service_address(), the main window's): pages
  // of its origin are the service's own (shell/page_rights.hpp).
  std::string service_address;
};

// Builds the record (identity, main window, settings, package information,
// assets, permission set). An unparseable constant is an unrecoverable error.
[[nodiscard]] AppContext build_context(std::unique_ptr<Assets> assets);

}  // namespace morvel::context
