#include <gtest/gtest.h>

#include "context/app_context.hpp"

using namespace morvel;
using namespace morvel::context;

namespace {

// The context is built on the first call and kept as a static, so the references that tests take
// into it stay valid after the call returns.
const AppContext& shared_context() {
  static const AppContext ctx = build_context(assets_from_map({}));
  return ctx;
}

}  // namespace

TEST(AppContext, IdentityAndPackageInformation) {
  const Config& c = shared_context().config;
  EXPECT_EQ(c.product_name, "Morvel");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_EQ(c.identifier, "com.morvel.desktop");
  EXPECT_FALSE(c.schema || c.main_binary_name);

  const PackageInfo& p = shared_context().package_info;
  EXPECT_EQ(p.name, c.product_name);
  EXPECT_EQ(p.version.to_string(), "0.1.0");
  // The parsed version has to print back exactly the configured text, so the two can't drift
  // apart.
  EXPECT_EQ(p.version.to_string(), c.version);
  EXPECT_EQ(p.version, (util::SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(p.authors, "Morvel");
  EXPECT_EQ(p.description, "Morvel Desktop App");
  EXPECT_EQ(p.package_name, "morvel");
}

TEST(AppContext, OneMainWindowAndNothingOptional) {
  const AppContext& ctx = shared_context();
  ASSERT_EQ(ctx.config.app.windows.size(), 1u);
  EXPECT_EQ(ctx.config.app.windows[0].label, "main");
  EXPECT_EQ(ctx.config.app.windows[0].title, "Morvel");
  EXPECT_TRUE(ctx.config.plugins.empty());
  EXPECT_FALSE(ctx.config.app.tray_icon);
  EXPECT_FALSE(ctx.config.app.macos_private_api || ctx.config.app.with_global_bridge ||
               ctx.config.app.enable_gtk_app_id);
  EXPECT_FALSE(ctx.app_icon);
  EXPECT_FALSE(ctx.plugin_scripts);
  EXPECT_EQ(ctx.pattern, Pattern::Brownfield);
}

TEST(AppContext, DefaultWindowIconIsTheRoundedSquare) {
  ASSERT_TRUE(shared_context().default_window_icon);
  const Image& icon = *shared_context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  const auto alpha = [&](std::size_t x, std::size_t y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
    EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  for (auto [x, y] : {std::pair{16, 16}, {8, 16}, {16, 2}, {2, 16}, {29, 29}})
    EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
  // Borrowed, not copied: every context refers to the same constant pixels.
  EXPECT_EQ(build_context(nullptr).default_window_icon->rgba.data(), icon.rgba.data());
}

TEST(AppContext, BuildBundleAndSecuritySettings) {
  const Config& c = shared_context().config;
  ASSERT_TRUE(c.build.dev_url);
  EXPECT_EQ(c.build.dev_url->buffer(), identity::kDevelopmentAddress);
  EXPECT_EQ(c.build.dev_url->port(), "3000");
  EXPECT_EQ(c.build.dev_url->path(), "/");
  EXPECT_FALSE(c.build.frontend_dist || c.build.runner || c.build.before_build_command);

  const BundleSettings& b = c.bundle;
  EXPECT_TRUE(b.active);
  EXPECT_EQ(b.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                              "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(b.macos_package.minimum_system_version, "10.13");
  EXPECT_TRUE(b.macos_package.hardened_runtime);
  EXPECT_EQ(b.macos_package.dmg.window_size, (DmgSize{660, 400}));
  EXPECT_EQ(b.macos_package.dmg.app_position, (DmgPosition{180, 170}));
  EXPECT_EQ(b.macos_package.dmg.application_folder_position, (DmgPosition{480, 170}));
  EXPECT_EQ(b.ios_package.minimum_system_version, "14.0");
  EXPECT_EQ(b.android_package.min_sdk_version, 24u);

  const SecuritySettings& s = c.app.security;
  EXPECT_FALSE(s.csp || s.dev_csp || s.headers);
  EXPECT_FALSE(s.freeze_prototype);
  EXPECT_EQ(s.dangerous_disable_asset_csp_modification, DisabledCspModification{false});
  EXPECT_EQ(s.asset_protocol, FileServingScheme{});
  EXPECT_EQ(s.pattern.kind, PatternSetting::Kind::Direct);
  EXPECT_TRUE(s.capabilities.empty());
}

TEST(AppContext, AssetsAreTheCallersTable) {
  const AppContext& ctx = shared_context();
  ASSERT_TRUE(ctx.assets);
  EXPECT_FALSE(ctx.assets->get("index.html"));
  EXPECT_TRUE(ctx.assets->csp_hashes("index.html").empty());

  // The lookup that fails on the shared empty table succeeds here, which shows that the context
  // passes on the table it was given.
  const AppContext with_page = build_context(assets_from_map({{"index.html", "<p>hi</p>"}}));
  EXPECT_TRUE(with_page.assets->get("index.html"));
  // A missing table is taken as the empty one.
  EXPECT_FALSE(build_context(nullptr).assets->get("index.html"));
}
