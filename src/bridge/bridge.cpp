#include "bridge/bridge.hpp"

#include <cstdio>
#include <optional>
#include <utility>

#include "bridge/bootstrap.hpp"
#include "bridge/fallback_message.hpp"
#include "bridge/page_delivery.hpp"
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

// A reply the page may not have: larger than any reply may be, or more than
// the call's budget can hold until the engine has it. On either path the
// reply is measured before anything is built from it: a command's JSON text
// or raw bytes as they are on the bridge scheme, and raw bytes as the JSON
// numbers they become on the message handler.
std::optional<std::string> refusal(CallBudget::Pass& pass, std::size_t bytes) {
  if (bytes > limits::kMaxReplyBytes) return reply_too_large_text();
  if (!pass.reserve_reply(bytes)) return too_many_calls_text();
  return std::nullopt;
}

std::size_t value_bytes(const InvokeResponse& response, bool bytes_as_json) {
  if (const auto* ok = std::get_if<JsonReply>(&response)) return ok->json.size();
  if (const auto* raw = std::get_if<BytesReply>(&response))
    return bytes_as_json ? bytes_array_length(raw->bytes) : raw->bytes.size();
  return 0;  // an error is measured as it is written
}

// The response for a reply on the bridge scheme: the reply itself when the
// page may have it, else the error that says why not. The call then holds
// the response's bytes.
platform::SchemeResponse scheme_reply(CallBudget::Pass& pass, InvokeResponse response) {
  if (auto refused = refusal(pass, value_bytes(response, false))) return response_for(error_reply(*refused));
  platform::SchemeResponse out = response_for(std::move(response));
  if (out.body.size() > limits::kMaxReplyBytes) return response_for(error_reply(reply_too_large_text()));
  if (!pass.hold_reply(out.body.size())) return response_for(error_reply(too_many_calls_text()));
  return out;
}

// The same for the message handler: the callback pair of the reply script.
std::string script_reply(CallBudget::Pass& pass, const CallbackIds& ids, InvokeResponse response) {
  if (auto refused = refusal(pass, value_bytes(response, true)))
    return fallback_reply_pair(ids, error_reply(*refused));
  std::string pair = fallback_reply_pair(ids, std::move(response));
  if (!pass.hold_reply(pair.size())) return fallback_reply_pair(ids, error_reply(too_many_calls_text()));
  return pair;
}

// Lets go of the call's place in its budget when the script that answers it
// has been handed to the engine, or dropped.
std::shared_ptr<const void> released_with_script(const CallBudget::PassPtr& pass) {
  return {pass.get(), [pass](const void*) { pass->release(); }};
}

}  // namespace

Status Invocation::reserve_reply(std::size_t bytes) const {
  if (bytes > limits::kMaxReplyBytes) return err(reply_too_large_text());
  if (pass && !pass->reserve_reply(bytes)) return err(too_many_calls_text());
  return ok_status();
}

Family& Family::command(std::string name, Command fn, Runs runs) {
  commands_.insert_or_assign(std::move(name), Entry{std::move(fn), runs});
  return *this;
}

