// The data folder's lock: one holder at a time, given back by the kernel
// however the holder ends, and never passed to programs the holder starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "util/folder_lock.hpp"

extern char** environ;

using morvel::util::FolderLock;

namespace {

class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvel-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::filesystem::path root_;
};

bool taken(const morvel::Result<std::variant<FolderLock, FolderLock::HeldElsewhere>>& r) {
  return r.ok() && std::holds_alternative<FolderLock>(*r);
}
std::optional<long> holder(const morvel::Result<std::variant<FolderLock, FolderLock::HeldElsewhere>>& r) {
  EXPECT_TRUE(r.ok() && std::holds_alternative<FolderLock::HeldElsewhere>(*r));
  if (!r.ok() || !std::holds_alternative<FolderLock::HeldElsewhere>(*r)) return std::nullopt;
  return std::get<FolderLock::HeldElsewhere>(*r).pid;
}

}  // namespace

// Missing folders are made; while one lock is held every other attempt (each
// its own open file) finds it held, by this process; once it is let go, by
// destruction or by being moved over, the next attempt takes it.
TEST_F(FolderLockTest, OneHolderAtATimeUntilItLetsGo) {
  const auto folder = root_ / "share" / "com.morvel.desktop";
  auto first = FolderLock::take(folder);
  ASSERT_TRUE(taken(first)) << (first.ok() ? "held" : first.error().text);
  EXPECT_TRUE(std::get<FolderLock>(*first).held());
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  EXPECT_EQ(holder(FolderLock::take(folder)), static_cast<long>(getpid()));
  EXPECT_EQ(holder(FolderLock::take(folder)), static_cast<long>(getpid()));

  FolderLock kept = std::get<FolderLock>(std::move(*first));
  kept = FolderLock();  // moved over: let go
  EXPECT_FALSE(kept.held());
  auto second = FolderLock::take(folder);
  ASSERT_TRUE(taken(second));
  {
    FolderLock inner = std::get<FolderLock>(std::move(*second));
    EXPECT_FALSE(taken(FolderLock::take(folder)));
  }
  EXPECT_TRUE(taken(FolderLock::take(folder)));
}

// A holder killed without a chance to clean up leaves its file, which blocks
// nothing: the kernel let go of the lock with the process.
TEST_F(FolderLockTest, AHolderThatWasKilledBlocksNothing) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto lock = FolderLock::take(root_);
    const char answer = taken(lock) ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  close(ready[1]);
  ASSERT_EQ(answer, 'y');
  EXPECT_EQ(holder(FolderLock::take(root_)), static_cast<long>(child));

  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(std::filesystem::exists(root_ / FolderLock::kFileName));
  EXPECT_TRUE(taken(FolderLock::take(root_)));
}

// A program the holder starts (the engine's processes, say) does not inherit
// the lock: once the holder lets go, the folder is free while that program
// still runs.
TEST_F(FolderLockTest, ProgramsTheHolderStartsDoNotHoldIt) {
  auto attempt = FolderLock::take(root_);
  ASSERT_TRUE(taken(attempt));
  FolderLock lock = std::get<FolderLock>(std::move(*attempt));
  pid_t program = 0;
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_path, seconds, nullptr};
  ASSERT_EQ(posix_spawn(&program, sleep_path, nullptr, nullptr, argv, environ), 0);
  lock = FolderLock();  // the holder lets go; its program runs on
  EXPECT_TRUE(taken(FolderLock::take(root_)));
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
}

// What the file says plays no part in the lock, and a pid that is not one is
// not reported: the lock is free whatever the file holds, and once taken the
// file names its holder and nothing more (a longer text left by an earlier
// holder is cut).
TEST_F(FolderLockTest, TheFileNamesTheHolderButDecidesNothing) {
  std::ofstream(root_ / FolderLock::kFileName) << "4242424242424242\n";
  auto lock = FolderLock::take(root_);
  ASSERT_TRUE(taken(lock));
  std::ifstream in(root_ / FolderLock::kFileName);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, std::to_string(getpid()) + "\n");

  std::ofstream(root_ / FolderLock::kFileName, std::ios::trunc) << "not a process";
  EXPECT_EQ(holder(FolderLock::take(root_)), std::nullopt);
  std::ofstream(root_ / FolderLock::kFileName, std::ios::trunc) << "-7";
  EXPECT_EQ(holder(FolderLock::take(root_)), std::nullopt);
}

// A folder that cannot be made, or a lock file that cannot be opened, is an
// error that names the path.
TEST_F(FolderLockTest, AFolderThatCannotBeLockedIsAnErrorNamingIt) {
  std::ofstream(root_ / "plain-file") << "x";
  auto under_a_file = FolderLock::take(root_ / "plain-file" / "com.morvel.desktop");
  ASSERT_FALSE(under_a_file.ok());
  EXPECT_NE(under_a_file.error().text.find("cannot create " + (root_ / "plain-file").string()),
            std::string::npos)
      << under_a_file.error().text;

  std::filesystem::create_directories(root_ / "taken" /
                                      FolderLock::kFileName);  // a folder where the file goes
  auto not_a_file = FolderLock::take(root_ / "taken");
  ASSERT_FALSE(not_a_file.ok());
  EXPECT_EQ(
      not_a_file.error().text.rfind("cannot open " + (root_ / "taken" / FolderLock::kFileName).string(), 0),
      0u)
      << not_a_file.error().text;
}
