#pragma once
// The program's entry: start-up, the setup hook and the run.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/bridge.hpp"
#include "bridge/channels.hpp"
#include "bridge/events.hpp"
#include "context/app_context.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::app_lib {

// Starts the application on the main thread; never returns. A normal quit ends
// the process with status 0, a start-up failure with status 101, a failure
// while the main window is opened or the setup hook runs with an abort. A
// launch while the application already runs for the user ends before the loop
// starts, with a line on standard error (App::claim_instance): status 0 when
// the running process took it over, shell::kNotStartedStatus when it did not
// or another process holds the data folder.
[[noreturn]] void run();

// The setup hook: installs the application menu (Edit, Window).
[[nodiscard]] Status setup(shell::App& app);

// The bridge and its parts, alive for the whole run.
struct BridgeParts {
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<bridge::Events> events;
  std::unique_ptr<bridge::Channels> channels;
};

// The pieces of start-up that can fail, replaceable so that every failure can
// be produced in tests. The product always uses the defaults.
struct StartupSeams {
  shell::Builder::RandomSource random;                    // default: the OS source
  std::size_t context_stack_size = std::size_t{8} << 20;  // 8 MiB
  std::function<context::AppContext(std::unique_ptr<context::Assets>)> build_context;
  std::function<std::unique_ptr<context::Assets>()> assets;
  std::function<std::unique_ptr<platform::Platform>()> platform;
  shell::SetupHook setup_hook;               // default: `setup`
  std::vector<shell::Plugin> extra_plugins;  // after the families
  // Families of tests and benchmarks, registered after the product's own.
  std::function<void(BridgeParts&)> extra_families;
};
[[nodiscard]] StartupSeams default_seams();
[[noreturn]] void run_with(StartupSeams seams);

// The bridge first, then the command families in registration order (path,
// event, window, webview, app, resources, image, menu), then the channel
// family.
[[nodiscard]] std::vector<shell::Plugin> bridge_plugins(
    const std::shared_ptr<BridgeParts>& parts, std::function<void(BridgeParts&)> extra_families = {});

}  // namespace morvel::app_lib
