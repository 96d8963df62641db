#pragma once
// A small delegate that drives the GTK platform in one test process: it serves
// pages on our own scheme, answers the bridge scheme through a hook, records
// every callback and ends the loop when the scenario says so.
//
// GTK initialises once per process, so each scenario is its own process: every
// TEST of this suite runs on its own (ctest runs one gtest filter per entry).
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/platform/gtk/gtk_platform.hpp"
#include "util/json.hpp"

namespace morvel::test {

namespace pt = morvel::platform;

struct Message {
  pt::WebviewId webview{};
  pt::PostingDocument poster;  // what the backend reported about the posting document
  std::string frame_url;       // poster.frame_url
  std::string text;
};

// The invoke key the harness gives the platform. The extension forwards only
// texts that end with it, as `keyed_suffix()`; the harness takes the suffix
// off again, so a Message holds what the page meant to send.
inline constexpr std::string_view kTestInvokeKey = "gtk-backend-test-key";
std::string keyed_suffix();

// Script text that defines `keyed(t)` (t with the key's suffix) and `post(x)`:
// sends x (JSON-encoded unless a string), keyed.
extern const std::string kPostJs;

class Harness : public pt::PlatformDelegate {
 public:
  Harness();
  ~Harness() override;

  pt::Platform& p() { return *platform_; }

  // A page on our own scheme: "<host>/<path>" → "<scheme>://<host>/<path>".
  // "{own}" in the body is replaced by the scheme's name.
  void page(const std::string& host_path, std::string body, std::string type = "text/html");
  static std::string url(const std::string& host_path);

  // Hooks; every one is optional.
  std::function<void()> on_launch;
  std::function<void(const Message&)> on_message;
  std::function<void(pt::WebviewId, pt::LoadEvent, const std::string&)> on_load;
  std::function<void(pt::WebviewId, pt::SchemeRequest, pt::SchemeResponderPtr)> bridge;
  // The core's close decision; absent: every close request is refused.
  std::function<bool(pt::WindowId)> on_close_requested;
  std::function<void(pt::WindowId)> on_destroyed;
  std::function<void(const pt::SideButtonEvent&)> on_side;
  std::function<void(const std::string&)> on_menu;
  // Called after every entry added to `log`.
  std::function<void(const std::string&)> on_log;

  // A web view options for `address` with a fresh data folder of this process.
  pt::WebviewSpec view(const std::string& address) const;
  pt::WindowSpec window(const std::string& title, double w = 640, double h = 480) const;
  // Opens a window with one web view; fails the test on error.
  std::pair<pt::WindowId, pt::WebviewId> open(const pt::WindowSpec& w, const pt::WebviewSpec& v);

  // Runs `command` through the shell off the main thread, then `then(output)` on it.
  void shell(const std::string& command, std::function<void(std::string)> then = {});
  // Runs the loop; false when the guard time ran out first (a failure guard only).
  bool run(int guard_seconds = 60);
  void finish() { platform_->stop(); }

  // Everything reported, in order, as short texts ("close-requested", "destroyed", …).
  std::vector<std::string> log;
  std::vector<Message> messages;
  std::vector<std::string> menu_items;
  std::vector<pt::SideButtonEvent> side_events;
  std::vector<pt::DragEvent> drags;
  std::function<void(const pt::DragEvent&)> on_drag;
  std::vector<std::pair<pt::LoadEvent, std::string>> loads;
  std::vector<pt::LogicalSize> resizes;
  bool launched_called = false;
  bool timed_out = false;

  std::filesystem::path temp_dir() const { return temp_; }

  // PlatformDelegate
  void launched() override;
  void will_terminate() override;
  bool reopen(bool has_visible_windows) override { return has_visible_windows; }
  bool window_close_requested(pt::WindowId) override;
  void window_destroyed(pt::WindowId) override;
  void window_focus_changed(pt::WindowId, bool focused) override;
  void window_moved(pt::WindowId, pt::PhysicalPosition) override;
  void window_resized(pt::WindowId, pt::LogicalSize size) override;
  void window_theme_changed(pt::WindowId, pt::Theme theme) override;
  void window_scale_changed(pt::WindowId, double, pt::LogicalSize) override {}
  void menu_item_activated(std::uint64_t key) override;
  void scheme_request(pt::WebviewId, pt::SchemeRequest, pt::SchemeResponderPtr) override;
  void script_message(pt::WebviewId, const pt::PostingDocument& poster, std::string_view text) override;
  void page_load(pt::WebviewId, pt::LoadEvent, const std::string& url) override;
  void side_button(pt::WebviewId, const pt::SideButtonEvent&) override;
  void file_drag(pt::WebviewId, const pt::DragEvent& event) override;
  void urls_opened(std::vector<std::string>) override { log.emplace_back("urls-opened"); }
  void content_process_ended(pt::WebviewId, pt::ContentEnd reason) override;
  bool load_failed(pt::WebviewId, const pt::LoadFailure& failure) override;
  void network_available() override { log.emplace_back("network-available"); }
  // What a page asks for: refused, but navigations, which go anywhere.
  bool media_capture_requested(pt::WebviewId, const pt::RequestingDocument&) override { return false; }
  bool file_chooser_requested(pt::WebviewId, const pt::RequestingDocument&) override { return false; }
  bool credentials_requested(pt::WebviewId, const pt::CredentialChallenge&) override { return false; }
  bool navigation_requested(pt::WebviewId, const pt::Navigation&) override { return true; }
  // What load_failed answers (whether the core would show its own page).
  std::function<bool(const pt::LoadFailure&)> on_load_failed;
  std::vector<pt::LoadFailure> failures;

  std::function<void()> on_terminate;

 private:
  std::unique_ptr<pt::Platform> platform_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::filesystem::path temp_;
  std::mutex threads_mutex_;
  std::vector<std::thread> threads_;
};

// A python http.server on 127.0.0.1 serving `dir`, stopped with the object.
class HttpServer {
 public:
  explicit HttpServer(const std::filesystem::path& dir);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs `command` and returns its standard output.
std::string capture(const std::string& command);
// Runs this test binary again for one test, with extra environment; returns the wait status.
int run_child(const std::string& test_name, const std::vector<std::string>& env);
// True when this process was started as a child scenario by `run_child`.
const char* child_env(const char* name);

// The first line of `text`, without its end.
std::string first_line(const std::string& text);
// A fresh folder under the temporary directory.
std::filesystem::path make_temp_dir();
// Sends WM_DELETE_WINDOW to an X11 window, as a window manager's close button does.
void send_delete_request(unsigned long xid);

json::object parse_object(const std::string& text);

}  // namespace morvel::test
