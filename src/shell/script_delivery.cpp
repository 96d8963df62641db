#include "shell/script_delivery.hpp"

#include <utility>

#include "shell/app.hpp"
#include "shell/page_scripts.hpp"

namespace morvel::shell {

Status ScriptDelivery::deliver(const WebviewPtr& view, PageScript script) {
  if (!view || view->scripts.closed_.load()) return err("webview not found");
  if (script.page != view->page()) return err("the page is gone");
  if (script.form == ScriptForm::CallbackPair && !hooks_.callbacks_script)
    return err("no script runs the page's callbacks");
  auto run = [this, weak = std::weak_ptr<Webview>(view), script = std::move(script)]() mutable {
    auto v = weak.lock();
    if (!v || v->scripts.closed_.load()) return;
    ScriptQueue& q = v->scripts;
    // The page it was meant for ended while the script waited for the main thread.
    if (script.page != q.page()) return;
    switch (q.state_) {
      case ScriptQueue::State::FirstToCome:
        q.pending_.push_back(std::move(script));
        return;
      case ScriptQueue::State::Showing:
        send(v, std::move(script));
        return;
      case ScriptQueue::State::Ended:
        return;
    }
  };
  if (main_thread_.is_current()) {
    run();
    return ok_status();
  }
  return main_thread_.post(std::move(run));
}

bool ScriptDelivery::committed(const WebviewPtr& view) {
  ScriptQueue& q = view->scripts;
  const bool ended = q.state_ != ScriptQueue::State::FirstToCome;
  if (ended) end_page(q);
  q.state_ = ScriptQueue::State::Showing;
  for (auto& script : std::exchange(q.pending_, {})) send(view, std::move(script));
  return ended;
}

void ScriptDelivery::ended(Webview& view) {
  end_page(view.scripts);
  view.scripts.state_ = ScriptQueue::State::Ended;
}

void ScriptDelivery::closed(Webview& view) {
  view.scripts.closed_ = true;
  ended(view);
}

void ScriptDelivery::end_page(ScriptQueue& q) {
  q.page_.fetch_add(1);
  q.pending_.clear();
  q.turn_.clear();
  q.turn_bytes_ = 0;
}

// The engine takes each evaluation as one message to the page's process, so
// a burst of answers (many calls in flight) would cost one message each. The
// first script of a main-loop turn goes at once, so a lone answer waits for
// nothing; the scripts that follow it in the same turn are joined and go as
// one evaluation when the turn ends, each in its own try block so that a
// script that throws stops none after it, as separate evaluations would not.
// Callback pairs next to each other become one call, which the engine runs
// without compiling it when it is all there is.
void ScriptDelivery::send(const WebviewPtr& view, PageScript script) {
  ScriptQueue& q = view->scripts;
  if (!q.turn_open_) {
    if (main_thread_.post([this, weak = std::weak_ptr<Webview>(view)] {
          if (auto open = weak.lock()) end_turn(open);
        }))
      q.turn_open_ = true;
    std::vector<PageScript> one;
    one.push_back(std::move(script));
    platform_.evaluate_script(view->native, evaluation_text(std::move(one)));
    return;
  }
  q.turn_bytes_ += script.text.size();
  q.turn_.push_back(std::move(script));
  // A turn with much to say says it in parts rather than as one huge script.
  if (q.turn_bytes_ >= limits::kMaxJoinedScriptBytes) send_turn(*view);
}

void ScriptDelivery::end_turn(const WebviewPtr& view) {
  view->scripts.turn_open_ = false;
  if (!view->scripts.closed_.load()) send_turn(*view);
}

void ScriptDelivery::send_turn(Webview& view) {
  auto scripts = std::exchange(view.scripts.turn_, {});
  view.scripts.turn_bytes_ = 0;
  if (!scripts.empty()) platform_.evaluate_script(view.native, evaluation_text(std::move(scripts)));
}

std::string ScriptDelivery::evaluation_text(std::vector<PageScript> scripts) const {
  std::vector<std::string> units;
  std::vector<std::string> pairs;
  auto close_pairs = [&] {
    if (pairs.empty()) return;
    units.push_back(hooks_.callbacks_script(pairs));  // present: deliver checks
    pairs.clear();
  };
  for (auto& script : scripts) {
    if (script.form == ScriptForm::CallbackPair) {
      pairs.push_back(std::move(script.text));
      continue;
    }
    close_pairs();
    units.push_back(std::move(script.text));
  }
  close_pairs();
  return units.size() == 1 ? std::move(units.front()) : joined_scripts(units);
}

}  // namespace morvel::shell
