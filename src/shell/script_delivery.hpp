#pragma once
// How scripts reach a web view's page: from any thread, in order, after the
// page's first commit, for one page only when they say so, and in as few
// evaluations as a main-loop turn allows.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/hooks.hpp"
#include "shell/main_thread.hpp"
#include "shell/platform/platform.hpp"
#include "util/page_limits.hpp"
#include "util/result.hpp"

namespace morvel::shell {

// What the shell hands to a page: a script, or one [identifier, value] pair
// for the page's callbacks, which goes with the other pairs of its turn as one
// script.
struct PageScript {
  std::string text;
  bool callback_pair = false;
  // Meant for this page of the web view only (ScriptQueue::page()); nothing:
  // for whatever page it shows when the script goes.
  std::optional<std::uint64_t> page;
  // What the script keeps in the shell while it is on its way (a call's
  // place in its budget): let go of when the script has been handed to the
  // engine, or dropped.
  std::shared_ptr<const void> held;
};

// One web view's scripts on their way (each Webview holds one); only
// ScriptDelivery changes it.
class ScriptQueue {
 public:
  // The page the web view shows, as a serial that changes whenever that page
  // is gone (any thread).
  [[nodiscard]] std::uint64_t page() const { return page_.load(); }

 private:
  friend class ScriptDelivery;
  std::atomic<std::uint64_t> page_{0};
  std::atomic<bool> closed_{false};
  // Main thread only. Scripts handed over before the first page committed
  // run after that commit, in order.
  bool committed_ = false;
  std::vector<PageScript> pending_;
  // Main thread only. The first script of a main-loop turn goes to the
  // engine at once; those that follow in the same turn wait here and go
  // together at the turn's end.
  bool turn_open_ = false;
  std::vector<PageScript> turn_;
  std::size_t turn_bytes_ = 0;
};

class ScriptDelivery {
 public:
  ScriptDelivery(platform::Platform& platform, MainThread& main_thread, const Hooks& hooks)
      : platform_(platform), main_thread_(main_thread), hooks_(hooks) {}

  // Hands a script to a web view, from any thread. Scripts given before the
  // first page commits run right after it, in order. A web view that has
  // been closed gets nothing ("webview not found"), even when a new one has
  // taken its label. With `page` (ScriptQueue::page()), nothing reaches a
  // page that replaced that one ("the page is gone").
  Status evaluate_script(const WebviewPtr& view, std::string script, std::optional<std::uint64_t> page = {});
  // Runs a callback of the page with a value: `pair` is the JSON array text
  // [identifier, value expression]. The pairs of one main-loop turn reach the
  // page as one script (the callbacks_script hook makes it).
  Status evaluate_callback(const WebviewPtr& view, std::string pair, std::optional<std::uint64_t> page = {},
                           std::shared_ptr<const void> held = {});

  // Main thread only.
  // The web view's page committed: on the first commit, what waited for it goes.
  void committed(const WebviewPtr& view);
  // A script of the shell's own, in order with the others (the page need not
  // have committed).
  void send(const WebviewPtr& view, std::string script);
  // The web view's page is gone: its serial changes and the scripts still
  // waiting go nowhere; the next page starts afresh.
  void page_gone(Webview& view);
  // The web view was closed: nothing reaches it any more.
  void closed(Webview& view);

 private:
  Status evaluate(const WebviewPtr& view, PageScript script);
  // Hands a script to the engine, in order with every other script of the
  // web view.
  void send(const WebviewPtr& view, PageScript script);
  void end_turn(const WebviewPtr& view);
  void send_turn(Webview& view);
  // The text of scripts that go to the engine as one evaluation.
  [[nodiscard]] std::string evaluation_text(std::vector<PageScript> scripts) const;

  platform::Platform& platform_;
  MainThread& main_thread_;
  const Hooks& hooks_;
};

}  // namespace morvel::shell
