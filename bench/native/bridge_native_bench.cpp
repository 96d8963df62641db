// The native side of one bridge call, alone: a bridge-scheme request for
// "plugin:app|version" from a local page is read, its invoke key checked, the
// call authorised, its (empty) arguments decoded, `version` run and the
// response built. bench/run compares the time with a real round trip in the
// engine, measured in the same run.
//
//   native/inline_version     every step on the calling thread
//   native/scheme_request     the shell's scheme callback as the platform calls
//                             it (fake platform), through the task pool, until
//                             the responder is called
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app_lib/run.hpp"
#include "bridge/request_reader.hpp"
#include "commands/app/app_commands.hpp"
#include "context/assets.hpp"
#include "shell/platform/fake/fake_platform.hpp"
#include "util/names.hpp"

using namespace morvel;

namespace {

// The shell with its bridge on the fake platform, the loop on a thread of its own.
struct Shell {
  platform::FakePlatform* fake = nullptr;
  std::unique_ptr<shell::App> app;
  std::shared_ptr<app_lib::BridgeParts> parts = std::make_shared<app_lib::BridgeParts>();
  std::thread loop;
  platform::WebviewId webview{};

  // Inline path: the same registry order and the app family, outside the bridge.
  permissions::FamilyRegistry registry;
  bridge::Family app_family{"app"};

  Shell() {
    auto platform = std::make_unique<platform::FakePlatform>();
    fake = platform.get();
    auto builder = shell::Builder::create();
    for (auto& p : app_lib::bridge_plugins(parts)) builder->plugin(std::move(p));
    app = std::move(*builder)
              .build(context::build_context(context::assets_from_map({})), std::move(platform))
              .value();
    std::promise<void> launched;
    fake->on_launched = [&](platform::FakePlatform& f) {
      webview = f.webviews.begin()->first;
      f.page_commits(webview);
      launched.set_value();
    };
    loop = std::thread([this] { (void)app->run(); });
    launched.get_future().wait();

    for (std::string_view name : {"path", "event", "window", "webview", "app", "resources", "image", "menu"})
      registry.add(std::string(name));
    registry.add(std::string(names::kChannelFamily));
    commands::register_app(app_family);
  }
  ~Shell() {
    fake->post([this] { fake->stop(); });
    loop.join();
  }

  [[nodiscard]] platform::SchemeRequest version_request() const {
    platform::SchemeRequest r;
    r.method = "POST";
    r.uri = "ipc://localhost/plugin%3Aapp%7Cversion";
    // As WebKit hands them over for the page's fetch.
    r.headers = {{"Origin", "morvel://localhost"},
                 {"Referer", "morvel://localhost/bridge.html"},
                 {"Accept", "*/*"},
                 {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)"},
                 {"Content-Type", "application/json"},
                 {std::string(names::kCallbackHeader), "3960541361"},
                 {std::string(names::kErrorHeader), "1207433713"},
                 {std::string(names::kInvokeKeyHeader), app->invoke_key()}};
    r.body = std::vector<std::uint8_t>{'{', '}'};
    return r;
  }
};

Shell& shell_instance() {
  static Shell s;
  return s;
}

// Waits for one answer at a time.
class Latch final : public platform::SchemeResponder {
 public:
  explicit Latch(std::atomic<int>* answered) : answered_(answered) {}
  void respond(platform::SchemeResponse r) override {
    benchmark::DoNotOptimize(r.body.data());
    answered_->fetch_add(1, std::memory_order_release);
    answered_->notify_one();
  }
  void fail() override {}

 private:
  std::atomic<int>* answered_;
};

void BM_InlineVersion(benchmark::State& state) {
  Shell& s = shell_instance();
  const platform::SchemeRequest request = s.version_request();
  auto view = s.app->webview("main");
  const bridge::Command* version = &s.app_family.find("version")->fn;
  for (auto _ : state) {
    platform::SchemeRequest req = request;  // the platform builds a fresh one per request
    // Head, key, then body: the order the bridge reads a request in.
    auto head = bridge::read_bridge_head(req);
    if (!head || !bridge::keys_equal(head->request.invoke_key, s.app->invoke_key())) {
      state.SkipWithError("request not read");
      break;
    }
    bridge::Bytes body;
    req.body.read([&](bridge::Bytes b) { body = std::move(b); });
    if (!bridge::read_bridge_body(*head, std::move(body))) {
      state.SkipWithError("body not read");
      break;
    }
    bridge::InvokeRequest* read = &head->request;
    const util::UrlView page = read->page_address;
    const std::string window_label = view->window_label();
    permissions::Call call{read->command, window_label, view->label, &page};
    auto route = permissions::authorise(s.app->context().permission_set, s.registry, call);
    if (!route) {
      state.SkipWithError("call refused");
      break;
    }
    bridge::Invocation invocation{.app = *s.app,
                                  .bridge = *s.parts->bridge,
                                  .webview = view,
                                  .page = view->page(),
                                  .request = *read,
                                  .command = route->command,
                                  .grants = route->grants};
    auto args = invocation.args();  // `version` takes no arguments; decoding starts here
    benchmark::DoNotOptimize(args);
    platform::SchemeResponse response = bridge::response_for((*version)(invocation));
    benchmark::DoNotOptimize(response.body.data());
  }
}

void BM_SchemeRequest(benchmark::State& state) {
  Shell& s = shell_instance();
  const platform::SchemeRequest request = s.version_request();
  std::atomic<int> answered{0};
  int expected = 0;
  for (auto _ : state) {
    s.app->scheme_request(s.webview, request, std::make_unique<Latch>(&answered));
    ++expected;
    int seen;
    while ((seen = answered.load(std::memory_order_acquire)) != expected) answered.wait(seen);
  }
}

BENCHMARK(BM_InlineVersion)->Name("native/inline_version");
BENCHMARK(BM_SchemeRequest)->Name("native/scheme_request")->UseRealTime();

}  // namespace
