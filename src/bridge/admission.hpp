#pragma once
// What one web view's page may have the bridge hold for it at once (the
// ceilings are in util/page_limits.hpp). Every call whose key matched is admitted
// against its web view's budget before its text or body is read, parsed or
// queued on the task pool, and holds its share until it is answered; a call
// the budget cannot take is answered at once with an error. So no page, keyed
// or not, can make the shell queue work or hold memory without a bound.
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
    Pass(std::shared_ptr<CallBudget> budget, std::size_t bytes) : budget_(std::move(budget)), bytes_(bytes) {}
    ~Pass() { release(); }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    // Raises the bytes this call holds to `total`; false, with nothing
    // changed, when the budget cannot hold that many more. Any thread.
    [[nodiscard]] bool hold(std::size_t total);
    // Gives the share back; once (later calls do nothing).
    void release();

   private:
    std::shared_ptr<CallBudget> budget_;
    std::mutex mutex_;
    std::size_t bytes_ = 0;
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
