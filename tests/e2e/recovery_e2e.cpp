// A page that cannot be shown recovers by itself, in the real program with
// faults the test inflicts: the web content process killed (once while a
// local page has calls in flight, four times within a minute), the service's
// port closed at start and opened later, and a certificate the engine does not
// trust. Screenshots of the shell's own pages are saved (their paths are
// printed) to be looked at.
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <thread>

#include "e2e.hpp"
#include "screen.hpp"
#include "shell/page_recovery.hpp"

using namespace morvel;
using namespace morvel::e2e;

namespace {

// The offline and crash pages' button, and the not-secure page's heading (light appearance).
constexpr int kButton[3] = {0x0a, 0x64, 0xd8};
constexpr int kWarning[3] = {0xc5, 0x22, 0x1f};

// Every process below `root` whose name is `name`.
std::vector<pid_t> descendants_named(pid_t root, const std::string& name) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> command;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      command[pid] = line.substr(open + 1, close - open - 1);
      parent[pid] = std::atoi(line.c_str() + close + 4);  // ") S <ppid>"
    }
    closedir(proc);
  }
  std::vector<pid_t> found;
  for (const auto& [pid, cmd] : command) {
    if (cmd != name.substr(0, 15)) continue;  // the kernel keeps 15 characters of a name
    for (pid_t p = parent[pid]; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == root) {
        found.push_back(pid);
        break;
      }
  }
  return found;
}

// Kills the web content process of the program's window; how many were killed.
int kill_content_process(HostRun& run) {
  std::vector<pid_t> found;
  eventually([&] {
    found = descendants_named(run.child().pid(), "WebKitWebProcess");
    return !found.empty();
  });
  for (pid_t pid : found) ::kill(pid, SIGKILL);
  return static_cast<int>(found.size());
}

// The window's area on the screen.
Geometry window_area(HostRun& run) { return geometry(run.window()); }

// Waits for the colour to show in the window; its place.
Geometry wait_for_colour(HostRun& run, const int (&rgb)[3], std::chrono::milliseconds timeout = 20s) {
  Geometry found;
  eventually(
      [&] {
        found = find_colour(window_area(run), rgb[0], rgb[1], rgb[2], 12);
        return found.width > 20;
      },
      timeout);
  return found;
}

void expect_title_and_menu_bar(HostRun& run) {
  EXPECT_NE(capture("xprop -id " + run.window() + " WM_NAME 2>/dev/null").find("\"Morvel\""),
            std::string::npos);
  const Geometry w = window_area(run);
  const auto entries = dark_runs(shot({w.x, w.y, 300, 20}), true, 2, 8);
  EXPECT_EQ(entries.size(), 2u) << "the Edit and Window menus";
}

// Long enough for every wait of the retry schedule, and a margin: a guard
// against a hang, not a timing check.
std::chrono::milliseconds whole_schedule() {
  std::chrono::seconds all{10};
  for (auto wait : shell::kRetryWaits) all += wait;
  return all;
}

// Accepts connections, reads what comes (the request, or the start of a TLS
// handshake) and closes each without an answer (`close`), or resets it
// (`reset`); one line "connection" for each.
constexpr const char* kOutageServer =
    "import socket, struct, sys\n"
    "mode, port = sys.argv[1], int(sys.argv[2])\n"
    "s = socket.socket()\n"
    "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
    "s.bind(('127.0.0.1', port))\n"
    "s.listen(16)\n"
    "print('ready', flush=True)\n"
    "while True:\n"
    "    c, _ = s.accept()\n"
    "    c.settimeout(2)\n"
    "    try:\n"
    "        c.recv(65536)\n"
    "    except OSError:\n"
    "        pass\n"
    "    print('connection', flush=True)\n"
    "    if mode == 'reset':\n"
    "        c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\n"
    "    c.close()\n";

// Connections the outage server reports within `time`, those it reported
// before included.
int connections_within(Child& server, std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  int n = 0;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return n;
    auto line = server.line(left);
    if (!line) return n;
    if (*line == "connection") ++n;
  }
}

