// The real program (GTK platform, real web engine) with a test context: the
// main window loads the page given on the command line, the asset table holds
// the test pages, and two application commands let a page hand results back:
//   "__test_report" {name, value}  -> a line "REPORT <name> <value JSON>" on stdout
//   "__test_done"                  -> closes the main window (status 0)
//   "__test_echo"                  -> answers its body (JSON or raw bytes) unchanged
//   "__test_key"                   -> the run's invoke key (for raw-fetch tests)
//   "__test_count" / "__test_count_get" -> bumps / reads a counter
//   "__test_sleep" {ms}            -> answers after sleeping on the task pool
//   "__test_hold"                  -> answers (its body's size) only once a call
//       of "__test_release" has arrived: it holds a task-pool thread, and the
//       calls behind it wait in the pool's queue, all of them in flight.
//       "__test_release" opens the gate as it arrives, before the bridge
//       admits it, so that it gets through when the page's budget is full
//   "__test_memory"                -> the program's resident size in kB, taken
//       once the allocator has given what it holds free back to the system
//       (malloc_trim): memory in use, not what a burst left cached
//   "__test_records"               -> what the bridge keeps for the calling web
//       view: {inFlight: its other calls in flight, listeners, parked channel data}
//   "__test_budget"                -> the calling web view's other calls in
//       flight and the bytes they hold: {inFlight, inFlightBytes}
//   "__test_channel" {channel, messages}  -> sends each message through the
//       channel ({"json": value} or {"bytes": n, "fill": b}), then drops it
//   "__test_park" {json}                  -> parks a channel message for the
//       calling web view and answers its data id (nothing fetches it)
//   "__test_open" {label, url}            -> opens a second window whose web
//       view has that label and shows that page; "__test_done" closes it too
// A posted text that holds the member "forged" is also written as a line
// "POSTED <page address>" once the bridge has it: what the posting document
// was taken for, as attribution decided.
// Application commands are called by their bare names and need no grant, so
// remote pages can report too.
//
//   morvel_e2e_host <page>   page: a URL, or a path inside the test pages
// With MORVEL_E2E_OPEN_ALL=1 in the environment the permission set opens every
// command the manifests catalogue to local pages (to reach what the product's
// set refuses, such as the window actions).
// The service is the page when the page is a web address (its outage is the
// service's, its frames of other origins are third parties), else the build's;
// MORVEL_E2E_SERVICE=<address> names another (the page is then another site's).
// With MORVEL_E2E_MOCK_CAPTURE=1 the engine's stand-in camera and microphone
// take the place of the system's, so that capture requests reach a device.
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>

#include "app_lib/run.hpp"
#include "bridge/channels.hpp"
#include "bridge/events.hpp"
#include "context/assets.hpp"
#include "context/window_record.hpp"
#include "permissions/capability.hpp"
#include "shell/platform/gtk/gtk_platform.hpp"
#include "util/embedded_file.hpp"
#include "util/fatal.hpp"

namespace morvel::e2e_pages {
extern const EmbeddedFile pages[];
extern const std::size_t pages_count;
}  // namespace morvel::e2e_pages

