// The real program opens, its bridge answers a local page, and closing the
// window ends it with status 0.
#include "e2e.hpp"

using namespace morvel;
using namespace morvel::e2e;

TEST(Smoke, LocalPageCallsTheBridgeAndCtrlWEndsTheProgram) {
  HostRun run("smoke.html");
  auto version = run.report("version");
  ASSERT_TRUE(version);
  EXPECT_EQ(json::serialize(*version), R"({"ok":"0.1.0"})");
  EXPECT_EQ(run.report("origin")->as_string(), "morvel://localhost");
  run.key("ctrl+w");
  auto status = run.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// A home folder that does not exist (yet) is no reason not to start.
TEST(Smoke, StartsWhenTheHomeFolderDoesNotExist) {
  const auto home = std::filesystem::temp_directory_path() / "morvel-no-home" / "not-there";
  std::filesystem::remove_all(home.parent_path());
  HostRun run("smoke.html", {}, {{"HOME", home.string()}});
  auto version = run.report("version");
  ASSERT_TRUE(version);
  EXPECT_EQ(json::serialize(*version), R"({"ok":"0.1.0"})");
  run.key("ctrl+w");
  auto status = run.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  std::filesystem::remove_all(home.parent_path());
}