constexpr const char* kServer =
    "import functools, http.server, ssl, sys\n"
    "directory, port = sys.argv[1], int(sys.argv[2])\n"
    "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=directory)\n"
    "server = http.server.HTTPServer(('127.0.0.1', port), handler)\n"
    "if len(sys.argv) > 3:\n"
    "    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
    "    context.load_cert_chain(sys.argv[3], sys.argv[4])\n"
    "    server.socket = context.wrap_socket(server.socket, server_side=True)\n"
    "print('ready', flush=True)\n"
    "server.serve_forever()\n";

}  // namespace

TEST(Recovery, AKilledContentProcessComesBackAndItsCallsLeaveNothingBehind) {
  HostRun run("crash.html");
  auto first = run.next_report("loaded");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->at("loads"), json::value(1));
  auto flight = run.report("in-flight");
  ASSERT_TRUE(flight);
  EXPECT_EQ(flight->at("records"), json::parse(R"({"inFlight":8,"listeners":1,"parked":0})"));

  ASSERT_GE(kill_content_process(run), 1);
  auto second = run.next_report("loaded", 30s);
  ASSERT_TRUE(second) << "the page came back";
  EXPECT_EQ(second->at("loads"), json::value(2));
  EXPECT_EQ(second->at("stored"), json::value("2")) << "local storage kept";
  EXPECT_EQ(second->at("version"), json::parse(R"({"ok":"0.1.0"})")) << "a new call answers";
  // The old page's calls may still be running; what it kept is gone.
  EXPECT_EQ(second->at("records").at("listeners"), json::value(0)) << "nothing kept for the dead page";
  EXPECT_EQ(second->at("records").at("parked"), json::value(0)) << "nothing kept for the dead page";
  auto settled = run.report("settled");
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->at("strayAnswers"), json::value(0)) << "no answer of the old calls reached the new page";
  EXPECT_EQ(settled->at("records"), json::parse(R"({"inFlight":0,"listeners":0,"parked":0})"))
      << "the old calls gave their share back";
  EXPECT_EQ(settled->at("version"), json::parse(R"({"ok":"0.1.0"})"));
  expect_title_and_menu_bar(run);
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// The service's pages are remote: their cookies, like their storage, outlive
// an ended content process (the reload keeps the web view's data store).
TEST(Recovery, AKilledContentProcessKeepsTheServicesCookies) {
  HostRun run(http_server().url("crash_remote.html"));
  auto first = run.next_report("loaded");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->at("loads"), json::value(1));
  ASSERT_GE(kill_content_process(run), 1);
  auto second = run.next_report("loaded", 30s);
  ASSERT_TRUE(second) << "the page came back";
  EXPECT_EQ(second->at("loads"), json::value(2));
  EXPECT_NE(second->at("cookie").as_string().find("kept=yes"), std::string::npos) << "the cookie kept";
  run.key("ctrl+w");
  expect_exit_zero(run);
}

TEST(Recovery, OneEndMoreThanTheBudgetWithinItsWindowShowsTheCrashPageWhoseReloadWorks) {
  HostRun run("crash.html");
  ASSERT_TRUE(run.next_report("loaded"));
  const int budget = static_cast<int>(shell::kReloadsPerWindow);
  for (int end = 1; end <= budget; ++end) {
    ASSERT_GE(kill_content_process(run), 1);
    auto loaded = run.next_report("loaded", 30s);
    ASSERT_TRUE(loaded) << "reloaded after end " << end;
    EXPECT_EQ(loaded->at("loads"), json::value(end + 1));
  }
  ASSERT_GE(kill_content_process(run), 1);
  const Geometry button = wait_for_colour(run, kButton);
  std::cout << "crash page: " << save_screen("morvel-crash-page") << std::endl;
  ASSERT_GT(button.width, 20) << "the crash page with its Reload button";
  EXPECT_FALSE(run.maybe_next_report("loaded", 1s)) << "no reload past the budget";
  expect_title_and_menu_bar(run);

  click(button.x + button.width / 2, button.y + button.height / 2);
  auto reloaded = run.next_report("loaded", 30s);
  ASSERT_TRUE(reloaded) << "Reload brought the page back";
  EXPECT_EQ(reloaded->at("loads"), json::value(budget + 2));
  run.key("ctrl+w");
  expect_exit_zero(run);
}

