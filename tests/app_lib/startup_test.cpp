// Every way start-up can end, each in a child process: the stderr text and
// the exit status (or the abort).
#include <gtest/gtest.h>
#include <pthread.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_lib/run.hpp"
#include "shell/platform/fake/fake_platform.hpp"
#include "shell/single_instance.hpp"
#include "util/fatal.hpp"
#include "util/folder_lock.hpp"

using namespace morvel;
using platform::FakePlatform;

namespace {

// The user's data folder of a test's runs (start-up locks a folder in it).
// The process of a death test runs the test again from its start: it finds
// the folder its parent made in the environment.
constexpr char kDataFolder[] = "MORVEL_STARTUP_TEST_DATA";

// Seams for a run on the fake platform; `script` plays the user once launched.
app_lib::StartupSeams fake_seams(std::function<void(FakePlatform&)> script = nullptr,
                                 std::function<void(FakePlatform&)> configure = nullptr) {
  auto seams = app_lib::default_seams();
  seams.platform = [script, configure] {
    auto p = std::make_unique<FakePlatform>();
    p->data_dir = std::getenv(kDataFolder);
    p->on_launched = script;
    if (configure) configure(*p);
    return p;
  };
  return seams;
}

// Takes the first window in the map, so it may run only once a window exists, as it does from
// on_launched.
void close_main_window(FakePlatform& f) { f.user_requests_close(f.windows.begin()->first); }

class StartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* inherited = std::getenv(kDataFolder)) {
      data_ = inherited;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "morvel-startup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    data_ = pattern;
    made_ = true;
    setenv(kDataFolder, pattern.c_str(), 1);
  }
  void TearDown() override {
    if (!made_) return;
    unsetenv(kDataFolder);
    std::filesystem::remove_all(data_);
  }
  std::filesystem::path data_;
  bool made_ = false;
};

}  // namespace

TEST_F(StartupDeathTest, ClosingTheMainWindowEndsWithStatusZero) {
  EXPECT_EXIT(app_lib::run_with(fake_seams(close_main_window)), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartupDeathTest, ContextIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  auto seams = fake_seams(close_main_window);
  seams.build_context = [](std::unique_ptr<context::Assets> assets) {
    pthread_attr_t attr;
    // Reads the attributes of the running thread, so the printed size is the one it really has.
    // The call may allocate, hence the destroy below.
    pthread_getattr_np(pthread_self(), &attr);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    std::fprintf(stderr, "stack=%zu thread=%s\n", size, thread_name().c_str());
    // The real context is still built, so the run goes on to its normal end with status 0.
    return context::build_context(std::move(assets));
  };
  // EXPECT_EXIT matches the child's stderr, which is why the seam prints there. 8 * 1024 * 1024 =
  // 8388608.
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::ExitedWithCode(0),
              "stack=8388608 thread=morvel-context");
}

TEST_F(StartupDeathTest, RandomSourceFailureEndsWith101) {
  auto seams = fake_seams(close_main_window);
  seams.random = [](std::span<std::uint8_t>) -> Status { return err("entropy pool unavailable"); };
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::ExitedWithCode(101),
              "thread 'main' failed at .*\n.*entropy pool unavailable");
}

TEST_F(StartupDeathTest, ContextThreadThatCannotStartEndsWith101) {
  auto seams = fake_seams(close_main_window);
  seams.context_stack_size = 1;  // below the system's minimum: the thread cannot be created
  // The expected text says 8MiB although the seam asks for a single byte. Error 22 is EINVAL on
  // Linux.
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::ExitedWithCode(101),
              "unable to create thread with 8MiB stack: Invalid argument \\(os error 22\\)");
}

TEST_F(StartupDeathTest, ContextFailureReportsTheThreadThenOneLineAndEndsWith101) {
  auto seams = fake_seams(close_main_window);
  // The return type is spelled out because the body has no return statement to deduce it from.
  seams.build_context = [](std::unique_ptr<context::Assets>) -> context::AppContext {
    fatal("service address does not parse");
  };
  // The closing $ makes sure that nothing follows the last line.
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::ExitedWithCode(101),
              "thread 'morvel-context' failed at .*\nservice address does not parse\n"
              "the generated application context failed with an unrecoverable error during its creation\n$");
}

