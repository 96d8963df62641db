// The contract run against the GTK backend under the test's X display, with a
// window manager (maximising, full screen, minimising and the window's state
// are the window manager's to carry out). GTK starts once per process: every
// test runs in a process of its own (one ctest entry each).
#include <chrono>

#include "contract.hpp"
#include "e2e.hpp"
#include "shell/platform/gtk/gtk_platform.hpp"

namespace morvel::contract {
namespace {

using namespace std::chrono_literals;

class GtkBackend final : public Backend {
 public:
  GtkBackend() : platform_(pt::make_gtk_platform(pt::GtkPlatformOptions{"com.morvel.desktop", {}, false})) {
    EXPECT_TRUE(window_manager_.ready()) << "no window manager: " << window_manager_.err();
  }
  pt::Platform& platform() override { return *platform_; }
  // The window manager answers through the X server: poll a moment later.
  void later(std::function<void()> task) override { platform_->start_timer(50ms, std::move(task)); }

 private:
  e2e::WindowManager window_manager_;
  std::unique_ptr<pt::Platform> platform_;
};

INSTANTIATE_TEST_SUITE_P(Gtk, PlatformContract, testing::Values(factory<GtkBackend>("Gtk")), backend_name);

}  // namespace
}  // namespace morvel::contract
