#pragma once
// End-to-end test support: the real program (GTK, WebKitGTK) as a child
// process under the test's X display, a small HTTP server on 127.0.0.1 for
// remote pages, and the reports that test pages send back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "process.hpp"
#include "util/json.hpp"

namespace morvel::e2e {

using namespace std::chrono_literals;

// python3's http.server on 127.0.0.1 and a free port, serving the test pages
// and, beside them, the generated command catalogue.
class HttpServer {
 public:
  HttpServer();
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string url(const std::string& path) const;
  // The same server under the host name "localhost": another origin than url()'s.
  [[nodiscard]] std::string other_origin_url(const std::string& path) const;
  // Waits until the server's request log holds `count` lines naming `path`
  // ("/file.bin"); whether it did in time.
  bool served(const std::string& path, int count, std::chrono::milliseconds timeout = 10s);

 private:
  std::unique_ptr<Child> child_;
  int port_ = 0;
};
// One server for the whole test binary.
HttpServer& http_server();

// A run of the test host on one page.
class HostRun {
 public:
  // `page`: a path inside the test pages ("bridge.html"), or a URL. The
  // program gets `data_dir` (default: a fresh folder) as its XDG_DATA_HOME,
  // and no session bus.
  explicit HostRun(const std::string& page, std::filesystem::path data_dir = {});
  // As above, with more environment entries for the program (HOME, a session
  // bus's DBUS_SESSION_BUS_ADDRESS, ...).
  HostRun(const std::string& page, std::filesystem::path data_dir,
          const std::map<std::string, std::string>& env);

  // Reads reports until one named `name` arrives; its value.
  std::optional<json::value> report(const std::string& name, std::chrono::milliseconds timeout = 30s);
  // The same, but a report that does not come is not a failure.
  std::optional<json::value> maybe_report(const std::string& name, std::chrono::milliseconds timeout);
  // The next report as next_report reads it, but one that does not come is not
  // a failure (to show that none came).
  std::optional<json::value> maybe_next_report(const std::string& name, std::chrono::milliseconds timeout);
  // The next report named `name` that no call of next_report has returned yet,
  // in the order the page sent them (reports read by `report` count too).
  std::optional<json::value> next_report(const std::string& name, std::chrono::milliseconds timeout = 30s);
  // Every report read so far, by name (the last value of each).
  const std::map<std::string, json::value>& reports() const { return reports_; }
  // The main window's X id (visible), waiting for it to appear.
  std::string window(std::chrono::milliseconds timeout = 20s);
  // Sends keys to the main window ("ctrl+w").
  void key(const std::string& keys);
  // Exit status of the program, or nothing if it did not end in time.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 20s);
  Child& child() { return *child_; }
  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }

 private:
  std::filesystem::path data_dir_;
  std::unique_ptr<Child> child_;
  std::map<std::string, json::value> reports_;
  std::map<std::string, std::deque<json::value>> unread_;
  std::string window_;
  // Reads one REPORT line and files it; false when none came in time.
  bool read_report(std::chrono::steady_clock::time_point deadline, std::string* name = nullptr);
};

// A window manager for the tests that need one (full screen, minimize,
// maximize, the close the window manager sends, the work area). Uses one that
// already runs on the display, or starts openbox.
class WindowManager {
 public:
  WindowManager();
  [[nodiscard]] bool ready() const { return ready_; }
  // Why it is not ready.
  [[nodiscard]] std::string err() const;

 private:
  std::unique_ptr<Child> child_;
  bool ready_ = false;
};

// A field of /proc/<pid>/status in kB ("VmRSS"), or -1.
long status_kb(pid_t pid, const std::string& field);

// The resident size of a process, sampled every 10 ms on a thread of its own
// from construction until stop(): the growth over the first sample at its
// highest, the way the process's memory is judged "at any moment".
class RssSampler {
 public:
  explicit RssSampler(pid_t pid);
  ~RssSampler();
  RssSampler(const RssSampler&) = delete;
  RssSampler& operator=(const RssSampler&) = delete;
  void stop();
  [[nodiscard]] long first_kb() const { return first_kb_; }
  [[nodiscard]] long peak_kb() const { return peak_kb_.load(); }
  [[nodiscard]] long last_kb() const { return last_kb_.load(); }
  [[nodiscard]] long peak_growth_kb() const { return peak_kb() - first_kb_; }

 private:
  pid_t pid_;
  long first_kb_ = 0;
  std::atomic<long> peak_kb_{0};
  std::atomic<long> last_kb_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The resident size of a process once a burst is over, as a user sees it
// (nothing asks its allocator to give anything back): sampled every 100 ms
// until it is at most `bound_kb` or `timeout` has passed; the least sample.
// A bound reached, not a time: under load the engine may hold what it queued
// a while longer, and the wait only ends early.
long resident_after(pid_t pid, long bound_kb, std::chrono::milliseconds timeout = 30s);

// A port on 127.0.0.1 that nothing listens on (yet).
int free_port();
// A child server that has said it is ready (a stdout line starting "ready").
std::unique_ptr<Child> start_server(const std::vector<std::string>& argv);

// Polls `done` until it holds; a guard against a hang, not a timing check.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

// A fresh temporary folder.
std::filesystem::path temp_dir(const std::string& prefix);

}  // namespace morvel::e2e
