/*
 * Starts the tested program, the page server and a window manager as child processes, and turns
 * what they print into values a test can check. For the program, `read_report` is the one place
 * that takes REPORT lines from its output; it files each value both as the latest of its name and
 * in a queue of values not yet handed out. `report` looks at the first store and `next_report` at
 * the second, and both read further lines only when theirs has nothing to give. Waits are bounded
 * by steady-clock deadlines, so a change of the system time does not disturb them.
 */
#include "e2e.hpp"

#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace morvel::e2e {

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and the kernel picks a free one at `bind`; `getsockname` then tells
  // which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::abort();
  // Closing gives the port up again. The number is therefore only a likely free port, and the
  // caller should bind it soon.
  close(fd);
  return ntohs(address.sin_port);
}

// Uses EXPECT because gtest's ASSERT macros cannot leave a function that returns a value. The
// child is returned even after a failure, so the test goes on with it.
std::unique_ptr<Child> start_server(const std::vector<std::string>& argv) {
  auto child = std::make_unique<Child>(argv);
  EXPECT_TRUE(child->line_starting("ready", 10s) || child->running()) << child->err();
  return child;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it runs at least once even with a zero timeout,
  // and once more after the last sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

WindowManager::WindowManager() {
  auto running = [] { return run("wmctrl -m >/dev/null 2>&1") == 0; };
  // `child_` stays empty in this case: a window manager that was already there is used but not
  // owned, and `err` has nothing to say about it.
  if ((ready_ = running())) return;  // one runs already
  // Xvfb resets itself when its last client leaves, and refuses connections
  // meanwhile: a window manager that could not connect is started again.
  for (int attempt = 0; attempt < 5 && !ready_; ++attempt) {
    // Each attempt waits until a window manager answers or openbox has exited, whichever is first.
    // The two checks after the wait tell these apart: an exited child leaves `ready_` false and
    // leads to the next attempt, without using up the 30 seconds.
    child_ = std::make_unique<Child>(std::vector<std::string>{"openbox"});
    ready_ =
        eventually([&] { return running() || !child_->running(); }, 30s) && child_->running() && running();
  }
}

std::string WindowManager::err() const {
  if (!child_) return {};
  // Collects stdout lines until none comes for 100 ms, then adds stderr.
  std::string out;
  while (auto l = child_->line(100ms)) out += *l + "\n";  // GLib writes its messages to stdout
  return out + child_->err();
}

std::filesystem::path temp_dir(const std::string& prefix) {
  // `mkdtemp` replaces the six X's in place, so it needs this writable string, which afterwards
  // holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

namespace {

// python3's file server over the test pages, where a file the build generated
// (the command catalogue) stands in for a page of the same path. It logs each
// request on stderr as http.server does.
constexpr const char* kPagesServer =
    "import functools, http.server, os, sys\n"
    "pages, generated = sys.argv[1], sys.argv[2]\n"
    "class Handler(http.server.SimpleHTTPRequestHandler):\n"
    "    def translate_path(self, path):\n"
    "        page = super().translate_path(path)\n"
    "        made = os.path.join(generated, os.path.relpath(page, pages))\n"
    "        return made if os.path.isfile(made) else page\n"
    "handler = functools.partial(Handler, directory=pages)\n"
    "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
    "print('Serving HTTP on 127.0.0.1 port %d' % server.server_address[1], flush=True)\n"
    "server.serve_forever()\n";

}  // namespace

HttpServer::HttpServer() {
  // The script binds port 0 and prints the port it got, so parallel test runs do not collide. The
  // -u option and the flush keep that line from waiting in a buffer.
  child_ = std::make_unique<Child>(std::vector<std::string>{"python3", "-u", "-c", kPagesServer,
                                                            MORVEL_E2E_PAGES_DIR, MORVEL_E2E_GENERATED_DIR});
  // "Serving HTTP on 127.0.0.1 port 41234"
  auto line = child_->line_starting("Serving HTTP", 10s);
  if (!line) throw std::runtime_error("the test HTTP server did not start: " + child_->err());
  auto at = line->find(" port ");
  // The 6 is the length of " port ", so for "... port 41234 " the number starts right after it,
  // and `stoi` stops at the first character that is no digit.
  port_ = std::stoi(line->substr(at + 6));
}

// `path` comes without a leading slash here ("frame.html"), unlike in `served`, which matches the
// path as it was requested ("/frame.html").
std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::string HttpServer::other_origin_url(const std::string& path) const {
  return "http://localhost:" + std::to_string(port_) + "/" + path;
}

// With field "VmRSS" a line "VmRSS:   5120 kB" is cut after 6 characters, and `stol` skips the
// blanks and stops before the unit, giving 5120. If the process is gone the file does not open, no
// line is read, and the result is -1.
long status_kb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

long resident_after(pid_t pid, long bound_kb, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  long least = status_kb(pid, "VmRSS");
  while (least > bound_kb && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
    const long now = status_kb(pid, "VmRSS");
    // A failed reading (-1) is ignored, as it would otherwise pass for the smallest size. With a
    // bound of 200000 and samples 250000, 230000, 240000 and 190000, the loop ends at the fourth
    // and 190000 is returned.
    if (now > 0 && now < least) least = now;
  }
  return least;
}

// The first sample is taken on the constructing thread, so it is settled before the burst to be
// measured can start. The thread starts last, when the values it updates are already set.
RssSampler::RssSampler(pid_t pid) : pid_(pid), first_kb_(status_kb(pid, "VmRSS")) {
  peak_kb_ = first_kb_;
  last_kb_ = first_kb_;
  thread_ = std::thread([this] {
    while (!stopping_.load()) {
      const long now = status_kb(pid_, "VmRSS");
      if (now > 0) {
        last_kb_ = now;
        // Reading and then storing needs no atomic exchange, because after construction this
        // thread is the only writer; other threads only read.
        if (now > peak_kb_.load()) peak_kb_ = now;
      }
      std::this_thread::sleep_for(10ms);
    }
  });
}

RssSampler::~RssSampler() { stop(); }

// May be called more than once, and the destructor calls it again: `joinable` is false after the
// first join. The join is needed because destroying a running `std::thread` ends the program.
// After it the peak and last values no longer change.
void RssSampler::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

// The needle holds the path between a space and " HTTP/", so "/file.bin" counts neither
// "/a/file.bin" nor "/file.bin?x". The whole log is counted anew in each round, so `count`
// includes requests from earlier tests that used the same server.
bool HttpServer::served(const std::string& path, int count, std::chrono::milliseconds timeout) {
  // http.server logs each request on stderr: `... "GET /file.bin HTTP/1.1" 200 -`.
  const std::string needle = " " + path + " HTTP/";
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const std::string log = child_->err();
    int seen = 0;
    for (auto at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++seen;
    if (seen >= count) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

HttpServer& http_server() {
  // Started by the first test that asks for it and ended at program exit. If the constructor
  // throws, the next call tries again.
  static HttpServer server;
  return server;
}

HostRun::HostRun(const std::string& page, std::filesystem::path data_dir)
    : HostRun(page, std::move(data_dir), {}) {}

HostRun::HostRun(const std::string& page, std::filesystem::path data_dir,
                 const std::map<std::string, std::string>& env)
    : data_dir_(data_dir.empty() ? temp_dir("morvel-e2e") : std::move(data_dir)) {
  // The data folder overwrites an entry of that name in `env`, while the bus address is set with
  // `emplace`, which keeps one given by the test.
  auto all = env;
  all["XDG_DATA_HOME"] = data_dir_.string();
  // No session bus unless the test gives one: on a bus the program would hand
  // itself over to a Morvel that already runs there (the user's own, say).
  all.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (data_dir_ / "no-session-bus").string());
  child_ = std::make_unique<Child>(std::vector<std::string>{MORVEL_E2E_HOST, page}, all);
}

std::optional<json::value> HostRun::report(const std::string& name, std::chrono::milliseconds timeout) {
  auto r = maybe_report(name, timeout);
  // Records a failure without stopping the test, so the caller must still check the result before
  // using it.
  if (!r) ADD_FAILURE() << "no report `" << name << "`; stderr:\n" << child_->err();
  return r;
}

std::optional<json::value> HostRun::maybe_report(const std::string& name, std::chrono::milliseconds timeout) {
  // A name seen before is answered at once with its latest value. To wait for a repeated report,
  // use `next_report`.
  if (auto it = reports_.find(name); it != reports_.end()) return it->second;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string key;
  while (read_report(deadline, &key)) {
    if (key == name) return reports_[key];
  }
  return std::nullopt;
}

std::optional<json::value> HostRun::next_report(const std::string& name, std::chrono::milliseconds timeout) {
  auto r = maybe_next_report(name, timeout);
  if (!r) ADD_FAILURE() << "no new report `" << name << "`; stderr:\n" << child_->err();
  return r;
}

std::optional<json::value> HostRun::maybe_next_report(const std::string& name,
                                                      std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The reference stays valid while `read_report` adds other names, since `std::map` does not move
  // its elements.
  auto& queue = unread_[name];
  while (queue.empty()) {
    if (!read_report(deadline)) return std::nullopt;
  }
  auto value = std::move(queue.front());
  queue.pop_front();
  return value;
}

bool HostRun::read_report(std::chrono::steady_clock::time_point deadline, std::string* name) {
  auto now = std::chrono::steady_clock::now();
  if (now >= deadline) return false;
  auto l =
      child_->line_starting("REPORT ", std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
  if (!l) return false;
  // The 7 is the length of "REPORT ". In "REPORT ready true" the next space is at 12, so the key
  // is the 5 characters "ready" and the JSON starts at 13.
  auto space = l->find(' ', 7);
  std::string key = l->substr(7, space - 7);
  auto value = json::parse(l->substr(space + 1));
  // Copied here first, because the next line moves the value away.
  reports_[key] = value;
  unread_[key].push_back(std::move(value));
  if (name) *name = key;
  return true;
}

std::string HostRun::window(std::chrono::milliseconds timeout) {
  // The id is looked up once and kept for the life of this run.
  if (!window_.empty()) return window_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto out =
        capture("xdotool search --onlyvisible --pid " + std::to_string(child_->pid()) + " 2>/dev/null");
    // The search by title is for the case where no visible window is found by process id.
    if (out.empty()) out = capture("xdotool search --onlyvisible --name '^Morvel$' 2>/dev/null");
    // One id per line; the first is taken.
    if (auto nl = out.find('\n'); nl != std::string::npos && nl > 0) {
      window_ = out.substr(0, nl);
      return window_;
    }
    std::this_thread::sleep_for(100ms);
  }
  ADD_FAILURE() << "the main window did not appear";
  return {};
}

void HostRun::key(const std::string& keys) {
  // Activating needs a window manager; where that fails, the X focus is set directly.
  auto w = window();
  run("xdotool windowactivate --sync " + w + " >/dev/null 2>&1 || xdotool windowfocus --sync " + w +
      " 2>/dev/null");
  // Real key presses (XTEST) to the focused window; a synthetic event sent to
  // the window is ignored by GTK for some keys, and one that closes the window
  // leaves its key releases without a target.
  run("xdotool key --clearmodifiers " + keys);
}

// The result is the raw wait status, to be read with WIFEXITED and WEXITSTATUS.
std::optional<int> HostRun::wait_exit(std::chrono::milliseconds timeout) { return child_->wait(timeout); }

}  // namespace morvel::e2e
