// This application's build, bundle and security settings.
#include "context/settings.hpp"

#include <string>

#include "util/fatal.hpp"

namespace morvel::context {

BundleSettings app_bundle_settings() {
  BundleSettings b;
  b.active = true;
  b.targets = AllBundleKinds{};
  b.create_updater_artifacts = UpdaterArtifacts::Off;
  // In this order; the first is the size of the default window icon.
  b.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
            "icons/icon.ico"};
  b.macos_package.minimum_system_version = "10.13";
  b.macos_package.hardened_runtime = true;
  b.macos_package.dmg = DmgSettings{};  // 660 x 400, app at (180, 170), Applications at (480, 170)
  b.ios_package.minimum_system_version = "14.0";
  b.android_package = AndroidPackageSettings{};  // minimum SDK 24
  return b;
}

SecuritySettings app_security_settings() {
  // Everything off, absent or empty; the direct pattern.
  return SecuritySettings{};
}

BuildSettings app_build_settings() {
  BuildSettings b;
  auto dev = util::parse_absolute_url(identity::kDevelopmentAddress);
  if (!dev)
    fatal("the development address `" + std::string(identity::kDevelopmentAddress) + "` is not a valid URL");
  b.dev_url = std::move(*dev);
  return b;
}

}  // namespace morvel::context