TEST(Recovery, AnOfflineStartRecoversByItselfAndLeavesNoHistory) {
  const int port = free_port();
  const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/recovery_service.html";
  HostRun run(page);
  const Geometry button = wait_for_colour(run, kButton);
  std::cout << "offline page: " << save_screen("morvel-offline-page") << std::endl;
  ASSERT_GT(button.width, 20) << "the offline page with its Try Again button";
  EXPECT_FALSE(run.maybe_report("service", 2s));

  auto server = start_server({"python3", "-u", "-c", kServer, MORVEL_E2E_PAGES_DIR, std::to_string(port)});
  // The next attempt of the schedule finds the port open.
  auto service = run.report("service", whole_schedule());
  ASSERT_TRUE(service) << "the service's page appeared by itself";
  EXPECT_EQ(service->at("historyLength"), json::value(1)) << "the offline page left no entry";
  EXPECT_EQ(service->at("href"), json::value(page));
  auto stayed = run.report("stayed");
  ASSERT_TRUE(stayed) << "going back left the page where it was";
  EXPECT_EQ(stayed->at("href"), json::value(page));
  EXPECT_EQ(find_colour(window_area(run), kButton[0], kButton[1], kButton[2], 12).width, 0)
      << "no offline page any more, although a frame and an image of the page failed to load";
  run.key("ctrl+w");
  expect_exit_zero(run);
}

