#pragma once
// The shell with its bridge on the fake platform. The loop runs on a thread of
// its own; the test thread plays the page (scheme requests, posted messages)
// and waits for answers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app_lib/run.hpp"
#include "context/assets.hpp"
#include "shell/platform/fake/fake_platform.hpp"
#include "util/names.hpp"

namespace morvel::test {

// A responder that the test thread can wait on.
class WaitableResponse {
 public:
  void set(platform::SchemeResponse r) {
    std::lock_guard lock(mutex_);
    response_ = std::move(r);
    ++count_;
    cv_.notify_all();
  }
  std::optional<platform::SchemeResponse> wait(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [this] { return response_.has_value(); });
    return response_;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<platform::SchemeResponse> response_;
  int count_ = 0;
};

class Responder final : public platform::SchemeResponder {
 public:
  explicit Responder(std::shared_ptr<WaitableResponse> slot) : slot_(std::move(slot)) {}
  void respond(platform::SchemeResponse r) override { slot_->set(std::move(r)); }
  // A network error: recorded as status 0, as a page would see it.
  void fail() override { slot_->set(platform::SchemeResponse{.status = 0}); }

 private:
  std::shared_ptr<WaitableResponse> slot_;
};

struct BridgeHarness {
  platform::FakePlatform* fake = nullptr;
  // The bridge outlives the app, whose commands and hooks use it.
  std::shared_ptr<app_lib::BridgeParts> parts = std::make_shared<app_lib::BridgeParts>();
  std::unique_ptr<shell::App> app;
  std::thread loop;
  std::promise<void> launched;

  explicit BridgeHarness(std::function<void(app_lib::BridgeParts&)> extra = {},
                         std::function<void(context::AppContext&)> adjust = {}) {
    auto platform = std::make_unique<platform::FakePlatform>();
    fake = platform.get();
    auto builder = shell::Builder::create();
    builder->setup(app_lib::setup);
    for (auto& p : app_lib::bridge_plugins(parts, std::move(extra))) builder->plugin(std::move(p));
    auto context = context::build_context(context::assets_from_map({}));
    if (adjust) adjust(context);
    auto built = std::move(*builder).build(std::move(context), std::move(platform));
    app = std::move(built).value();
    fake->on_launched = [this](platform::FakePlatform& f) {
      f.page_commits(main_webview());
      launched.set_value();
    };
    loop = std::thread([this] { (void)app->run(); });
    launched.get_future().wait();
  }

  ~BridgeHarness() {
    // The loop may have ended already (a test that ends the application).
    (void)fake->post([this] { fake->stop(); });
    if (loop.joinable()) loop.join();
  }

  // Runs `f` on the loop thread and waits for it.
  template <class F>
  auto on_loop(F f) -> decltype(f()) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto result = task.get_future();
    if (!fake->post([&task] { task(); })) throw std::runtime_error("loop gone");
    return result.get();
  }

  // Lets the loop finish what commands posted to it: a posted action runs in
  // the first turn, and what it posts in turn (a window's destruction) in the
  // second.
  void settle() {
    on_loop([] { return 0; });
    on_loop([] { return 0; });
  }

  // Lets the loop run turns until `done` holds, for work that other threads
  // post to it after the page has seen an answer (at most about 5 s).
  template <class F>
  void settle_until(F done) {
    for (int turn = 0; turn < 500 && !done(); ++turn) {
      on_loop([] { return 0; });
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  platform::WebviewId main_webview() const { return fake->webviews.begin()->first; }

  // A scheme request as the page's fetch would make it, in the main web view
  // or in `webview`.
  std::shared_ptr<WaitableResponse> request(platform::SchemeRequest request,
                                            std::optional<platform::WebviewId> webview = {}) {
    auto slot = std::make_shared<WaitableResponse>();
    on_loop([&] {
      fake->delegate().scheme_request(webview.value_or(main_webview()), std::move(request),
                                      std::make_unique<Responder>(slot));
      return 0;
    });
    return slot;
  }

  // A POST to the bridge scheme with the standard headers and no body.
  platform::SchemeRequest post(const std::string& command, const std::string& origin = "morvel://localhost",
                               std::string key = "", const std::string& content_type = "application/json") {
    if (key.empty()) key = app->invoke_key();
    platform::SchemeRequest r;
    r.method = "POST";
    r.uri = "ipc://localhost/" + encode(command);
    r.headers = {{"Origin", origin},
                 {std::string(names::kCallbackHeader), "1"},
                 {std::string(names::kErrorHeader), "2"},
                 {std::string(names::kInvokeKeyHeader), key}};
    if (!content_type.empty()) r.headers.emplace_back("Content-Type", content_type);
    return r;
  }

  // The same with a body, sent.
  std::shared_ptr<WaitableResponse> invoke(const std::string& command, const std::string& body,
                                           const std::string& origin = "morvel://localhost",
                                           std::string key = "",
                                           std::string content_type = "application/json") {
    platform::SchemeRequest r = post(command, origin, std::move(key), content_type);
    r.body = std::vector<std::uint8_t>(body.begin(), body.end());
    return request(std::move(r));
  }

  // Scripts evaluated in the main web view so far.
  // The scripts evaluated so far, once the loop's current turn has ended (the
  // shell hands over the scripts of a turn after its first at the turn's end).
  std::vector<std::string> scripts() {
    on_loop([] { return 0; });
    return on_loop([this] { return fake->webviews.at(main_webview()).scripts; });
  }
  // Waits until a script containing `needle` was evaluated; returns it.
  std::optional<std::string> wait_script(const std::string& needle,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      for (auto& s : scripts())
        if (s.find(needle) != std::string::npos) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }
  void clear_scripts() {
    on_loop([this] {
      fake->webviews.at(main_webview()).scripts.clear();
      return 0;
    });
  }

  static std::string encode(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }
};

inline std::string body_of(const platform::SchemeResponse& r) {
  return std::string(r.body.begin(), r.body.end());
}

inline std::string header(const platform::SchemeResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "<absent>";
}

}  // namespace morvel::test
