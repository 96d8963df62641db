#pragma once
// What every backend of the platform seam promises, written once
// (contract.cpp) and run against each backend through one factory: the fake
// platform with the unit tests (fake_backend.cpp), GTK under Xvfb with a
// window manager (gtk_backend.cpp). A new backend proves itself by adding a
// file like those two:
//
//   INSTANTIATE_TEST_SUITE_P(Cocoa, PlatformContract, testing::Values(factory<CocoaBackend>("Cocoa")),
//                            backend_name);
//
// The suite drives the platform as the core does, from its own delegate: it
// runs the loop, opens windows and web views once launched, posts tasks and
// applies changes, and reads their effect back through the platform's own
// queries (title, content size, frame, window state, web view bounds, pointer).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shell/platform/platform.hpp"

namespace morvel::contract {

namespace pt = morvel::platform;

// One backend as the suite drives it.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual pt::Platform& platform() = 0;
  // Runs `task` on the main thread once the toolkit has had a moment to act on
  // what was asked (a layout, the window manager's answer): the suite polls
  // with it until an effect shows. A backend that acts at once may run it on
  // the next turn.
  virtual void later(std::function<void()> task) = 0;

  // Menus, read back from the toolkit. What the installed bar's submenu at
  // `index` shows: each entry's label in order, a nested submenu's entries in
  // brackets after its label ("Sub[A,B]"), "-" for the line between two runs
  // of entries (a separator as the user sees it: none at either end, one for
  // several in a row).
  virtual std::vector<std::string> shown_menu(std::size_t index) = 0;
  // How many menu entries the backend has made natively so far (a rebuilt
  // menu makes all of its entries again).
  virtual std::size_t menu_entries_made() = 0;
};

struct BackendFactory {
  std::string name;
  // Called on the thread that runs the loop, once per test.
  std::function<std::unique_ptr<Backend>()> make;
};

// The factory of a backend type that is made with no arguments.
template <class B>
BackendFactory factory(std::string name) {
  return {std::move(name), [] { return std::make_unique<B>(); }};
}

inline std::string backend_name(const testing::TestParamInfo<BackendFactory>& info) {
  return info.param.name;
}
inline void PrintTo(const BackendFactory& factory, std::ostream* out) { *out << factory.name; }

// Records what the platform reports; every close request is allowed.
class Recorder : public pt::PlatformDelegate {
 public:
  std::function<void()> on_launched;
  std::function<void(pt::WindowId)> on_destroyed;
  // The address of every commit, in order.
  std::vector<std::string> commits;
  std::vector<pt::WindowId> destroyed;

  void launched() override {
    if (on_launched) on_launched();
  }
  void will_terminate() override {}
  bool reopen(bool has_visible_windows) override { return has_visible_windows; }
  bool window_close_requested(pt::WindowId) override { return true; }
  void window_destroyed(pt::WindowId id) override {
    destroyed.push_back(id);
    if (on_destroyed) on_destroyed(id);
  }
  void window_focus_changed(pt::WindowId, bool) override {}
  void window_moved(pt::WindowId, pt::PhysicalPosition) override {}
  void window_resized(pt::WindowId, pt::LogicalSize) override {}
  void window_theme_changed(pt::WindowId, pt::Theme) override {}
  void window_scale_changed(pt::WindowId, double, pt::LogicalSize) override {}
  void menu_item_activated(std::uint64_t) override {}
  void scheme_request(pt::WebviewId, pt::SchemeRequest, pt::SchemeResponderPtr responder) override {
    responder->respond(pt::SchemeResponse{.status = 404});
  }
  void script_message(pt::WebviewId, const pt::PostingDocument&, std::string_view) override {}
  void page_load(pt::WebviewId, pt::LoadEvent event, const std::string& url) override {
    if (event == pt::LoadEvent::Committed) commits.push_back(url);
  }
  void side_button(pt::WebviewId, const pt::SideButtonEvent&) override {}
  void file_drag(pt::WebviewId, const pt::DragEvent&) override {}
  void urls_opened(std::vector<std::string>) override {}
  void content_process_ended(pt::WebviewId, pt::ContentEnd) override {}
  bool load_failed(pt::WebviewId, const pt::LoadFailure&) override { return false; }
  void network_available() override {}
  // Camera, microphone, files and credentials are refused; navigations go
  // where `navigation_allowed` lets them (everywhere when unset), each one
  // recorded with its page load events.
  bool media_capture_requested(pt::WebviewId, const pt::RequestingDocument&) override { return false; }
  bool file_chooser_requested(pt::WebviewId, const pt::RequestingDocument&) override { return false; }
  bool credentials_requested(pt::WebviewId, const pt::CredentialChallenge&) override { return false; }
  bool navigation_requested(pt::WebviewId, const pt::Navigation& navigation) override {
    navigations.push_back(navigation);
    return !navigation_allowed || navigation_allowed(navigation);
  }
  std::function<bool(const pt::Navigation&)> navigation_allowed;
  std::vector<pt::Navigation> navigations;
};

class PlatformContract : public testing::TestWithParam<BackendFactory> {
 protected:
  void SetUp() override;
  void TearDown() override;

  pt::Platform& p() { return backend_->platform(); }
  Backend& backend() { return *backend_; }

  // Runs the loop until `finish`, calling `on_launch` from `launched`. False,
  // and a failure, when the scenario did not finish within the guard time.
  bool run(std::function<void()> on_launch);
  void finish() { p().stop(); }

  // Calls `then(true)` on the main thread once `holds()` has held on a few
  // polls in a row, or `then(false)` when it has not after about ten seconds.
  void eventually(std::function<bool()> holds, std::function<void(bool)> then);

  // A window of that content size, and a web view filling it.
  pt::WindowId open_window(const std::string& title, pt::LogicalSize size = {480, 360});
  pt::WebviewId open_webview(pt::WindowId window);

  // One change and how its effect reads back; run in order, each after the
  // previous one's effect has shown (a failure names `what`).
  struct Check {
    std::string what;
    std::function<void()> act;
    std::function<bool()> holds;
    std::function<std::string()> seen = {};  // what was read instead, for a failure
  };
  // A window as the backend's queries report it, for failure messages.
  std::string describe(pt::WindowId window);
  // Runs the checks on the main thread, then `done`.
  void run_checks(std::vector<Check> checks, std::function<void()> done);

  Recorder recorder_;

 private:
  void run_check(std::shared_ptr<std::vector<Check>> checks, std::size_t at, std::function<void()> done);

  std::unique_ptr<Backend> backend_;
  bool timed_out_ = false;
};

}  // namespace morvel::contract