TEST(Recovery, ACertificateFailureShowsTheNotSecurePage) {
  const auto dir = temp_dir("morvel-tls");
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  ASSERT_EQ(run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                " -out " + cert + " >/dev/null 2>&1"),
            0);
  const int port = free_port();
  auto server =
      start_server({"python3", "-u", "-c", kServer, MORVEL_E2E_PAGES_DIR, std::to_string(port), cert, key});
  HostRun run("https://127.0.0.1:" + std::to_string(port) + "/recovery_service.html");
  const Geometry warning = wait_for_colour(run, kWarning);
  std::cout << "not-secure page: " << save_screen("morvel-not-secure-page") << std::endl;
  ASSERT_GT(warning.width, 20) << "the not-secure page";
  EXPECT_FALSE(run.maybe_report("service", 3s)) << "nothing proceeds past it";
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// An HTTP error status is the server's own page, shown as it is.
TEST(Recovery, AnHttpErrorStatusShowsTheServersPage) {
  HostRun run(http_server().url("no-such-page.html"));
  ASSERT_TRUE(http_server().served("/no-such-page.html", 1));
  run.window();
  std::this_thread::sleep_for(3s);
  const Geometry w = window_area(run);
  EXPECT_EQ(find_colour(w, kButton[0], kButton[1], kButton[2], 12).width, 0) << "no offline page";
  EXPECT_EQ(find_colour(w, kWarning[0], kWarning[1], kWarning[2], 12).width, 0) << "no not-secure page";
  const Gray page = shot({w.x, w.y + 40, w.width, 200});
  EXPECT_FALSE(dark_runs(page, false, 4, 3).empty()) << "the server's text is shown";
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// Outages that the shell waits out, as a restarting service shows them: a
// server that accepts and closes without an answer (what a proxy in front of
// a restarting server does), one that resets, and an https address whose
// server closes before the secure connection is set up. Each shows the
// offline page (never the not-secure page) and is tried again by itself.
TEST(Recovery, EveryKindOfOutageShowsTheOfflinePageAndIsTriedAgain) {
  struct Case {
    const char* what;
    const char* mode;
    const char* scheme;
  };
  for (const Case& c : {Case{"closed without an answer", "close", "http"}, Case{"reset", "reset", "http"},
                        Case{"closed before the TLS handshake", "close", "https"}}) {
    SCOPED_TRACE(c.what);
    const int port = free_port();
    auto server = start_server({"python3", "-u", "-c", kOutageServer, c.mode, std::to_string(port)});
    HostRun run(std::string(c.scheme) + "://127.0.0.1:" + std::to_string(port) + "/recovery_service.html");
    const Geometry button = wait_for_colour(run, kButton);
    ASSERT_GT(button.width, 20) << "the offline page with its Try Again button";
    EXPECT_EQ(find_colour(window_area(run), kWarning[0], kWarning[1], kWarning[2], 12).width, 0)
        << "not the not-secure page";
    if (std::string_view(c.scheme) == "https")
      std::cout << "offline page: " << save_screen("morvel-https-outage") << std::endl;
    (void)connections_within(*server, 500ms);  // those before the page showed
    // The schedule's first two attempts, with room for the engine's pace.
    const auto two_waits = shell::kRetryWaits[0] + shell::kRetryWaits[1] + 3s;
    EXPECT_GE(connections_within(*server, two_waits), 2) << "tried again by itself";
    run.key("ctrl+w");
    expect_exit_zero(run);
  }
}

// A service that closed without answering comes back: its page appears by itself.
TEST(Recovery, AServiceThatClosedWithoutAnswerAppearsOnceItAnswers) {
  const int port = free_port();
  const std::string page = "http://127.0.0.1:" + std::to_string(port) + "/recovery_service.html";
  auto outage = start_server({"python3", "-u", "-c", kOutageServer, "close", std::to_string(port)});
  HostRun run(page);
  ASSERT_GT(wait_for_colour(run, kButton).width, 20) << "the offline page";
  EXPECT_GE(connections_within(*outage, shell::kRetryWaits[0] + 3s), 1) << "tried again by itself";
  outage.reset();  // the service restarts
  auto server = start_server({"python3", "-u", "-c", kServer, MORVEL_E2E_PAGES_DIR, std::to_string(port)});
  auto service = run.report("service", whole_schedule());
  ASSERT_TRUE(service) << "the service's page appeared by itself";
  EXPECT_EQ(service->at("href"), json::value(page));
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// A name that cannot be found is an outage like the others.
TEST(Recovery, AnUnknownNameShowsTheOfflinePage) {
  HostRun run("http://morvel-e2e.invalid/recovery_service.html");
  ASSERT_GT(wait_for_colour(run, kButton).width, 20) << "the offline page";
  EXPECT_EQ(find_colour(window_area(run), kWarning[0], kWarning[1], kWarning[2], 12).width, 0);
  run.key("ctrl+w");
  expect_exit_zero(run);
}

// Another site than the service (one the window was sent to) that cannot be
// reached gets an offline page of its own that the shell does not retry: only
// the user's Try Again does.
TEST(Recovery, AnotherSitesOutageIsTriedAgainOnlyWhenTheUserAsks) {
  const int port = free_port();
  auto server = start_server({"python3", "-u", "-c", kOutageServer, "close", std::to_string(port)});
  HostRun run("http://127.0.0.1:" + std::to_string(port) + "/recovery_service.html", {},
              {{"MORVEL_E2E_SERVICE", "https://app.morvel.com"}});
  const Geometry button = wait_for_colour(run, kButton);
  ASSERT_GT(button.width, 20) << "an offline page with its Try Again button";
  std::cout << "another site's offline page: " << save_screen("morvel-site-unreachable") << std::endl;
  (void)connections_within(*server, 500ms);  // those before the page showed
  const auto three_waits = shell::kRetryWaits[0] + shell::kRetryWaits[1] + shell::kRetryWaits[2] + 1s;
  EXPECT_EQ(connections_within(*server, three_waits), 0) << "not tried again by itself";
  click(button.x + button.width / 2, button.y + button.height / 2);
  EXPECT_GE(connections_within(*server, 10s), 1) << "Try Again tried again";
  EXPECT_GT(wait_for_colour(run, kButton).width, 20) << "and the page stays";
  run.key("ctrl+w");
  expect_exit_zero(run);
}
