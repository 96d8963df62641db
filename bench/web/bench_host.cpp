// The bench host: the real program (GTK platform, real web engine, the
// product's bridge) on a bench page, with bench-only additions that a page
// uses to measure the bridge against the bare transports underneath it.
//
// Lines on stdout:
//   LOADED <CLOCK_MONOTONIC ns> <VmHWM kB>   the main page's first load-finished
//   REPORT <name> <JSON>                       sent by the page (__bench_report)
//
// Application commands (bare names, no grant needed):
//   __bench_report {name, value}   prints a REPORT line
//   __bench_done                   closes the main window; the program ends with 0
//   __bench_echo                   answers its body unchanged (JSON or raw bytes)
//   __bench_key_member             the invoke key's member as the bootstrap
//                                  ends every posted envelope with it,
//                                  `,"<field>":"<key>"}`: the floor posts end
//                                  with it too, as the web-process extension
//                                  drops every post that does not
//   __bench_at_once                answers null where the call arrives (no pool)
//   __bench_hop                    on the pool, runs an empty task on the main
//                                  thread and waits for it, then answers null
//   __bench_native_times           native time per call so far, by kind
//                                  (bridge or floor, scheme or posted text):
//                                  {kind: {count, median_us, p90_us}}; resets
//   __bench_stream {channel, count, size, kind: "json"|"bytes"}
//                                  sends `count` messages through the channel
//                                  (a JSON text of `size` bytes, or
//                                  `size` raw bytes), then drops it (end marker)
//   __bench_eval_floor {channel, count, size}
//                                  the floor of small channel messages: the
//                                  same scripts a channel sends for them (and
//                                  its end marker), evaluated on the main
//                                  thread with the platform's evaluate-script,
//                                  back to back, nothing else
//
// Floor routes, answered before the bridge sees anything:
//   POST ipc://localhost/__bench_floor      the request's body back (same
//                                           content type), straight from the
//                                           scheme callback
//   POST ipc://localhost/__bench_blob?<n>   n bytes, straight from the callback
//   a posted text "__bench_floor:<id>" followed by the key member
//                                           answered by evaluating
//                                           __benchFloorReply(<id>) in the page
//
// With --timeline, "MARK <step> <CLOCK_MONOTONIC ns>" lines trace start-up:
// main, context_built, platform_made, register_instance, registered, loop,
// launched, create_window, create_webview, webview_created, ready, committed.
//
//   morvel_bench_host [--exit-on-load] [--timeline] <page>
//   page: a path inside the bench pages, or a URL
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app_lib/run.hpp"
#include "context/assets.hpp"
#include "util/embedded_file.hpp"
#include "util/invoke_key.hpp"
#include "util/names.hpp"

namespace morvel::bench_pages {
extern const EmbeddedFile pages[];
extern const std::size_t pages_count;
}  // namespace morvel::bench_pages

using namespace morvel;

