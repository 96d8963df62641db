// The contract run against the fake platform, with the unit tests.
#include "contract.hpp"
#include "shell/platform/fake/fake_platform.hpp"

namespace morvel::contract {
namespace {

class FakeBackend final : public Backend {
 public:
  FakeBackend() { fake_.commits_loads = true; }
  pt::Platform& platform() override { return fake_; }
  // The fake carries a change out at once: the next turn is time enough.
  void later(std::function<void()> task) override { (void)fake_.post(std::move(task)); }

 private:
  pt::FakePlatform fake_;
};

INSTANTIATE_TEST_SUITE_P(Fake, PlatformContract, testing::Values(factory<FakeBackend>("Fake")), backend_name);

}  // namespace
}  // namespace morvel::contract