const Family::Entry* Family::find(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string_view> Family::command_names() const {
  std::vector<std::string_view> names;
  for (const auto& [name, entry] : commands_) names.emplace_back(name);
  return names;
}

Bridge::Bridge(shell::App& app) : app_(app) {}

Family& Bridge::add_family(std::string name) {
  registry_.add(name);
  families_.push_back(std::make_unique<Family>(std::move(name)));
  return *families_.back();
}

std::vector<const Family*> Bridge::families() const {
  std::vector<const Family*> all;
  for (const auto& family : families_) all.push_back(family.get());
  return all;
}

void Bridge::install() {
  auto& hooks = app_.hooks();
  hooks.bridge_request.set([this](const shell::WebviewPtr& view, platform::SchemeRequest request,
                                  platform::SchemeResponderPtr responder) {
    handle_scheme_request(view, std::move(request), std::move(responder));
  });
  hooks.script_message.set(
      [this](const shell::WebviewPtr& view, std::string page_address, std::string_view text) {
        handle_message(view, std::move(page_address), text);
      });
  hooks.init_scripts.set([this](const context::WindowRecord& record, std::string_view window_label) {
    BootstrapOptions options;
    options.invoke_key = app_.invoke_key();
    options.window_label = window_label;
    options.webview_label = record.label;
    options.os_name = kOsName;
    options.freeze_prototype = app_.context().config.app.security.freeze_prototype;
    options.use_https_scheme = record.use_https_scheme;
    options.zoom_hotkeys = record.zoom_hotkeys_enabled;
    if (const auto& plugin_scripts = app_.context().plugin_scripts)
      options.plugin_scripts.assign(plugin_scripts->begin(), plugin_scripts->end());
    return bootstrap_scripts(options);
  });
  hooks.callbacks_script.set([](const std::vector<std::string>& pairs) { return callbacks_script(pairs); });
}

void Bridge::handle_scheme_request(const shell::WebviewPtr& view, platform::SchemeRequest request,
                                   platform::SchemeResponderPtr responder) {
  switch (request_action(request.method)) {
    case RequestAction::Options:
      return responder->respond(options_response());
    case RequestAction::NotAllowed:
      return responder->respond(method_not_allowed());
    case RequestAction::Read:
      break;
  }
  if (!view) return responder->respond(webview_gone());
  auto head = read_bridge_head(request);
  if (!head) return responder->respond(unreadable_request(head.error().text));
  // A wrong key ends here: the body is never read, and the request is ended at
  // once, so that the engine lets go of it and its body. Nothing is held.
  if (!keys_equal(head->request.invoke_key, app_.invoke_key())) {
    wrong_key();
    return responder->fail();
  }
  // The call is the page's that the web view shows as it arrives.
  const std::uint64_t serial = view->page();
  // The responder is shared so that the reply, a copyable function, can own it.
  std::shared_ptr<platform::SchemeResponder> shared(std::move(responder));
  CallBudget::PassPtr pass = page(view).budget->enter(0);
  if (!pass) return shared->respond(refused_request(503, too_many_calls_text()));
  // The body counts against the budget as it is read; a read stops, answered,
  // as soon as the body is too large or the budget cannot hold it.
  auto fits = [shared, pass](std::size_t so_far) {
    if (so_far > limits::kMaxBodyBytes) {
      shared->respond(refused_request(413, too_large_text(limits::kMaxBodyBytes)));
      return false;
    }
    if (!pass->hold(so_far)) {
      shared->respond(refused_request(503, too_many_calls_text()));
      return false;
    }
    return true;
  };
  auto admitted = std::make_shared<BridgeHead>(std::move(*head));
  request.body.read(std::move(fits), [this, view, serial, shared, admitted, pass](Bytes body) {
    auto finish = [this, view, serial, shared, admitted, pass](Bytes bytes, bool on_pool) {
      if (auto read = read_bridge_body(*admitted, std::move(bytes)); !read) {
        pass->release();
        return shared->respond(unreadable_request(read.error().text));
      }
      // The responder hands the response to the engine on the main thread,
      // whose tasks run in order: the call keeps its place until then.
      route(
          view, serial, std::move(admitted->request),
          [this, shared, pass](InvokeResponse response) {
            shared->respond(scheme_reply(*pass, std::move(response)));
            after_main_thread_tasks([pass] { pass->release(); });
          },
          on_pool, pass);
    };
    // Small bodies are parsed where they arrive; large ones on the task pool.
    if (body.size() <= limits::kInlineBodyLimit) return finish(std::move(body), false);
    app_.tasks().spawn([finish, bytes = std::move(body)]() mutable { finish(std::move(bytes), true); });
  });
}

void Bridge::handle_message(const shell::WebviewPtr& view, std::string page_address, std::string_view text) {
  if (!view) return;
  // The key first, found and compared without parsing: a message that does not
  // carry this run's key costs nothing more, whatever its size.
  if (!envelope_key_matches(text, app_.invoke_key())) return wrong_key();
  auto address = util::parse_absolute_url(page_address);
  if (!address) return;  // not attributable to a page: dropped
  Page& state = page(view);
  // The answer is for the page that posted it; a page that replaced it gets none.
  const std::uint64_t serial = view->page();
  // A message refused before it is parsed is answered to its error callback
  // when the envelope's ids can be read, else in the console.
  auto refuse = [this, view, serial, &text, &state](const std::string& why) {
    if (auto ids = read_envelope_ids(text)) {
      answer(view, serial, reply_pair(ids->error, json::serialize(json::string(why))));
    } else {
      console_error(*state.console, view, serial, why);
    }
  };
  if (text.size() > limits::kMaxMessageBytes) return refuse(too_large_text(limits::kMaxMessageBytes));
  CallBudget::PassPtr pass = state.budget->enter(text.size());
  if (!pass) return refuse(too_many_calls_text());

  // `kept`: the copy of a text read on the task pool, let go of once read.
  auto handle = [this, view, serial, address = std::move(*address), pass, console = state.console](
                    std::string_view message_text, bool on_pool,
                    std::shared_ptr<const std::string> kept = nullptr) mutable {
    auto parsed = parse_fallback_message(message_text);
    if (!parsed) {
      // Only a message the bootstrap could not have written gets here. With
      // its ids readable its call is answered, so that it settles.
      if (auto ids = read_envelope_ids(message_text)) {
        answer(view, serial, reply_pair(ids->error, json::serialize(json::string(parsed.error().text))));
      } else {
        console_error(*console, view, serial, parsed.error().text);
      }
      return pass->release();
    }
    // An earlier member of the key's name is what the parse keeps: it must match too.
    if (!keys_equal(parsed->invoke_key, app_.invoke_key())) {
      pass->release();
      return wrong_key();
    }
    kept.reset();
    // The reply needs only the two ids; the payload moves into the request.
    const CallbackIds ids = parsed->ids();
    InvokeRequest request = invoke_request_from(std::move(parsed).value(), std::move(address));
    // The answer goes to this web view's page that posted the call, never to
    // a later page nor a later web view under the same label; the call keeps
    // its place in the budget until the script is with the engine.
    route(
        view, serial, std::move(request),
        [this, view, serial, ids, pass](InvokeResponse response) {
          (void)app_.scripts().deliver(view, {.page = serial,
                                              .text = script_reply(*pass, ids, std::move(response)),
                                              .form = shell::ScriptForm::CallbackPair,
                                              .held = released_with_script(pass)});
        },
        on_pool, pass);
  };
  // Small messages are parsed where they arrive; large ones on the task pool.
  if (text.size() <= limits::kInlineBodyLimit) return handle(text, false);
  app_.tasks().spawn(
      [handle = std::move(handle), kept = std::make_shared<const std::string>(text)]() mutable {
        auto owned = std::move(kept);
        const std::string_view message_text = *owned;
        handle(message_text, true, std::move(owned));
      });
}

void Bridge::dispatch(const shell::WebviewPtr& view, InvokeRequest request, Reply reply) {
  // No answer of any kind to a wrong key: the page's call stays pending.
  if (!keys_equal(request.invoke_key, app_.invoke_key())) return wrong_key();
  route(view, view->page(), std::move(request), std::move(reply), false);
}

InvokeResponse Bridge::run_command(const Family::Entry& command, const shell::WebviewPtr& view,
                                   std::uint64_t page, InvokeRequest request, std::string_view name,
                                   const permissions::GrantList& grants, CallBudget::Pass* pass) {
  const Invocation invocation{app_, *this, view, page, request, name, grants, pass};
  return command.fn(invocation);
}

void Bridge::route(const shell::WebviewPtr& view, std::uint64_t page, InvokeRequest request, Reply reply,
                   bool on_pool, CallBudget::PassPtr pass) {
  reply = once(std::move(reply));
  const util::UrlView address = request.page_address;
  const std::string window_label = view->window_label();
  permissions::Call call{request.command, window_label, view->label, &address};
  auto route = permissions::authorise(app_.context().permission_set, registry_, call);
  if (!route) return reply(error_reply(route.error().text));

  const Family::Entry* command = route->kind == permissions::Route::Kind::Family
                                     ? families_[route->family]->find(route->command)
                                     : app_commands_.find(route->command);
  if (!command) return reply(error_reply("Command " + std::string(route->command) + " not found"));

  // The route's command name views the request; copy it before the request moves.
  std::string name(route->command);
  if (command->runs == Runs::AtOnce || on_pool) {
    InvokeResponse response =
        run_command(*command, view, page, std::move(request), name, route->grants, pass.get());
    return reply(std::move(response));
  }
  auto shared = std::make_shared<InvokeRequest>(std::move(request));
  app_.tasks().spawn([this, view, page, shared, grants = route->grants, command, reply = std::move(reply),
                      name = std::move(name), pass = std::move(pass)] {
    InvokeResponse response = run_command(*command, view, page, std::move(*shared), name, grants, pass.get());
    reply(std::move(response));
  });
}

void Bridge::after_main_thread_tasks(std::function<void()> task) {
  if (app_.main_thread().is_current()) return task();
  // A loop that no longer runs drops the task, and what it holds with it.
  (void)app_.main_thread().post(std::move(task));
}

void Bridge::wrong_key() {
  key_mismatches_.fetch_add(1);
  // One line at most every second, so that a flood of such calls cannot fill
  // the error stream; the next line counts those left out.
  std::uint64_t left_out = 0;
  if (!line_pace_.allow(std::chrono::steady_clock::now(), left_out)) return;
  const std::string line = util::wrong_key_line(left_out);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Bridge::Page& Bridge::page(const shell::WebviewPtr& view) {
  auto it = pages_.find(view.get());
  if (it != pages_.end() && it->second.view.lock() == view) return it->second;
  // Entries of web views that are gone go first.
  std::erase_if(pages_, [](const auto& entry) { return entry.second.view.expired(); });
  Page& entry = pages_[view.get()];
  entry.view = view;
  entry.budget = std::make_shared<CallBudget>(limits::kMaxCallsInFlight, limits::kMaxBytesInFlight);
  entry.console = std::make_shared<RateLimit>(limits::kMaxConsoleErrorsPerSecond);
  return entry;
}

std::shared_ptr<const CallBudget> Bridge::budget(const shell::WebviewPtr& view) { return page(view).budget; }

void Bridge::console_error(RateLimit& pace, const shell::WebviewPtr& view, std::uint64_t page,
                           std::string_view text) {
  std::uint64_t left_out = 0;
  if (!pace.allow(std::chrono::steady_clock::now(), left_out)) return;
  std::string line(text);
  if (left_out > 0) line += " (and " + std::to_string(left_out) + " more such errors since the last one)";
  (void)app_.scripts().deliver(view, {.page = page, .text = console_error_script(line)});
}

void Bridge::answer(const shell::WebviewPtr& view, std::uint64_t page, std::string pair) {
  (void)app_.scripts().deliver(
      view, {.page = page, .text = std::move(pair), .form = shell::ScriptForm::CallbackPair});
}

}  // namespace morvel::bridge