namespace {

std::uint64_t monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Peak resident set of this process, kB.
long peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void print_line(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// With --timeline: "MARK <what> <CLOCK_MONOTONIC ns>" at each step of start-up.
bool timeline = false;
void mark(std::string_view what) {
  if (timeline) print_line("MARK " + std::string(what) + " " + std::to_string(monotonic_ns()) + "\n");
}

// ------------------------------------------------------------ native time per call

// How long each call spends on the native side in this process: from the
// platform handing a request (or posted text) to the shell until the answer is
// back with the platform on the main thread (the request is finished, or the
// reply script handed to the engine). Kept by kind: the bridge's calls and the
// floor routes.
class NativeTimes {
 public:
  void add(const std::string& kind, double us) {
    std::lock_guard lock(mutex_);
    times_[kind].push_back(us);
  }
  // Posted texts are answered by a script; with one call at a time, the next
  // script evaluated after a text arrived is its answer.
  void message_arrived(std::string kind) {
    std::lock_guard lock(mutex_);
    pending_message_ = {std::move(kind), monotonic_ns()};
  }
  void script_evaluated() {
    std::lock_guard lock(mutex_);
    if (pending_message_.first.empty()) return;
    times_[pending_message_.first].push_back(static_cast<double>(monotonic_ns() - pending_message_.second) /
                                             1e3);
    pending_message_.first.clear();
  }
  // {kind: {count, median_us, p90_us}}, and forgets what it had.
  json::object take_summary() {
    std::lock_guard lock(mutex_);
    json::object out;
    for (auto& [kind, v] : times_) {
      std::sort(v.begin(), v.end());
      out[kind] =
          json::object{{"count", v.size()}, {"median_us", v[v.size() / 2]}, {"p90_us", v[v.size() * 9 / 10]}};
    }
    times_.clear();
    return out;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<double>> times_;
  std::pair<std::string, std::uint64_t> pending_message_;
};
NativeTimes native_times;

std::string kind_of_request(const platform::SchemeRequest& r) {
  const std::string_view uri = r.uri;
  const bool floor =
      uri == "ipc://localhost/__bench_floor" || uri.starts_with("ipc://localhost/__bench_blob?");
  if (floor) return "scheme_floor";
  // The hop's diagnostics tell its calls apart.
  constexpr std::string_view kBench = "ipc://localhost/__bench_";
  if (uri == "ipc://localhost/__bench_hop" || uri == "ipc://localhost/__bench_at_once")
    return "scheme_" + std::string(uri.substr(kBench.size() - 6));
  return "scheme_bridge";
}

class TimingResponder final : public platform::SchemeResponder {
 public:
  TimingResponder(platform::Platform& platform, platform::SchemeResponderPtr inner, std::string kind)
      : platform_(platform), inner_(std::move(inner)), kind_(std::move(kind)), start_(monotonic_ns()) {}
  void respond(platform::SchemeResponse response) override {
    // The platform finishes the request in a task on the main thread, queued
    // now; the task queued right after it marks the time.
    inner_->respond(std::move(response));
    (void)platform_.post([kind = kind_, start = start_] {
      native_times.add(kind, static_cast<double>(monotonic_ns() - start) / 1e3);
    });
  }
  void fail() override { inner_->fail(); }

 private:
  platform::Platform& platform_;
  platform::SchemeResponderPtr inner_;
  std::string kind_;
  std::uint64_t start_;
};

// ------------------------------------------------------------ load-finished watch

// The platform delegate as the shell core implements it, with the first
// load-finished of a page reported on stdout (and, with --exit-on-load, the
// main window closed right after).
class WatchingDelegate final : public platform::PlatformDelegate {
 public:
  WatchingDelegate(platform::PlatformDelegate& inner, platform::Platform& platform, bool exit_on_load)
      : inner_(inner), platform_(platform), exit_on_load_(exit_on_load) {}

  void launched() override {
    mark("launched");
    inner_.launched();
    mark("ready");
  }
  void will_terminate() override { inner_.will_terminate(); }
  bool reopen(bool v) override { return inner_.reopen(v); }
  bool window_close_requested(platform::WindowId w) override { return inner_.window_close_requested(w); }
  void window_destroyed(platform::WindowId w) override { inner_.window_destroyed(w); }
  void window_focus_changed(platform::WindowId w, bool f) override { inner_.window_focus_changed(w, f); }
  void window_moved(platform::WindowId w, platform::PhysicalPosition p) override {
    inner_.window_moved(w, p);
  }
  void window_resized(platform::WindowId w, platform::LogicalSize s) override { inner_.window_resized(w, s); }
  void window_theme_changed(platform::WindowId w, platform::Theme t) override {
    inner_.window_theme_changed(w, t);
  }
  void window_scale_changed(platform::WindowId w, double s, platform::LogicalSize z) override {
    inner_.window_scale_changed(w, s, z);
  }
  void menu_item_activated(std::uint64_t key) override { inner_.menu_item_activated(key); }
  void scheme_request(platform::WebviewId v, platform::SchemeRequest r,
                      platform::SchemeResponderPtr p) override {
    std::string kind = kind_of_request(r);
    inner_.scheme_request(v, std::move(r),
                          std::make_unique<TimingResponder>(platform_, std::move(p), std::move(kind)));
  }
  void script_message(platform::WebviewId v, const platform::PostingDocument& poster,
                      std::string_view text) override {
    native_times.message_arrived(text.starts_with("__bench_floor:") ? "message_floor" : "message_bridge");
    inner_.script_message(v, poster, text);
  }
  void side_button(platform::WebviewId v, const platform::SideButtonEvent& e) override {
    inner_.side_button(v, e);
  }
  void file_drag(platform::WebviewId v, const platform::DragEvent& e) override { inner_.file_drag(v, e); }
  void urls_opened(std::vector<std::string> urls) override { inner_.urls_opened(std::move(urls)); }
  void content_process_ended(platform::WebviewId v, platform::ContentEnd r) override {
    inner_.content_process_ended(v, r);
  }
  bool load_failed(platform::WebviewId v, const platform::LoadFailure& f) override {
    return inner_.load_failed(v, f);
  }
  void network_available() override { inner_.network_available(); }
  bool media_capture_requested(platform::WebviewId v, const platform::RequestingDocument& r) override {
    return inner_.media_capture_requested(v, r);
  }
  bool file_chooser_requested(platform::WebviewId v, const platform::RequestingDocument& r) override {
    return inner_.file_chooser_requested(v, r);
  }
  bool credentials_requested(platform::WebviewId v, const platform::CredentialChallenge& c) override {
    return inner_.credentials_requested(v, c);
  }
  bool navigation_requested(platform::WebviewId v, const platform::Navigation& n) override {
    return inner_.navigation_requested(v, n);
  }

  void page_load(platform::WebviewId v, platform::LoadEvent e, const std::string& url) override {
    if (e == platform::LoadEvent::Committed) mark("committed");
    inner_.page_load(v, e, url);
    if (e != platform::LoadEvent::Finished || reported_) return;
    reported_ = true;
    const std::uint64_t now = monotonic_ns();
    print_line("LOADED " + std::to_string(now) + " " + std::to_string(peak_rss_kb()) + "\n");
    // Closed on a later turn, not from inside the engine's load signal.
    if (exit_on_load_ && window_)
      (void)platform_.post([p = &platform_, w = *window_] { p->destroy_window(w); });
  }

  std::optional<platform::WindowId> window_;  // the main window, for --exit-on-load

 private:
  platform::PlatformDelegate& inner_;
  platform::Platform& platform_;
  bool exit_on_load_;
  bool reported_ = false;
};

// The GTK platform, unchanged, except that its delegate is watched.
class WatchedPlatform final : public platform::Platform {
 public:
  WatchedPlatform(std::unique_ptr<platform::Platform> inner, bool exit_on_load)
      : inner_(std::move(inner)), exit_on_load_(exit_on_load) {}

  Status run(platform::PlatformDelegate& delegate) override {
    mark("loop");
    watch_ = std::make_unique<WatchingDelegate>(delegate, *inner_, exit_on_load_);
    return inner_->run(*watch_);
  }
  void stop() override { inner_->stop(); }
  bool post(std::function<void()> task) override { return inner_->post(std::move(task)); }
  [[nodiscard]] bool on_main_thread() const override { return inner_->on_main_thread(); }
  [[nodiscard]] Result<platform::InstanceRole> register_instance() override {
    mark("register_instance");
    auto role = inner_->register_instance();
    mark("registered");
    return role;
  }
  [[nodiscard]] Status hand_over() override { return inner_->hand_over(); }
  void set_activation_policy_regular() override { inner_->set_activation_policy_regular(); }
  void activate_ignoring_other_apps() override { inner_->activate_ignoring_other_apps(); }
  void set_application_menu(const platform::MenuSnapshot* menu) override {
    inner_->set_application_menu(menu);
  }
  void perform_action(platform::StandardAction action) override { inner_->perform_action(action); }
  Result<platform::WindowId> create_window(const platform::WindowSpec& options) override {
    mark("create_window");
    auto w = inner_->create_window(options);
    if (w && watch_ && !watch_->window_) watch_->window_ = *w;
    return w;
  }
  void destroy_window(platform::WindowId w) override { inner_->destroy_window(w); }
  [[nodiscard]] std::string window_title(platform::WindowId w) const override {
    return inner_->window_title(w);
  }
  [[nodiscard]] platform::LogicalSize inner_size(platform::WindowId w) const override {
    return inner_->inner_size(w);
  }
  [[nodiscard]] double scale_factor(platform::WindowId w) const override { return inner_->scale_factor(w); }
  [[nodiscard]] platform::Theme theme(platform::WindowId w) const override { return inner_->theme(w); }
  [[nodiscard]] bool is_focused(platform::WindowId w) const override { return inner_->is_focused(w); }
  void register_schemes(std::span<const std::string> schemes) override { inner_->register_schemes(schemes); }
  void set_invoke_key(std::string_view key) override { inner_->set_invoke_key(key); }
  Result<platform::WebviewId> create_webview(platform::WindowId w,
                                             const platform::WebviewSpec& options) override {
    mark("create_webview");
    auto v = inner_->create_webview(w, options);
    mark("webview_created");
    return v;
  }
  void evaluate_script(platform::WebviewId v, std::string script) override {
    native_times.script_evaluated();
    inner_->evaluate_script(v, std::move(script));
  }
  void load_url(platform::WebviewId v, const std::string& url) override { inner_->load_url(v, url); }
  void show_error_page(platform::WebviewId v, const std::string& html, const std::string& url) override {
    inner_->show_error_page(v, html, url);
  }
  platform::TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> task) override {
    return inner_->start_timer(delay, std::move(task));
  }
  void cancel_timer(platform::TimerId timer) override { inner_->cancel_timer(timer); }
  [[nodiscard]] std::chrono::steady_clock::time_point now() const override { return inner_->now(); }
  [[nodiscard]] bool knows_positions() const override { return inner_->knows_positions(); }
  [[nodiscard]] std::filesystem::path user_data_dir() const override { return inner_->user_data_dir(); }
  [[nodiscard]] platform::UserFolders user_folders() const override { return inner_->user_folders(); }
  [[nodiscard]] std::string_view name() const override { return inner_->name(); }
  [[nodiscard]] std::optional<platform::Desktop> desktop() const override { return inner_->desktop(); }
  [[nodiscard]] std::optional<platform::LogicalPosition> pointer_position() const override {
    return inner_->pointer_position();
  }
  [[nodiscard]] platform::WindowFrame window_frame(platform::WindowId w) const override {
    return inner_->window_frame(w);
  }
  [[nodiscard]] platform::WindowState window_state(platform::WindowId w) const override {
    return inner_->window_state(w);
  }
  [[nodiscard]] platform::Rect webview_bounds(platform::WebviewId v) const override {
    return inner_->webview_bounds(v);
  }
  [[nodiscard]] bool supports(const platform::WindowChange& c) const override { return inner_->supports(c); }
  [[nodiscard]] bool supports(const platform::WebviewChange& c) const override { return inner_->supports(c); }
  [[nodiscard]] bool supports(const platform::AppChange& c) const override { return inner_->supports(c); }
  void change_window(platform::WindowId w, const platform::WindowChange& c) override {
    inner_->change_window(w, c);
  }
  void change_webview(platform::WebviewId v, const platform::WebviewChange& c) override {
    inner_->change_webview(v, c);
  }
  void change_app(const platform::AppChange& c) override { inner_->change_app(c); }
  [[nodiscard]] bool has_identified_data_stores() const override {
    return inner_->has_identified_data_stores();
  }
  void data_store_identifiers(std::function<void(std::vector<platform::DataStoreId>)> done) override {
    inner_->data_store_identifiers(std::move(done));
  }
  void remove_data_store(const platform::DataStoreId& id, std::function<void(Status)> done) override {
    inner_->remove_data_store(id, std::move(done));
  }
  void update_menu_node(const platform::MenuNode& node) override { inner_->update_menu_node(node); }
  void set_menu_children(std::uint64_t key, const std::vector<platform::MenuNode>& children) override {
    inner_->set_menu_children(key, children);
  }
  void insert_menu_children(std::uint64_t key, std::size_t position,
                            const std::vector<platform::MenuNode>& nodes) override {
    inner_->insert_menu_children(key, position, nodes);
  }
  void remove_menu_children(std::uint64_t key, std::size_t position, std::size_t count) override {
    inner_->remove_menu_children(key, position, count);
  }
  void popup_menu(platform::WindowId w, const platform::MenuNode& menu,
                  std::optional<platform::LogicalPosition> at) override {
    inner_->popup_menu(w, menu, at);
  }
  void register_system_menu(platform::SystemMenu role, std::uint64_t key) override {
    inner_->register_system_menu(role, key);
  }
  void show_about_panel(const platform::AboutPanel& panel) override { inner_->show_about_panel(panel); }

 private:
  std::unique_ptr<platform::Platform> inner_;
  bool exit_on_load_;
  std::unique_ptr<WatchingDelegate> watch_;
};

// ------------------------------------------------------------ floor routes

platform::SchemeResponse floor_response(std::string content_type, std::vector<std::uint8_t> body) {
  platform::SchemeResponse r;
  r.status = 200;
  r.content_type = std::move(content_type);
  r.headers = {{"Access-Control-Allow-Origin", "*"},
               {"Access-Control-Expose-Headers", std::string(names::kResponseStatusHeader)},
               {"Content-Type", r.content_type}};
  r.body = std::move(body);
  return r;
}

std::string_view header_value(const platform::SchemeRequest& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k.size() == name.size() && strncasecmp(k.data(), name.data(), name.size()) == 0) return v;
  return {};
}

// Answers the floor routes; false for every other request.
bool answer_floor_route(platform::SchemeRequest& request, platform::SchemeResponderPtr& responder) {
  constexpr std::string_view kEcho = "ipc://localhost/__bench_floor";
  constexpr std::string_view kBlob = "ipc://localhost/__bench_blob?";
  const std::string_view uri = request.uri;
  if (uri == kEcho) {
    std::string type(header_value(request, "Content-Type"));
    if (type.empty()) type = "application/octet-stream";
    std::shared_ptr<platform::SchemeResponder> shared(std::move(responder));
    request.body.read([shared, type = std::move(type)](std::vector<std::uint8_t> body) mutable {
      shared->respond(floor_response(std::move(type), std::move(body)));
    });
    return true;
  }
  if (uri.starts_with(kBlob)) {
    static std::mutex mutex;
    static std::vector<std::uint8_t> blob;
    const std::size_t size = std::strtoul(std::string(uri.substr(kBlob.size())).c_str(), nullptr, 10);
    std::vector<std::uint8_t> body;
    {
      std::lock_guard lock(mutex);
      if (blob.size() != size) {
        blob.resize(size);
        for (std::size_t i = 0; i < size; ++i) blob[i] = static_cast<std::uint8_t>(i * 31u);
      }
      body = blob;  // one copy per answer, as a command that builds its bytes would
    }
    responder->respond(floor_response("application/octet-stream", std::move(body)));
    return true;
  }
  return false;
}

// ------------------------------------------------------------ bench commands

bridge::Bytes pattern_bytes(std::size_t size, std::uint32_t seed) {
  bridge::Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31u + seed);
  return b;
}

