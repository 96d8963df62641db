#include "shell/platform/main_thread_responder.hpp"

namespace morvel::platform {

void MainThreadResponder::answer(std::optional<SchemeResponse> response) {
  if (answered_.exchange(true)) return;  // once
  if (queue_->on_main_thread()) return finish_(std::move(response));
  // The finish function goes with the task: `this` may be destroyed before it runs.
  (void)queue_->post(
      [finish = std::move(finish_), r = std::move(response)]() mutable { finish(std::move(r)); });
}

}  // namespace morvel::platform
