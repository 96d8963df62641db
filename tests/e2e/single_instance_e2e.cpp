// One process per user, with the real program. A second launch hands over to
// the first through the session bus: the first's window comes to the front
// and the second ends with status 0, without opening its data folder. Without
// a bus the second finds the data folder locked and ends with a message and
// kNotStartedStatus. The first runs on either way, its page untouched; a
// first process that crashed blocks no later launch.
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <sstream>

#include "e2e.hpp"
#include "shell/single_instance.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

// A session bus of the test's own: a dbus-daemon that starts no services.
class SessionBus {
 public:
  SessionBus() : folder_(temp_dir("morvel-bus")) {
    std::ofstream(folder_ / "session.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir="
        << folder_.string()
        << "</listen>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    child_ = std::make_unique<Child>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address",
                                 "--config-file=" + (folder_ / "session.conf").string()});
    if (auto line = child_->line(10s)) address_ = *line;
  }
  ~SessionBus() {
    child_.reset();
    std::filesystem::remove_all(folder_);
  }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  [[nodiscard]] const std::string& address() const { return address_; }
  std::string err() { return child_->err(); }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Child> child_;
  std::string address_;
};

// The visible windows titled "Morvel" (GTK names no process on its windows).
std::set<std::string> morvel_windows() {
  std::set<std::string> found;
  std::istringstream out(capture("xdotool search --onlyvisible --name '^Morvel$' 2>/dev/null"));
  for (std::string line; std::getline(out, line);)
    if (!line.empty()) found.insert(line);
  return found;
}

std::string active_window() {
  std::string out = capture("xdotool getactivewindow 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

void expect_exit(HostRun& run, int expected) {
  auto status = run.wait_exit(30s);
  ASSERT_TRUE(status) << "the program did not end; stderr:\n" << run.child().err();
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), expected) << run.child().err();
}

// The page the first process shows is the one it loaded: nothing loaded it again.
void expect_page_untouched(HostRun& run) {
  ASSERT_TRUE(run.next_report("ready"));
  EXPECT_FALSE(run.maybe_next_report("ready", 1s)) << "the first process's page was loaded again";
}

const std::string kPage = "instance.html";

}  // namespace

// Without a session bus, the data folder's lock keeps the second launch out:
// it ends at once with a message naming the first process and the folder,
// and shows nothing; the first runs on and closes as usual.
TEST(OneProcessPerUser, WithoutASessionBusASecondLaunchFindsTheDataFolderLockedAndEnds) {
  HostRun first(kPage);
  ASSERT_TRUE(first.report("ready"));
  HostRun second(kPage, first.data_dir());
  expect_exit(second, shell::kNotStartedStatus);
  const std::string expected =
      "Morvel is already running (process " + std::to_string(first.child().pid()) +
      "), so it was not started again: only one Morvel at a time can use its data in " +
      (first.data_dir() / "com.morvel.desktop").string() + ". Close the running one first.\n";
  EXPECT_NE(second.child().err().find(expected), std::string::npos) << second.child().err();
  EXPECT_FALSE(second.maybe_report("ready", 1s)) << "the second launch showed its page";

  EXPECT_TRUE(first.child().running());
  expect_page_untouched(first);
  first.key("ctrl+w");
  expect_exit(first, 0);
}

// A first process that was killed leaves its lock file behind; the next launch
// with the same data folder runs all the same.
TEST(OneProcessPerUser, AFirstProcessThatCrashedBlocksNoLaterLaunch) {
  HostRun first(kPage);
  ASSERT_TRUE(first.report("ready"));
  first.child().signal(SIGKILL);
  ASSERT_TRUE(first.wait_exit(10s));
  EXPECT_TRUE(std::filesystem::exists(first.data_dir() / "com.morvel.desktop" / "instance.lock"));

  HostRun next(kPage, first.data_dir());
  ASSERT_TRUE(next.report("ready")) << "a later launch did not start";
  next.key("ctrl+w");
  expect_exit(next, 0);
}

// On a session bus a second launch hands over: the first's window comes to
// the front (from behind another program's window), the second ends with
// status 0. One process per user, not per folder: a launch with a data
// folder of its own hands over too, and never opens that folder. A minimized
// window stays minimized.
TEST(OneProcessPerUser, OnASessionBusASecondLaunchBringsTheFirstToTheFrontAndEnds) {
  ASSERT_EQ(run("command -v dbus-daemon >/dev/null"), 0)
      << "dbus-daemon is needed (scripts/install-deps installs it)";
  WindowManager window_manager;
  ASSERT_TRUE(window_manager.ready()) << "no window manager: " << window_manager.err();
  SessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "the session bus did not start: " << bus.err();
  const std::map<std::string, std::string> on_bus{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};

  HostRun first(kPage, {}, on_bus);
  ASSERT_TRUE(first.report("ready"));
  const std::string first_window = first.window();
  ASSERT_EQ(morvel_windows(), std::set<std::string>{first_window});
  HostRun other(kPage);  // another program in front: no bus, a data folder of its own
  ASSERT_TRUE(other.report("ready"));
  std::string other_window;
  ASSERT_TRUE(eventually([&] {
    auto shown = morvel_windows();
    shown.erase(first_window);
    if (shown.size() == 1) other_window = *shown.begin();
    return !other_window.empty();
  }));
  run("xdotool windowactivate --sync " + other_window + " >/dev/null 2>&1");
  ASSERT_TRUE(eventually([&] { return active_window() == other_window; })) << active_window();

  HostRun second(kPage, first.data_dir(), on_bus);
  expect_exit(second, 0);
  EXPECT_NE(second.child().err().find("Morvel is already running; switched to it.\n"), std::string::npos)
      << second.child().err();
  EXPECT_TRUE(eventually([&] { return active_window() == first_window; }))
      << "the first's window is not in front: " << active_window() << " (first " << first_window << ", other "
      << other_window << ")";
  EXPECT_TRUE(first.child().running());

  HostRun elsewhere(kPage, {}, on_bus);
  expect_exit(elsewhere, 0);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.data_dir() / "com.morvel.desktop"))
      << "a launch that handed over opened its data folder";

  // A minimized window is left as it is, as a Dock click leaves it on macOS.
  auto minimized = [&] {
    return capture("xprop -id " + first_window + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") !=
           std::string::npos;
  };
  run("xdotool windowminimize --sync " + first_window + " >/dev/null 2>&1");
  ASSERT_TRUE(eventually(minimized)) << "the window manager did not minimize the window";
  HostRun while_minimized(kPage, first.data_dir(), on_bus);
  expect_exit(while_minimized, 0);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(minimized()) << "a launch restored the minimized window";

  expect_page_untouched(first);
  first.key("ctrl+w");  // activates the window first
  expect_exit(first, 0);
  other.key("ctrl+w");  // its window is the only one left
  expect_exit(other, 0);
}
