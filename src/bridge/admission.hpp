#pragma once
// What one web view's page may have the bridge hold for it at once (the
// ceilings are in util/page_limits.hpp), and the texts a page gets past them.
// Every call whose key matched is admitted against its web view's budget
// before its text or body is read, parsed or queued on the task pool. It
// holds its share until its reply has been handed to the engine: the bytes
// of its request while the request is kept, then those of its reply, which
// the budget must be able to hold before the reply goes (else the call is
// answered with the error instead). A call the budget cannot take is
// answered at once with an error. So no page, keyed or not, can make the
// shell queue work or hold memory without a bound.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "util/page_limits.hpp"

namespace morvel::bridge {

// The answers past those ceilings.
[[nodiscard]] std::string too_large_text(std::size_t limit);
[[nodiscard]] std::string too_many_calls_text();
// A reply longer than limits::kMaxReplyBytes.
[[nodiscard]] std::string reply_too_large_text();
// A listen past the web view's ceilings of listeners.
[[nodiscard]] std::string too_many_listeners_text();

// Calls admitted for one web view and the bytes they hold. Any thread.
class CallBudget : public std::enable_shared_from_this<CallBudget> {
 public:
  CallBudget(std::size_t max_calls, std::size_t max_bytes) : max_calls_(max_calls), max_bytes_(max_bytes) {}
  CallBudget(const CallBudget&) = delete;
  CallBudget& operator=(const CallBudget&) = delete;

  // One admitted call. Its share goes back when it is released or destroyed.
  class Pass {
   public:
    // Made by CallBudget::enter, which has counted it.
    Pass(std::shared_ptr<CallBudget> budget, std::size_t bytes)
        : budget_(std::move(budget)), request_(bytes) {}
    ~Pass() { release(); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    // Raises the bytes of the call's request to `total` (while its body is
    // read); false, with nothing changed, when the budget cannot hold that
    // many more. Any thread.
    [[nodiscard]] bool hold(std::size_t total);
    // Makes room for a reply of `bytes` before it is built, beside the
    // request; false, with nothing changed, when the budget cannot hold it.
    [[nodiscard]] bool reserve_reply(std::size_t bytes);
    // The request has been let go and the reply of `bytes` is on its way:
    // the call holds the reply's bytes instead (at least what was reserved).
    // The request's share goes back in any case; false, when the budget
    // cannot hold the reply.
    [[nodiscard]] bool hold_reply(std::size_t bytes);
    // Gives the share back; once (later calls do nothing).
    void release();

    [[nodiscard]] std::size_t bytes() const;

   private:
    std::shared_ptr<CallBudget> budget_;
    mutable std::mutex mutex_;
    std::size_t request_ = 0;
    std::size_t reply_ = 0;
    bool released_ = false;
  };
  using PassPtr = std::shared_ptr<Pass>;

  // Admits one call holding `bytes`; nothing when that would pass a ceiling.
  [[nodiscard]] PassPtr enter(std::size_t bytes);

  [[nodiscard]] std::size_t calls() const;
  [[nodiscard]] std::size_t bytes() const;

 private:
  bool grow(std::size_t more);
  void give_back(std::size_t calls, std::size_t bytes);

  const std::size_t max_calls_;
  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  std::size_t calls_ = 0;
  std::size_t bytes_ = 0;
};

// At most `per_second` events in any one second; the ones past it are counted.
class RateLimit {
 public:
  explicit RateLimit(std::size_t per_second) : per_second_(per_second) {}
  // Whether an event may happen now; when it may, `left_out` is the number of
  // events refused since the last one allowed.
  [[nodiscard]] bool allow(std::chrono::steady_clock::time_point now, std::uint64_t& left_out);

 private:
  const std::size_t per_second_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point window_start_{};
  std::size_t in_window_ = 0;
  std::uint64_t refused_ = 0;
};

}  // namespace morvel::bridge
