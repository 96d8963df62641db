/*
 * Keeps count of the calls and bytes a web view has outstanding and refuses what would pass a
 * ceiling. CallBudget::enter charges the shared totals and hands out a Pass, which later charges
 * only the growth of its request or reply and returns what it still holds on release. Where both
 * mutexes are held, the Pass's is taken before the budget's, and that order must stay. RateLimit
 * stands apart and limits events by time.
 */
#include "bridge/admission.hpp"

#include <utility>

namespace morvel::bridge {

std::string too_large_text(std::size_t limit) {
  return "call too large: a call may carry at most " + std::to_string(limit) + " bytes";
}

std::string too_many_calls_text() {
  return "too many calls in flight: a web view may have at most " +
         std::to_string(limits::kMaxCallsInFlight) + " calls holding " +
         std::to_string(limits::kMaxBytesInFlight) + " bytes waiting for their answers";
}

std::string reply_too_large_text() {
  return "reply too large: a reply may carry at most " + std::to_string(limits::kMaxReplyBytes) + " bytes";
}

std::string too_many_listeners_text() {
  return "too many listeners: a web view may have at most " + std::to_string(limits::kMaxListeners) +
         " listeners holding " + std::to_string(limits::kMaxListenerBytes) + " bytes";
}

CallBudget::PassPtr CallBudget::enter(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    // bytes_ never exceeds max_bytes_, so the subtraction cannot wrap, whereas bytes_ + bytes
    // could. With a ceiling of 100 and 70 held, 30 more are admitted and 31 refused.
    if (calls_ >= max_calls_ || bytes > max_bytes_ - bytes_) return nullptr;
    ++calls_;
    bytes_ += bytes;
  }
  return std::make_shared<Pass>(shared_from_this(), bytes);
}

std::size_t CallBudget::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t CallBudget::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

bool CallBudget::grow(std::size_t more) {
  std::lock_guard lock(mutex_);
  if (more > max_bytes_ - bytes_) return false;
  bytes_ += more;
  return true;
}

void CallBudget::give_back(std::size_t calls, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  calls_ -= calls;
  bytes_ -= bytes;
}

bool CallBudget::Pass::hold(std::size_t total) {
  std::lock_guard lock(mutex_);
  if (released_) return false;
  if (total <= request_) return true;
  // Only the difference is charged: going from 40 to 100 asks for 60. A smaller total returned
  // above without shrinking the share.
  if (!budget_->grow(total - request_)) return false;
  request_ = total;
  return true;
}

bool CallBudget::Pass::reserve_reply(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (released_) return false;
  if (bytes <= reply_) return true;
  if (!budget_->grow(bytes - reply_)) return false;
  reply_ = bytes;
  return true;
}

bool CallBudget::Pass::hold_reply(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (released_) return false;
  // The request's bytes go back first so that the reply can use them. With a ceiling of 100, a
  // request of 60 and nothing reserved, a reply of 80 fits only in this order.
  budget_->give_back(0, std::exchange(request_, 0));
  if (bytes <= reply_) return true;
  if (!budget_->grow(bytes - reply_)) return false;
  reply_ = bytes;
  return true;
}

std::size_t CallBudget::Pass::bytes() const {
  std::lock_guard lock(mutex_);
  return request_ + reply_;
}

void CallBudget::Pass::release() {
  std::size_t bytes = 0;
  {
    std::lock_guard lock(mutex_);
    if (released_) return;
    released_ = true;
    // Zeroing both shares makes bytes() report 0 from here on.
    bytes = std::exchange(request_, 0) + std::exchange(reply_, 0);
  }
  budget_->give_back(1, bytes);
}

bool RateLimit::allow(std::chrono::steady_clock::time_point now, std::uint64_t& left_out) {
  std::lock_guard lock(mutex_);
  if (window_start_ == std::chrono::steady_clock::time_point{} ||
      now - window_start_ >= std::chrono::seconds(1)) {
    window_start_ = now;
    in_window_ = 0;
  }
  if (in_window_ >= per_second_) {
    ++refused_;
    return false;
  }
  ++in_window_;
  // Refusals add up across windows until an event passes. With two per second and events at 0.0,
  // 0.1, 0.2, 0.3 and 1.0 s after the first, the third and fourth are refused and the fifth passes
  // with left_out set to 2.
  left_out = std::exchange(refused_, 0);
  return true;
}

}  // namespace morvel::bridge
