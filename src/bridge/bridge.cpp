#include "bridge/bridge.hpp"

#include <cstdio>
#include <utility>

#include "bridge/bootstrap.hpp"
#include "bridge/fallback.hpp"
#include "bridge/request_reader.hpp"
#include "util/names.hpp"

namespace morvel::bridge {

namespace {

// The system name written into the page scripts; it picks their platform branch.
#if defined(__APPLE__)
constexpr std::string_view kOsName = "macos";
#else
constexpr std::string_view kOsName = "linux";
#endif

// Runs `reply` at most once, whichever copy is called.
Reply once(Reply reply) {
  auto shared = std::make_shared<std::pair<std::atomic<bool>, Reply>>(false, std::move(reply));
  return [shared](InvokeResponse response) {
    if (!shared->first.exchange(true)) shared->second(std::move(response));
  };
}

}  // namespace

bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}

Family& Family::command(std::string name, Command fn, Runs runs) {
  commands_.insert_or_assign(std::move(name), Entry{std::move(fn), runs});
  return *this;
}

const Family::Entry* Family::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

Bridge::Bridge(shell::App& app) : app_(app) {}

Family& Bridge::add_family(std::string name) {
  registry_.add(name);
  families_.push_back(std::make_unique<Family>(std::move(name)));
  return *families_.back();
}

void Bridge::install() {
  auto& hooks = app_.hooks();
  hooks.bridge_request.set([this](const shell::WebviewPtr& view, platform::SchemeRequest request,
                                  platform::SchemeResponderPtr responder) {
    handle_scheme_request(view, std::move(request), std::move(responder));
  });
  hooks.script_message.set([this](const shell::WebviewPtr& view, std::string frame_url, std::string text) {
    handle_message(view, std::move(frame_url), std::move(text));
  });
  hooks.init_scripts.set([this](const context::WindowRecord& record, std::string_view webview_label) {
    BootstrapOptions options;
    options.invoke_key = app_.invoke_key();
    options.window_label = record.label;
    options.webview_label = webview_label;
    options.os_name = kOsName;
    options.freeze_prototype = app_.context().config.app.security.freeze_prototype;
    options.use_https_scheme = record.use_https_scheme;
    options.zoom_hotkeys = record.zoom_hotkeys_enabled;
    if (const auto& plugin_scripts = app_.context().plugin_scripts)
      options.plugin_scripts.assign(plugin_scripts->begin(), plugin_scripts->end());
    return bootstrap_scripts(options);
  });
  hooks.callbacks_script.set([](const std::vector<std::string>& pairs) { return callbacks_script(pairs); });
  // The wrong-key requests of a page that is gone end with it.
  hooks.page_gone.add([this](const shell::WebviewPtr& view) { drop_held(view); });
}

void Bridge::handle_scheme_request(const shell::WebviewPtr& view, platform::SchemeRequest request,
                                   platform::SchemeResponderPtr responder) {
  switch (request_action(request.method)) {
    case RequestAction::Options: return responder->respond(options_response());
    case RequestAction::NotAllowed: return responder->respond(method_not_allowed());
    case RequestAction::Read: break;
  }
  if (!view) return responder->respond(webview_gone());
  auto head = read_bridge_head(request);
  if (!head) return responder->respond(unreadable_request(head.error().text));
  // A wrong key ends here: no answer, and the body is never read.
  if (!keys_equal(head->request.invoke_key, app_.invoke_key())) {
    wrong_key();
    return hold(view, std::move(responder));
  }
  // The responder is shared so that the reply, a copyable function, can own it.
  std::shared_ptr<platform::SchemeResponder> shared(std::move(responder));
  auto admitted = std::make_shared<BridgeHead>(std::move(*head));
  request.body.read([this, view, shared, admitted](Bytes body) {
    auto finish = [this, view, shared, admitted](Bytes bytes, bool on_pool) {
      if (auto read = read_bridge_body(*admitted, std::move(bytes)); !read)
        return shared->respond(unreadable_request(read.error().text));
      route(view, std::move(admitted->request),
            [shared](InvokeResponse response) { shared->respond(response_for(response)); }, on_pool);
    };
    // Small bodies are parsed where they arrive; large ones on the task pool.
    if (body.size() <= kInlineBodyLimit) return finish(std::move(body), false);
    app_.tasks().spawn([finish, bytes = std::move(body)]() mutable { finish(std::move(bytes), true); });
  });
}

