// The contract run against the Cocoa backend, on a Mac with a logged-in
// desktop session (the macOS CI job, scripts/mac-ci). AppKit launches once per
// process: every test runs in a process of its own (one ctest entry each).
#include <chrono>

#include "contract.hpp"
#include "shell/platform/cocoa/cocoa_platform.hpp"

namespace morvel::contract {
namespace {

using namespace std::chrono_literals;

class CocoaBackend final : public Backend {
 public:
  CocoaBackend() : platform_(pt::make_cocoa_platform()) {
    // A program run from a terminal is no regular application until it says
    // so: its windows could not become key, and focus could not be tested.
    platform_->set_activation_policy_regular();
    platform_->activate_ignoring_other_apps();
  }
  pt::Platform& platform() override { return *platform_; }
  // AppKit lays windows out and animates some changes (zoom, full screen): poll a moment later.
  void later(std::function<void()> task) override { platform_->start_timer(50ms, std::move(task)); }

 private:
  std::unique_ptr<pt::Platform> platform_;
};

INSTANTIATE_TEST_SUITE_P(Cocoa, PlatformContract, testing::Values(factory<CocoaBackend>("Cocoa")),
                         backend_name);

}  // namespace
}  // namespace morvel::contract