TEST_F(StartupDeathTest, ShellThatCannotBeBuiltEndsWith101) {
  auto seams = fake_seams(close_main_window);
  seams.extra_plugins.push_back(
      {"broken", [](shell::App&) -> Status { return err("registration refused"); }});
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::ExitedWithCode(101),
              "error while running the application: registration refused");
}

TEST_F(StartupDeathTest, MainWindowThatCannotBeCreatedAborts) {
  // If the window were created in spite of the switch, close_main_window would end the run with
  // status 0, so the test would fail rather than hang.
  auto seams = fake_seams(close_main_window, [](FakePlatform& f) { f.fail_create_window = true; });
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::KilledBySignal(SIGABRT),
              "Failed to setup app: the fake platform refused to create a window");
}

TEST_F(StartupDeathTest, WebViewThatCannotBeCreatedAborts) {
  auto seams = fake_seams(close_main_window, [](FakePlatform& f) { f.fail_create_webview = true; });
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::KilledBySignal(SIGABRT),
              "Failed to setup app: the fake platform refused to create a web view");
}

TEST_F(StartupDeathTest, FailingSetupHookAborts) {
  auto seams = fake_seams(close_main_window);
  seams.setup_hook = [](shell::App&) -> Status { return err("menu refused"); };
  // The hook's own text comes last, behind two prefixes that tell where it failed.
  EXPECT_EXIT(app_lib::run_with(std::move(seams)), ::testing::KilledBySignal(SIGABRT),
              "Failed to setup app: error encountered during setup hook: menu refused");
}

// A launch while the application runs ends before its loop, with a line on
// standard error: status 0 when the running process took the launch over,
// kNotStartedStatus when it did not answer. No window opens.
TEST_F(StartupDeathTest, ASecondLaunchHandsOverAndEndsBeforeAnyWindow) {
  auto never_launched = [](FakePlatform&) { std::abort(); };
  EXPECT_EXIT(app_lib::run_with(fake_seams(
                  never_launched, [](FakePlatform& f) { f.instance_role = platform::InstanceRole::Second; })),
              ::testing::ExitedWithCode(0), "^Morvel is already running; switched to it.\n$");
  EXPECT_EXIT(app_lib::run_with(fake_seams(never_launched,
                                           [](FakePlatform& f) {
                                             f.instance_role = platform::InstanceRole::Second;
                                             f.hand_over_status = err("Timeout was reached");
                                           })),
              ::testing::ExitedWithCode(shell::kNotStartedStatus),
              "^Morvel is already running, but it did not answer \\(Timeout was reached\\), so it was not "
              "started again.\n$");
}

// A launch whose data folder another process holds ends before any window,
// naming that process; once that process has ended, the next launch runs.
TEST_F(StartupDeathTest, ALaunchWhoseDataFolderIsHeldEndsWithNotStarted) {
  {
    // The other process: this test's own (the process of the death test, which
    // runs the test again, finds the folder held by it).
    auto other = util::FolderLock::take(data_ / "com.morvel.desktop");
    if (made_) {
      ASSERT_TRUE(other.ok() && std::holds_alternative<util::FolderLock>(*other));
    }
    EXPECT_EXIT(
        app_lib::run_with(fake_seams([](FakePlatform&) { std::abort(); })),
        ::testing::ExitedWithCode(shell::kNotStartedStatus),
        "^Morvel is already running \\(process [0-9]+\\), so it was not started again: only one Morvel "
        "at a time can use its data in .*com.morvel.desktop. Close the running one first.\n$");
  }
  EXPECT_EXIT(app_lib::run_with(fake_seams(close_main_window)), ::testing::ExitedWithCode(0), "^$");
}