void Bridge::handle_message(const shell::WebviewPtr& view, std::string frame_url, std::string text) {
  auto address = util::parse_absolute_url(frame_url);
  if (!address || !view) return;  // not attributable to a page: dropped
  // The answer is for the page that posted it; a page that replaced it gets none.
  const std::uint64_t page = view->page();
  auto handle = [this, view, page, address = std::move(*address)](std::string message_text,
                                                                  bool on_pool) mutable {
    auto parsed = parse_fallback_message(message_text);
    if (!parsed) {
      (void)app_.scripts().evaluate_script(view, console_error_script(parsed.error().text));
      return;
    }
    auto message = std::make_shared<FallbackMessage>(std::move(parsed).value());
    InvokeRequest request = invoke_request_from(*message, std::move(address));
    if (!keys_equal(request.invoke_key, app_.invoke_key())) return wrong_key();
    // The answer goes to this web view, never to a later one under the same label.
    route(
        view, std::move(request),
        [this, view, page, message](InvokeResponse response) {
          (void)app_.scripts().evaluate_callback(view, fallback_reply_pair(*message, response), page);
        },
        on_pool);
  };
  // Small messages are parsed where they arrive; large ones on the task pool.
  if (text.size() <= kInlineBodyLimit) return handle(std::move(text), false);
  app_.tasks().spawn([handle = std::move(handle), text = std::move(text)]() mutable {
    handle(std::move(text), true);
  });
}

void Bridge::dispatch(const shell::WebviewPtr& view, InvokeRequest request, Reply reply) {
  // No answer of any kind to a wrong key: the page's call stays pending.
  if (!keys_equal(request.invoke_key, app_.invoke_key())) return wrong_key();
  route(view, std::move(request), std::move(reply), false);
}

void Bridge::route(const shell::WebviewPtr& view, InvokeRequest request, Reply reply, bool on_pool) {
  reply = once(std::move(reply));
  const util::UrlView page = request.page_address;
  const std::string window_label = view->window_label();
  permissions::Call call{request.command, window_label, view->label, &page};
  auto route = permissions::authorise(app_.context().permission_set, registry_, call);
  if (!route) return reply(error_reply(route.error().text));

  const Family::Entry* command = route->kind == permissions::Route::Kind::Family
                                     ? families_[route->family]->find(route->command)
                                     : app_commands_.find(route->command);
  if (!command) return reply(error_reply("Command " + std::string(route->command) + " not found"));

  if (command->runs == Runs::AtOnce || on_pool) {
    Invocation invocation{app_, *this, view, request, route->command, route->grants};
    return reply(command->fn(invocation));
  }
  // The route's command name views the request; copy it before the request moves.
  std::string name(route->command);
  auto shared = std::make_shared<InvokeRequest>(std::move(request));
  app_.tasks().spawn([this, view, shared, grants = route->grants, command, reply = std::move(reply),
                      name = std::move(name)] {
    Invocation invocation{app_, *this, view, *shared, name, grants};
    reply(command->fn(invocation));
  });
}

void Bridge::wrong_key() {
  key_mismatches_.fetch_add(1);
  // One line at most every second, so that a flood of such calls cannot fill
  // the error stream; the next line counts those left out.
  const auto now = std::chrono::steady_clock::now();
  std::uint64_t left_out = 0;
  {
    std::lock_guard lock(line_mutex_);
    if (line_written_ != std::chrono::steady_clock::time_point{} && now - line_written_ < std::chrono::seconds(1)) {
      ++lines_left_out_;
      return;
    }
    line_written_ = now;
    left_out = std::exchange(lines_left_out_, 0);
  }
  std::string line = "bridge call dropped: its invoke key does not match this run's key";
  if (left_out > 0) line += " (and " + std::to_string(left_out) + " more since the last such line)";
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void Bridge::hold(const shell::WebviewPtr& view, platform::SchemeResponderPtr responder) {
  // Entries of web views that are gone go first; their requests went with them.
  std::erase_if(held_, [](const auto& entry) { return entry.second.view.expired(); });
  Held& held = held_[view.get()];
  held.view = view;
  held.responders.push_back(std::move(responder));
  if (held.responders.size() > kMaxHeldRequests) {
    platform::SchemeResponderPtr oldest = std::move(held.responders.front());
    held.responders.pop_front();
    oldest->fail();
  }
}

void Bridge::drop_held(const shell::WebviewPtr& view) {
  auto it = held_.find(view.get());
  if (it == held_.end()) return;
  auto held = std::move(it->second.responders);
  held_.erase(it);
  // Whatever the engine still holds for them is let go.
  for (auto& responder : held) responder->fail();
}

std::size_t Bridge::held_requests(const shell::WebviewPtr& view) const {
  auto it = held_.find(view.get());
  return it == held_.end() || it->second.view.lock() != view ? 0 : it->second.responders.size();
}

}  // namespace morvel::bridge
