// Assembles the application context from the build-time constants.
#include "context/app_context.hpp"

#include <string>
#include <utility>

#include "util/fatal.hpp"

namespace morvel::context {

namespace generated {
// Decoded from icons/32x32.png at build time (tools/icon_pixels.cpp).
extern const unsigned char default_icon_rgba[32 * 32 * 4];
}  // namespace generated

AppContext build_context(std::unique_ptr<Assets> assets) {
  // 1. Identity.
  Config config{
      .schema = std::nullopt,
      .product_name = std::string(identity::kProductName),
      .main_binary_name = std::nullopt,
      .version = std::string(identity::kVersion),
      .identifier = std::string(identity::kIdentifier),
      .app = {},
      .build = {},
      .bundle = {},
      .plugins = {},
  };

  // 2, 3. The main window on the service's address; the development address.
  config.app.windows.push_back(main_window_record());
  config.build = app_build_settings();

  // 4. Bundle and security settings; no plugin settings.
  config.bundle = app_bundle_settings();
  config.app.security = app_security_settings();

  // 5. Package information, from the same constants as the configuration.
  auto version = util::SemVer::parse(identity::kVersion);
  if (!version) fatal("the version `" + std::string(identity::kVersion) + "` is not a semantic version");
  PackageInfo package_info{
      .name = std::string(identity::kProductName),
      .version = std::move(*version),
      .authors = identity::kAuthors,
      .description = identity::kDescription,
      .package_name = identity::kPackageName,
  };

  // 6. The caller's asset table; a missing one is taken as the empty table so
  // the shell never finds a null lookup.
  if (!assets) assets = assets_from_files({});

  // 7. The permission set.
  permissions::ResolvedTable permission_set = permissions::build_resolved_table();

  // 8. Assemble.
  return AppContext{
      .config = std::move(config),
      .assets = std::move(assets),
      .default_window_icon = Image{generated::default_icon_rgba, 32, 32},
      .app_icon = std::nullopt,
      .package_info = std::move(package_info),
      .pattern = Pattern::Brownfield,
      .permission_set = std::move(permission_set),
      .plugin_scripts = std::nullopt,
      .service_address = std::string(service_address()),
  };
}

}  // namespace morvel::context
