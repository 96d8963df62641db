#pragma once
// How scripts reach a web view's page: each is for one page (one document the
// main frame committed) and reaches that page or nothing; from any thread, in
// order, and in as few evaluations as a main-loop turn allows.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/hooks.hpp"
#include "shell/main_thread.hpp"
#include "shell/platform/platform.hpp"
#include "util/page_limits.hpp"
#include "util/result.hpp"

namespace morvel::shell {

// A script, or one [identifier, value] pair for the page's callbacks, which
// goes with the other pairs of its turn as one script.
enum class ScriptForm : std::uint8_t { Script, CallbackPair };

struct PageScript {
  std::uint64_t page = 0;  // ScriptQueue::page() of the page it is for
  std::string text;
  ScriptForm form = ScriptForm::Script;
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
  // ends (any thread): before the first commit, the page to come. Whatever is
  // kept or sent for a page carries its serial.
  [[nodiscard]] std::uint64_t page() const { return page_.load(); }

 private:
  friend class ScriptDelivery;
  std::atomic<std::uint64_t> page_{0};
  std::atomic<bool> closed_{false};
  // Main thread only. Before the web view's first commit its first page is
  // still to come: scripts for it wait and run after that commit, in order.
  // Once a page has ended and until the next commit there is none, and what
  // is handed over goes nowhere.
  enum class State : std::uint8_t { FirstToCome, Showing, Ended };
  State state_ = State::FirstToCome;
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

  // Hands a script for one page of a web view (its `page`, ScriptQueue::page())
  // to that page, from any thread: the one way a script reaches a page.
  // Scripts for the first page, given before it commits, run right after it,
  // in order. Nothing reaches a page that replaced that one ("the page is
  // gone"), nor a web view that has been closed ("webview not found"), even
  // when a new one has taken its label. A callback pair needs the
  // callbacks_script hook.
  Status deliver(const WebviewPtr& view, PageScript script);

  // Main thread only.
  // The web view's main frame committed a new document. Unless it is the web
  // view's first, the page before it ends (its serial changes, and what was
  // on its way to it goes nowhere): true. The new page then gets its scripts.
  bool committed(const WebviewPtr& view);
  // The web view's page ended with nothing in its place yet (its content
  // process ended): its serial changes, and nothing is delivered until a new
  // document commits.
  void ended(Webview& view);
  // The web view was closed: its page ends, and nothing reaches it any more.
  void closed(Webview& view);

 private:
  // The page of `q` is over: a new serial, and nothing waits any more.
  static void end_page(ScriptQueue& q);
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
