#pragma once
// The responder a backend hands the core with each scheme request it parks:
// it takes the first answer (a response or a failure) and ignores the rest,
// and hands that answer to the backend's `finish` on the main thread, at once
// when answered there, else through the main queue. Once the queue has ended
// the answer is dropped: `finish` never runs after the loop, so it may refer
// to the platform that made it.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "shell/platform/main_queue.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::platform {

class MainThreadResponder final : public SchemeResponder {
 public:
  // Answers the parked request: with a response, or (nothing) with a network error.
  using Finish = std::function<void(std::optional<SchemeResponse>)>;

  MainThreadResponder(std::shared_ptr<MainQueue> queue, Finish finish)
      : queue_(std::move(queue)), finish_(std::move(finish)) {}

  void respond(SchemeResponse response) override { answer(std::move(response)); }
  void fail() override { answer(std::nullopt); }

 private:
  void answer(std::optional<SchemeResponse> response);

  std::shared_ptr<MainQueue> queue_;
  Finish finish_;
  std::atomic<bool> answered_{false};
};

}  // namespace morvel::platform