using namespace morvel;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morvel_e2e_host <page>\n");
    return 2;
  }
  const std::string page = argv[1];
  auto seams = app_lib::default_seams();
  seams.assets = [] { return context::assets_from_files({e2e_pages::pages, e2e_pages::pages_count}); };
  const char* open_all = std::getenv("MORVEL_E2E_OPEN_ALL");
  const bool open = open_all != nullptr && std::string_view(open_all) == "1";
  const char* service = std::getenv("MORVEL_E2E_SERVICE");
  const char* mock_capture = std::getenv("MORVEL_E2E_MOCK_CAPTURE");
  if (mock_capture != nullptr && std::string_view(mock_capture) == "1") {
    seams.platform = [] {
      return platform::make_gtk_platform(
          {.application_id = "com.morvel.desktop", .mock_capture_devices = true});
    };
  }
  seams.build_context = [page, open, service](std::unique_ptr<context::Assets> assets) {
    auto ctx = context::build_context(std::move(assets));
    const auto url = context::webview_url_from_text(page);
    ctx.config.app.windows.at(0).url = url;
    if (service != nullptr) {
      ctx.service_address = service;
    } else if (std::holds_alternative<context::ExternalUrl>(url)) {
      ctx.service_address = page;
    }
    if (open) {
      permissions::ResolvedTable table;
      auto keys = permissions::command_keys(permissions::embedded_manifests());
      if (!keys) fatal("the command catalogue: " + keys.error().text);
      for (const std::string& key : *keys) {
        permissions::CommandGrant grant;
        grant.windows.emplace_back("*");
        table.allowed[key] = {grant};
      }
      table.seal();
      ctx.permission_set = std::move(table);
    }
    return ctx;
  };
  seams.extra_families = [](app_lib::BridgeParts& parts) {
    auto& app_commands = parts.bridge->app_commands();
    app_commands.command(
        "__test_report",
        [](const bridge::Invocation& c) -> bridge::InvokeResponse {
          auto args = c.args();
          auto name = args.required<std::string>("name");
          if (!name) return bridge::error_reply(name.error().text);
          auto value = args.optional<json::value>("value");
          if (!value) return bridge::error_reply(value.error().text);
          std::string line = "REPORT " + *name + " " + json::serialize(value->value_or(nullptr)) + "\n";
          std::fwrite(line.data(), 1, line.size(), stdout);
          std::fflush(stdout);
          return bridge::json_reply(nullptr);
        },
        bridge::Runs::AtOnce);  // a report never waits behind the page's calls
    app_commands.command("__test_echo", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      if (const auto* bytes = std::get_if<bridge::Bytes>(&c.request.body)) return bridge::BytesReply{*bytes};
      return bridge::json_reply(std::get<json::value>(c.request.body));
    });
    app_commands.command("__test_key", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      return bridge::json_reply(json::string(c.app.invoke_key()));
    });
    static std::atomic<int> counter{0};
    app_commands.command("__test_count", [](const bridge::Invocation&) -> bridge::InvokeResponse {
      return bridge::json_reply(++counter);
    });
    app_commands.command("__test_count_get", [](const bridge::Invocation&) -> bridge::InvokeResponse {
      return bridge::json_reply(counter.load());
    });
    app_commands.command("__test_channel", [&parts](const bridge::Invocation& c) -> bridge::InvokeResponse {
      auto args = c.args();
      auto value = args.required<json::value>("channel");
      if (!value) return bridge::error_reply(value.error().text);
      auto channel = parts.channels->channel_from(*value, c);
      if (!channel) return bridge::error_reply(args.wrap("channel", channel.error().text).text);
      auto messages = args.required<json::value>("messages");
      if (!messages || !messages->is_array()) return bridge::error_reply("messages must be an array");
      for (const auto& m : messages->as_array()) {
        Status sent = m.as_object().contains("json")
                          ? (*channel)->send_json(m.at("json"))
                          : (*channel)->send_bytes(
                                bridge::Bytes(static_cast<std::size_t>(m.at("bytes").to_number<double>()),
                                              static_cast<std::uint8_t>(m.at("fill").to_number<double>())));
        if (!sent) return bridge::error_reply(sent.error().text);
      }
      return bridge::json_reply(nullptr);  // the channel is dropped here: the end marker follows
    });
    app_commands.command("__test_sleep", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      auto ms = c.args().required<std::uint32_t>("ms");
      if (!ms) return bridge::error_reply(ms.error().text);
      std::this_thread::sleep_for(std::chrono::milliseconds(*ms));
      return bridge::json_reply(*ms);
    });
    struct Gate {
      std::mutex mutex;
      std::condition_variable opened;
      bool open = false;
      void release() {
        {
          std::lock_guard lock(mutex);
          open = true;
        }
        opened.notify_all();
      }
    };
    static Gate gate;
    app_commands.command("__test_hold", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      std::unique_lock lock(gate.mutex);
      // Never for ever: a test that fails leaves no program behind.
      gate.opened.wait_for(lock, std::chrono::seconds(120), [] { return gate.open; });
      const std::size_t size = std::visit(
          [](const auto& body) -> std::size_t {
            if constexpr (std::is_same_v<std::decay_t<decltype(body)>, bridge::Bytes>)
              return body.size();
            else
              return json::serialize(body).size();
          },
          c.request.body);
      return bridge::json_reply(size);
    });
    app_commands.command(
        "__test_release",
        [](const bridge::Invocation&) -> bridge::InvokeResponse { return bridge::json_reply(nullptr); },
        bridge::Runs::AtOnce);
    app_commands.command(
        "__test_memory",
        [](const bridge::Invocation&) -> bridge::InvokeResponse {
          malloc_trim(0);
          std::ifstream status("/proc/self/status");
          std::string line;
          while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return bridge::json_reply(std::stol(line.substr(6)));
          return bridge::error_reply("no VmRSS in /proc/self/status");
        },
        bridge::Runs::AtOnce);
    app_commands.command(
        "__test_records",
        [&parts](const bridge::Invocation& c) -> bridge::InvokeResponse {
          // Calls in flight other than this one.
          auto budget = c.app.main_thread().run([&] { return parts.bridge->budget(c.webview); });
          if (!budget) return bridge::error_reply(budget.error().text);
          return bridge::json_reply(json::object{{"inFlight", (*budget)->calls() - 1},
                                                 {"listeners", parts.events->record_count()},
                                                 {"parked", parts.channels->parked()}});
        },
        bridge::Runs::AtOnce);  // not behind the calls it counts on the task pool
    app_commands.command(
        "__test_budget",
        [&parts](const bridge::Invocation& c) -> bridge::InvokeResponse {
          auto budget = c.app.main_thread().run([&] { return parts.bridge->budget(c.webview); });
          if (!budget) return bridge::error_reply(budget.error().text);
          const std::size_t own = c.pass ? c.pass->bytes() : 0;
          return bridge::json_reply(json::object{{"inFlight", (*budget)->calls() - 1},
                                                 {"inFlightBytes", (*budget)->bytes() - own}});
        },
        bridge::Runs::AtOnce);
    app_commands.command("__test_park", [&parts](const bridge::Invocation& c) -> bridge::InvokeResponse {
      auto message = c.args().required<json::value>("json");
      if (!message) return bridge::error_reply(message.error().text);
      auto id = parts.channels->park(c.webview, c.page, json::serialize(*message));
      if (!id) return bridge::error_reply(id.error().text);
      return bridge::json_reply(*id);
    });
    app_commands.command("__test_open", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      auto args = c.args();
      auto label = args.required<std::string>("label");
      if (!label) return bridge::error_reply(label.error().text);
      auto url = args.required<std::string>("url");
      if (!url) return bridge::error_reply(url.error().text);
      auto opened = c.app.main_thread().run([&]() -> Status {
        auto record = context::main_window_record();
        record.label = *label;
        record.url = context::webview_url_from_text(*url);
        auto window = c.app.open_window(record);
        if (!window) return std::move(window).error();
        return ok_status();
      });
      if (!opened) return bridge::error_reply(opened.error().text);
      if (!*opened) return bridge::error_reply(opened->error().text);
      return bridge::json_reply(nullptr);
    });
    app_commands.command("__test_done", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
      auto& app = c.app;
      (void)app.main_thread().post([&app] {
        for (const auto& w : app.windows()) app.platform().destroy_window(w->native);
      });
      return bridge::json_reply(nullptr);
    });
    auto& hooks = parts.bridge->app().hooks();
    hooks.bridge_request.set([inner = hooks.bridge_request.handler()](
                                 const shell::WebviewPtr& view, platform::SchemeRequest request,
                                 platform::SchemeResponderPtr responder) {
      if (request.uri.ends_with("/__test_release")) gate.release();
      inner(view, std::move(request), std::move(responder));
    });
    hooks.script_message.set([inner = hooks.script_message.handler()](const shell::WebviewPtr& view,
                                                                      std::string page_address,
                                                                      std::string_view text) {
      if (text.find("\"cmd\":\"__test_release\"") != std::string_view::npos) gate.release();
      if (text.find("\"forged\"") != std::string_view::npos) {
        const std::string line = "POSTED " + page_address + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
      }
      inner(view, std::move(page_address), text);
    });
  };
  app_lib::run_with(std::move(seams));
}
