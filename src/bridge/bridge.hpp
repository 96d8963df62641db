#pragma once
// The bridge: receives calls on both paths, checks the invoke key, authorises
// them against the permission set, routes them to the registered command
// families and sends each answer back, once, on the path it came by.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/admission.hpp"
#include "bridge/args.hpp"
#include "bridge/protocol.hpp"
#include "permissions/permissions.hpp"
#include "shell/app.hpp"

namespace morvel::bridge {

class Bridge;

// One admitted call as a command sees it.
struct Invocation {
  shell::App& app;
  Bridge& bridge;
  shell::WebviewPtr webview;  // the calling web view
  // The page that made the call (the web view's page when the call arrived):
  // what the call leaves behind (a listener, a channel) is that page's, and
  // goes when it ends.
  std::uint64_t page;
  const InvokeRequest& request;
  std::string_view command;       // the command name (after the bar)
  permissions::GrantList grants;  // the grants that admitted the call
  // The call's place in its web view's budget (none for a call handed to
  // Bridge::dispatch, which admits nothing).
  CallBudget::Pass* pass = nullptr;

  [[nodiscard]] Args args() const { return Args(command, request.body); }
  [[nodiscard]] std::string window_label() const { return webview->window_label(); }
  // Room for a reply of `bytes` before the command builds it, so that a
  // reply the page may not have is never made: fails with the page's text
  // when it is larger than any reply may be or the budget cannot hold it.
  [[nodiscard]] Status reserve_reply(std::size_t bytes) const;
};

// Sends the answer of one call; usable once, from any thread.
using Reply = std::function<void(InvokeResponse)>;

// A command answers by returning its response; it runs on the task pool.
using Command = std::function<InvokeResponse(const Invocation&)>;

// Where a command runs: on the task pool (the default), or at once on the
// thread that delivers the call. Only commands that neither block nor touch a
// window may run at once; they save the two thread hand-offs of a pool task.
enum class Runs : std::uint8_t { OnPool, AtOnce };

class Family {
 public:
  struct Entry {
    Command fn;
    Runs runs = Runs::OnPool;
  };
  explicit Family(std::string name) : name_(std::move(name)) {}
  Family& command(std::string name, Command fn, Runs runs = Runs::OnPool);
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const Entry* find(std::string_view name) const;
  // The names of its commands, in byte order.
  [[nodiscard]] std::vector<std::string_view> command_names() const;

 private:
  std::string name_;
  std::map<std::string, Entry, std::less<>> commands_;
};

class Bridge {
 public:
  explicit Bridge(shell::App& app);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Installs the bridge-scheme, message and init-script hooks on the shell.
  void install();
  // Registers a family; families are known in registration order.
  Family& add_family(std::string name);
  // The families registered, in that order.
  [[nodiscard]] std::vector<const Family*> families() const;

  [[nodiscard]] shell::App& app() { return app_; }

  // The application's own commands, called by their bare names and needing no
  // grant. This application defines none; tests register theirs here.
  [[nodiscard]] Family& app_commands() { return app_commands_; }

  // Primary path: a request to the bridge scheme (main thread).
  void handle_scheme_request(const shell::WebviewPtr& view, platform::SchemeRequest request,
                             platform::SchemeResponderPtr responder);
  // Fallback path: a text posted by the web view's page, whose address is
  // `page_address` (main thread).
  // The text is borrowed: it is copied only when it is kept (a large keyed
  // message parsed on the task pool).
  void handle_message(const shell::WebviewPtr& view, std::string page_address, std::string_view text);
  // Key check, authorisation, routing, for the web view's page; `reply` is
  // called at most once.
  void dispatch(const shell::WebviewPtr& view, InvokeRequest request, Reply reply);

  // Calls whose invoke key did not match (for tests and diagnostics).
  [[nodiscard]] std::uint64_t key_mismatches() const { return key_mismatches_.load(); }
  // The calls admitted for a web view and not yet answered (main thread).
  [[nodiscard]] std::shared_ptr<const CallBudget> budget(const shell::WebviewPtr& view);

 private:
  // After a positive key check: authorise, route and run. `on_pool`: the
  // caller already runs on the task pool, so a pool command runs right here.
  void route(const shell::WebviewPtr& view, std::uint64_t page, InvokeRequest request, Reply reply,
             bool on_pool, CallBudget::PassPtr pass = nullptr);
  // Runs a command on its request. The request goes when this returns,
  // before the reply is sent: a call holds its request's bytes or its
  // reply's, never both.
  InvokeResponse run_command(const Family::Entry& command, const shell::WebviewPtr& view, std::uint64_t page,
                             InvokeRequest request, std::string_view name,
                             const permissions::GrantList& grants, CallBudget::Pass* pass);
  // Runs `task` on the main thread after every task posted there so far: at
  // once when called there (what was posted from there runs later anyway).
  void after_main_thread_tasks(std::function<void()> task);
  // Counts a wrong key and writes the diagnostic line, at most once a second.
  void wrong_key();

  // What the bridge keeps for one web view's page (main thread only): the
  // budget its calls are admitted against, and the pace of console errors.
  struct Page {
    std::weak_ptr<shell::Webview> view;
    std::shared_ptr<CallBudget> budget;
    std::shared_ptr<RateLimit> console;
  };
  Page& page(const shell::WebviewPtr& view);
  // console.error(text) in the page, at the page's pace (any thread).
  void console_error(RateLimit& pace, const shell::WebviewPtr& view, std::uint64_t page,
                     std::string_view text);
  // Runs a callback of the page with a value: `pair` is [identifier, value] (any thread).
  void answer(const shell::WebviewPtr& view, std::uint64_t page, std::string pair);

  shell::App& app_;
  permissions::FamilyRegistry registry_;
  std::vector<std::unique_ptr<Family>> families_;  // same order as registry_
  Family app_commands_{""};
  std::atomic<std::uint64_t> key_mismatches_{0};
  std::map<const shell::Webview*, Page> pages_;
  // The diagnostic line of wrong keys.
  RateLimit line_pace_{1};
};

}  // namespace morvel::bridge
