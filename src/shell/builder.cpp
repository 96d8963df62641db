/*
 * Draws a random key, gathers a setup hook and plugins around it, and moves the key and hook into
 * a new App, so one builder serves one build.
 */
#include "shell/builder.hpp"

#include <array>

#include "util/random.hpp"
#include "util/z85.hpp"

namespace morvel::shell {

Result<Builder> Builder::create() { return create(util::os_random); }

Result<Builder> Builder::create(const RandomSource& random) {
  std::array<std::uint8_t, 16> bytes{};
  if (auto s = random(bytes); !s) return std::move(s).error();
  // Z85 encodes bytes in groups of four, so 16 bytes fit exactly and give 20 characters.
  return Builder(*util::z85_encode(bytes));
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Result<std::unique_ptr<App>> Builder::build(context::AppContext context,
                                            std::unique_ptr<platform::Platform> platform) && {
  auto app = std::make_unique<App>(std::move(context), std::move(platform), std::move(invoke_key_),
                                   std::move(setup_));
  // On failure the app is destroyed on return, so no half-built one gets out.
  if (auto s = app->build(plugins_); !s) return std::move(s).error();
  return app;
}

}  // namespace morvel::shell