// A JSON object text of exactly `size` bytes (at least the bare object's).
// {"kind":"tick","text":"xx…"}, whose JSON text is `size` bytes long.
json::value json_message(std::size_t size) {
  constexpr std::size_t kFrame = std::string_view(R"({"kind":"tick","text":""})").size();
  return json::object{{"kind", "tick"}, {"text", std::string(size > kFrame ? size - kFrame : 0, 'x')}};
}

// The envelope's last member as the bootstrap writes it.
std::string key_member(std::string_view key) {
  return ",\"" + std::string(names::kInvokeKeyField) + "\":\"" + std::string(key) + "\"}";
}

void register_bench_commands(app_lib::BridgeParts& parts) {
  auto& app = parts.bridge->app();
  auto& commands = parts.bridge->app_commands();
  commands.command("__bench_report", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    auto args = c.args();
    MORVEL_TRY_OR(name, args.required<std::string>("name"), bridge::error_reply);
    MORVEL_TRY_OR(value, args.optional<json::value>("value"), bridge::error_reply);
    print_line("REPORT " + *name + " " + json::serialize(value->value_or(nullptr)) + "\n");
    return bridge::json_reply(nullptr);
  });
  commands.command("__bench_done", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    auto& a = c.app;
    (void)a.main_thread().post([&a] {
      if (auto w = a.window("main")) a.platform().destroy_window(w->native);
    });
    return bridge::json_reply(nullptr);
  });
  commands.command("__bench_key_member", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    return bridge::json_reply(json::string(key_member(c.app.invoke_key())));
  });
  // The hop to the main thread taken apart (hop_breakdown.html): a call
  // answered where it arrives, and one that waits on the pool for an empty
  // task on the main thread.
  commands.command(
      "__bench_at_once",
      [](const bridge::Invocation&) -> bridge::InvokeResponse { return bridge::json_reply(nullptr); },
      bridge::Runs::AtOnce);
  commands.command("__bench_hop", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    // Each leg timed: until the task starts on the main thread, and from its
    // end until the waiting thread has its result.
    const std::uint64_t posted = monotonic_ns();
    std::uint64_t ran = 0;
    auto done = c.app.main_thread().run([&ran] {
      ran = monotonic_ns();
      return 0;
    });
    const std::uint64_t back = monotonic_ns();
    if (!done) return bridge::error_reply(done.error().text);
    native_times.add("hop_to_main", static_cast<double>(ran - posted) / 1e3);
    native_times.add("hop_back", static_cast<double>(back - ran) / 1e3);
    return bridge::json_reply(nullptr);
  });
  commands.command("__bench_native_times", [](const bridge::Invocation&) -> bridge::InvokeResponse {
    return bridge::json_reply(native_times.take_summary());
  });
  commands.command("__bench_echo", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    if (const auto* bytes = std::get_if<bridge::Bytes>(&c.request.body)) return bridge::BytesReply{*bytes};
    return bridge::json_reply(std::get<json::value>(c.request.body));  // as a command answers
  });
  commands.command("__bench_stream", [&parts](const bridge::Invocation& c) -> bridge::InvokeResponse {
    auto args = c.args();
    auto channel_arg = args.required<json::value>("channel");
    auto count = args.required<std::uint32_t>("count");
    auto size = args.required<std::uint32_t>("size");
    auto kind = args.required<std::string>("kind");
    if (!channel_arg) return bridge::error_reply(channel_arg.error().text);
    if (!count) return bridge::error_reply(count.error().text);
    if (!size) return bridge::error_reply(size.error().text);
    if (!kind) return bridge::error_reply(kind.error().text);
    MORVEL_TRY_OR(channel, parts.channels->channel_from(*channel_arg, c), bridge::error_reply);
    const bool bytes = *kind == "bytes";
    const json::value message = json_message(*size);
    for (std::uint32_t i = 0; i < *count; ++i) {
      Status sent = bytes ? (*channel)->send_bytes(pattern_bytes(*size, i)) : (*channel)->send_json(message);
      if (!sent) return bridge::error_reply(sent.error().text);
    }
    return bridge::json_reply(nullptr);  // the channel is dropped here: the end marker follows
  });
  commands.command("__bench_eval_floor", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    auto args = c.args();
    auto channel_arg = args.required<std::string>("channel");
    auto count = args.required<std::uint32_t>("count");
    auto size = args.required<std::uint32_t>("size");
    if (!channel_arg) return bridge::error_reply(channel_arg.error().text);
    if (!count) return bridge::error_reply(count.error().text);
    if (!size) return bridge::error_reply(size.error().text);
    MORVEL_TRY_OR(callback, bridge::parse_channel_value(*channel_arg), bridge::error_reply);
    // The very scripts a channel sends for these messages and its end marker.
    const std::string run = "window[" + json::serialize(json::string(names::kBridgeGlobal)) +
                            "].runCallback(" + std::to_string(*callback) + ",";
    const std::string text = json::serialize(json_message(*size));
    auto& a = c.app;
    const platform::WebviewId view = c.webview->native;
    (void)a.main_thread().post([&a, view, n = *count, run, text] {
      for (std::uint32_t i = 0; i < n; ++i)
        a.platform().evaluate_script(view, run + "{message:" + text + ",index:" + std::to_string(i) + "});");
      a.platform().evaluate_script(view, run + "{end:true,index:" + std::to_string(n) + "});");
    });
    return bridge::json_reply(nullptr);
  });

  // Floor routes in front of the bridge's own handlers (installed before the
  // extra families run).
  auto& hooks = app.hooks();
  hooks.bridge_request.set([inner = hooks.bridge_request.handler()](const shell::WebviewPtr& view,
                                                                    platform::SchemeRequest request,
                                                                    platform::SchemeResponderPtr responder) {
    if (request.method == "POST" && answer_floor_route(request, responder)) return;
    inner(view, std::move(request), std::move(responder));
  });
  hooks.script_message.set([&app, inner = hooks.script_message.handler()](const shell::WebviewPtr& view,
                                                                          std::string page_address,
                                                                          std::string_view text) {
    // The floor's text passed the web-process extension's key check as a
    // call does; the key member comes off, the rest is the reply's argument.
    constexpr std::string_view kFloor = "__bench_floor:";
    if (view && text.starts_with(kFloor) && util::envelope_key_matches(text, app.invoke_key())) {
      const std::size_t member = key_member(app.invoke_key()).size();
      const std::string_view rest = text.substr(kFloor.size(), text.size() - kFloor.size() - member);
      app.platform().evaluate_script(view->native, "__benchFloorReply(" + std::string(rest) + ");");
      return;
    }
    inner(view, std::move(page_address), text);
  });
}

}  // namespace

int main(int argc, char** argv) {
  bool exit_on_load = false;
  std::string page;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit-on-load") == 0) {
      exit_on_load = true;
    } else if (std::strcmp(argv[i], "--timeline") == 0) {
      timeline = true;
    } else {
      page = argv[i];
    }
  }
  if (page.empty()) {
    std::fprintf(stderr, "usage: morvel_bench_host [--exit-on-load] <page>\n");
    return 2;
  }
  mark("main");
  auto seams = app_lib::default_seams();
  auto product_platform = seams.platform;
  seams.platform = [product_platform, exit_on_load]() -> std::unique_ptr<platform::Platform> {
    mark("context_built");
    auto p = std::make_unique<WatchedPlatform>(product_platform(), exit_on_load);
    mark("platform_made");
    return p;
  };
  seams.assets = [] { return context::assets_from_files({bench_pages::pages, bench_pages::pages_count}); };
  seams.build_context = [page](std::unique_ptr<context::Assets> assets) {
    auto ctx = context::build_context(std::move(assets));
    ctx.config.app.windows.at(0).url = context::webview_url_from_text(page);
    return ctx;
  };
  seams.extra_families = register_bench_commands;
  app_lib::run_with(std::move(seams));
}
