/*
 * Limits reloads by remembering when recent ones happened, and spaces load attempts with doubling
 * waits up to a ceiling.
 */
#include "shell/page_recovery.hpp"

#include <algorithm>

namespace morvel::shell {

bool ReloadBudget::allow(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= kReloadWindow) reloads_.pop_front();
  if (reloads_.size() >= kReloadsPerWindow) return false;
  // Only granted reloads are recorded, so refusals do not prolong the wait.
  reloads_.push_back(now);
  return true;
}

std::size_t ReloadBudget::used(Clock::time_point now) const {
  return static_cast<std::size_t>(std::count_if(
      reloads_.begin(), reloads_.end(), [&](Clock::time_point t) { return now - t < kReloadWindow; }));
}

std::chrono::seconds RetryBackoff::next() {
  // Doubling stops long before the shift could overflow.
  const unsigned shift = std::min(attempts_, 5u);
  if (attempts_ < 64) ++attempts_;
  // Shift 3 gives 8 seconds; shift 5 gives 32, cut to 30 below.
  const std::chrono::seconds wait = kFirstRetry * (std::chrono::seconds::rep{1} << shift);
  return std::min(wait, kLongestRetry);
}

}  // namespace morvel::shell
