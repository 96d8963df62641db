#pragma once
// The shell builder: made once per run, with the run's invoke key.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "shell/app.hpp"
#include "shell/platform/platform.hpp"
#include "util/result.hpp"

namespace morvel::shell {

class Builder {
 public:
  using RandomSource = std::function<Status(std::span<std::uint8_t>)>;

  // Makes the invoke key: 16 bytes of the OS random source, Z85-encoded.
  [[nodiscard]] static Result<Builder> create();
  [[nodiscard]] static Result<Builder> create(const RandomSource& random);

  // Replaces the default setup hook (which does nothing and succeeds).
  Builder& setup(SetupHook hook);
  // Adds a plugin; plugins are initialised in the order they were added.
  Builder& plugin(Plugin plugin);

  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }

  // Builds the shell. The error text names what failed.
  [[nodiscard]] Result<std::unique_ptr<App>> build(context::AppContext context,
                                                   std::unique_ptr<platform::Platform> platform) &&;

 private:
  explicit Builder(std::string key) : invoke_key_(std::move(key)) {}
  std::string invoke_key_;
  SetupHook setup_ = [](App&) { return ok_status(); };
  std::vector<Plugin> plugins_;
};

}  // namespace morvel::shell
