// The contract run against the fake platform, with the unit tests.
#include "contract.hpp"
#include "shell/platform/fake/fake_platform.hpp"

namespace morvel::contract {
namespace {

// The entries as the user would see them: separators only between entries,
// one for several in a row.
std::vector<std::string> labels(const std::vector<pt::MenuNode>& nodes) {
  std::vector<std::string> out;
  bool line = false;
  for (const auto& node : nodes) {
    if (node.kind == pt::MenuNode::Kind::Separator) {
      line = !out.empty();
      continue;
    }
    if (line) out.emplace_back("-");
    line = false;
    std::string label = node.label;
    if (node.kind == pt::MenuNode::Kind::Submenu) {
      label += "[";
      const auto inner = labels(node.children);
      for (std::size_t i = 0; i < inner.size(); ++i) label += (i ? "," : "") + inner[i];
      label += "]";
    }
    out.push_back(std::move(label));
  }
  return out;
}

class FakeBackend final : public Backend {
 public:
  FakeBackend() { fake_.commits_loads = true; }
  pt::Platform& platform() override { return fake_; }
  // The fake carries a change out at once: the next turn is time enough.
  void later(std::function<void()> task) override { (void)fake_.post(std::move(task)); }

  std::vector<std::string> shown_menu(std::size_t index) override {
    if (!fake_.menu || index >= fake_.menu->submenus.size()) return {};
    return labels(fake_.menu->submenus[index].children);
  }
  std::size_t menu_entries_made() override { return fake_.menu_entries_made; }

 private:
  pt::FakePlatform fake_;
};

INSTANTIATE_TEST_SUITE_P(Fake, PlatformContract, testing::Values(factory<FakeBackend>("Fake")), backend_name);

}  // namespace
}  // namespace morvel::contract
