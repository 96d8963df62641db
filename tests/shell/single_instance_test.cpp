// One process per user, decided by the shell on the fake platform: a launch
// while another process runs hands over and ends (status 0) or, when that
// process does not take it, ends with kNotStartedStatus; a launch whose data
// folder another process holds ends the same way; otherwise it runs, holding
// the folder's lock for the shell's life. A launch that does not run never
// touches the data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "context/app_context.hpp"
#include "context/assets.hpp"
#include "shell/app.hpp"
#include "shell/builder.hpp"
#include "shell/platform/fake/fake_platform.hpp"
#include "shell/single_instance.hpp"
#include "util/folder_lock.hpp"

using namespace morvel;
using platform::FakePlatform;
using platform::InstanceRole;
using util::FolderLock;

namespace {

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvel-instance-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    folder_ = data_ / "com.morvel.desktop";
    auto platform = std::make_unique<FakePlatform>();
    fake_ = platform.get();
    fake_->data_dir = data_;
    auto builder = shell::Builder::create();
    ASSERT_TRUE(builder.ok());
    auto built =
        std::move(*builder).build(context::build_context(context::embedded_assets()), std::move(platform));
    ASSERT_TRUE(built.ok());
    app_ = std::move(built).value();
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(data_);
  }

  // Whether another process (another open of the file) could take the folder now.
  [[nodiscard]] bool folder_free() const {
    auto attempt = FolderLock::take(folder_);
    return attempt.ok() && std::holds_alternative<FolderLock>(*attempt);
  }
  [[nodiscard]] bool asked(const std::string& call) const {
    return std::find(fake_->calls.begin(), fake_->calls.end(), call) != fake_->calls.end();
  }

  std::filesystem::path data_;
  std::filesystem::path folder_;
  FakePlatform* fake_ = nullptr;
  std::unique_ptr<shell::App> app_;
};

}  // namespace

// The first process runs, says nothing, and holds the lock of
// <user data>/<identifier> until the shell goes.
TEST_F(SingleInstance, TheFirstProcessRunsAndHoldsItsDataFolderForItsLife) {
  const shell::LaunchDecision launch = app_->claim_instance();
  EXPECT_TRUE(launch.run);
  EXPECT_EQ(launch.message, "");
  EXPECT_TRUE(asked("register_instance"));
  EXPECT_FALSE(asked("hand_over"));
  EXPECT_FALSE(folder_free()) << "another process could open the store";
  app_.reset();
  EXPECT_TRUE(folder_free()) << "the lock outlived the shell";
}

// A second launch hands over and ends, before anything opens the data folder:
// status 0 when the running process took it, kNotStartedStatus with the reason
// when it did not answer.
TEST_F(SingleInstance, ASecondLaunchHandsOverAndEndsWithoutTouchingTheDataFolder) {
  struct Case {
    Status handed;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {ok_status(), 0, "Morvel is already running; switched to it."},
      {err("Timeout was reached"), shell::kNotStartedStatus,
       "Morvel is already running, but it did not answer (Timeout was reached), so it was not started "
       "again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fake_->calls.clear();
    fake_->instance_role = InstanceRole::Second;
    fake_->hand_over_status = c.handed;
    const shell::LaunchDecision launch = app_->claim_instance();
    EXPECT_FALSE(launch.run);
    EXPECT_EQ(launch.status, c.status);
    EXPECT_EQ(launch.message, c.message);
    EXPECT_EQ(fake_->calls, (std::vector<std::string>{"register_instance", "hand_over"}));
    EXPECT_FALSE(std::filesystem::exists(folder_)) << "a launch that does not run made the data folder";
  }
}

// The system knows no other process (another session's, or no session bus),
// but one holds the data folder: this launch ends, saying which process it is.
TEST_F(SingleInstance, ALaunchWhoseDataFolderIsHeldEndsAndNamesTheHolder) {
  auto other = FolderLock::take(folder_);  // the other process (an open file of its own)
  ASSERT_TRUE(other.ok() && std::holds_alternative<FolderLock>(*other));
  const shell::LaunchDecision launch = app_->claim_instance();
  EXPECT_FALSE(launch.run);
  EXPECT_EQ(launch.status, shell::kNotStartedStatus);
  EXPECT_EQ(launch.message,
            "Morvel is already running (process " + std::to_string(getpid()) +
                "), so it was not started again: only one Morvel at a time can use its data in " +
                folder_.string() + ". Close the running one first.");
  EXPECT_FALSE(asked("hand_over"));

  // Without a process id in the file, the same without it.
  std::ofstream(folder_ / FolderLock::kFileName, std::ios::trunc) << "";
  EXPECT_EQ(
      app_->claim_instance().message,
      "Morvel is already running, so it was not started again: only one Morvel at a time can use its data "
      "in " +
          folder_.string() + ". Close the running one first.");
}

// What cannot be checked is said, and the launch runs: a registration the
// system refused (the lock still guards the folder), a folder that cannot be
// locked, a data folder the platform does not know.
TEST_F(SingleInstance, WhatCannotBeCheckedIsSaidAndTheLaunchRuns) {
  fake_->instance_role = err("the session bus refused the application's id: no");
  shell::LaunchDecision launch = app_->claim_instance();
  EXPECT_TRUE(launch.run);
  EXPECT_EQ(
      launch.message,
      "Morvel could not register with the system (the session bus refused the application's id: no); the "
      "lock of its data folder still keeps a second Morvel out.");
  EXPECT_FALSE(folder_free()) << "the lock was not taken";

  fake_->instance_role = InstanceRole::First;
  std::ofstream(data_ / "file") << "x";
  fake_->data_dir = data_ / "file";  // the data folder lies under a file
  launch = app_->claim_instance();
  EXPECT_TRUE(launch.run);
  EXPECT_EQ(launch.message.rfind("Morvel could not lock its data folder " +
                                     (data_ / "file" / "com.morvel.desktop").string() + " (cannot create ",
                                 0),
            0u)
      << launch.message;
  EXPECT_NE(launch.message.find("); it starts anyway, without making sure that no other Morvel uses it."),
            std::string::npos)
      << launch.message;

  fake_->data_dir = "relative/data";
  launch = app_->claim_instance();
  EXPECT_TRUE(launch.run);
  EXPECT_EQ(
      launch.message,
      "Morvel could not lock its data folder relative/data/com.morvel.desktop (the user's data folder is "
      "unknown); it starts anyway, without making sure that no other Morvel uses it.");
  EXPECT_FALSE(std::filesystem::exists("relative")) << "a folder was made where the program was started";
}
