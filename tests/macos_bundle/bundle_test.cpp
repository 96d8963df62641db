// Morvel.app's Info.plist and entitlements, as configured on every system,
// carry the identity and bundle settings of the application context.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "context/app_context.hpp"
#include "context/assets.hpp"

namespace {

// The top-level keys of a property list whose values are strings or booleans.
std::map<std::string, std::string> read_plist(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::map<std::string, std::string> out;
  static const std::regex entry(R"(<key>([^<]+)</key>\s*(?:<string>([^<]*)</string>|<(true|false)/>))");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), entry); it != std::sregex_iterator(); ++it)
    out[(*it)[1]] = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
  return out;
}

// Whether dotted version `a` is older than `b` ("10.13" < "10.15" < "11.0").
bool older(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  for (;;) {
    int i = 0, j = 0;
    const bool more_a = static_cast<bool>(x >> i), more_b = static_cast<bool>(y >> j);
    if (!more_a && !more_b) return false;
    if (i != j) return i < j;
    x.ignore(1);
    y.ignore(1);
  }
}

TEST(MacosBundle, InfoPlistCarriesTheIdentityAndBundleSettings) {
  const auto context = morvel::context::build_context(morvel::context::embedded_assets());
  auto plist = read_plist(MORVEL_INFO_PLIST);
  ASSERT_FALSE(plist.empty()) << MORVEL_INFO_PLIST;
  const std::string name = context.config.product_name.value_or("");
  EXPECT_EQ(plist["CFBundleIdentifier"], context.config.identifier);
  EXPECT_EQ(plist["CFBundleName"], name);
  EXPECT_EQ(plist["CFBundleDisplayName"], name);
  EXPECT_EQ(plist["CFBundleExecutable"], name) << "Morvel.app/Contents/MacOS/Morvel";
  EXPECT_EQ(plist["CFBundleShortVersionString"], context.config.version.value_or(""));
  EXPECT_EQ(plist["CFBundleVersion"], context.config.version.value_or(""));
  // Never older than the bundle settings say, nor than the program needs
  // (tests/apple_config checks it per architecture).
  const std::string minimum = plist["LSMinimumSystemVersion"];
  const std::string settings = context.config.bundle.macos_package.minimum_system_version.value_or("");
  EXPECT_FALSE(older(minimum, settings)) << minimum;
  EXPECT_FALSE(older(minimum, MORVEL_DEPLOYMENT_TARGET)) << minimum;
  EXPECT_EQ(plist["CFBundlePackageType"], "APPL");
  EXPECT_EQ(plist["NSPrincipalClass"], "NSApplication");
  EXPECT_EQ(plist["NSHighResolutionCapable"], "true");
  EXPECT_FALSE(plist["NSCameraUsageDescription"].empty()) << "pages are granted the camera";
  EXPECT_FALSE(plist["NSMicrophoneUsageDescription"].empty()) << "pages are granted the microphone";
  // The icon file named there is the one of the bundle settings, and exists.
  EXPECT_EQ(plist["CFBundleIconFile"], "icon.icns");
  const auto& icons = context.config.bundle.icon;
  EXPECT_NE(std::find(icons.begin(), icons.end(), "icons/icon.icns"), icons.end());
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(MORVEL_SOURCE_DIR) / "icons/icon.icns"));
}

// Web content may load http addresses as the navigation policy allows every
// address; App Transport Security would refuse them otherwise.
TEST(MacosBundle, WebContentMayLoadEveryAddress) {
  auto plist = read_plist(MORVEL_INFO_PLIST);
  EXPECT_EQ(plist["NSAllowsArbitraryLoadsInWebContent"], "true");
  EXPECT_EQ(plist.count("NSAllowsArbitraryLoads"), 0u) << "the application's own loads stay under the rules";
}

TEST(MacosBundle, TheHardenedRuntimeGetsCameraAndMicrophone) {
  const auto context = morvel::context::build_context(morvel::context::embedded_assets());
  EXPECT_TRUE(context.config.bundle.macos_package.hardened_runtime);
  auto entitlements = read_plist(MORVEL_ENTITLEMENTS);
  EXPECT_EQ(entitlements,
            (std::map<std::string, std::string>{{"com.apple.security.device.audio-input", "true"},
                                                {"com.apple.security.device.camera", "true"}}));
}

}  // namespace
