#pragma once
// How a web view's page recovers by itself: the budget of reloads after its
// content process ended, and the back-off between attempts to load a page
// that the network could not bring, as pure arithmetic on a given clock.
// page_recovery.cpp also holds the App's side, which applies them: the
// reload after a crash, the shell's offline, not-secure and crashed pages,
// and the retries.
#include <array>
#include <chrono>
#include <cstddef>
#include <deque>

namespace morvel::shell {

using Clock = std::chrono::steady_clock;

// A page is reloaded after its content process ended, at most this many times
// within the window; an end beyond that shows the shell's error page instead.
inline constexpr std::size_t kReloadsPerWindow = 3;
inline constexpr Clock::duration kReloadWindow = std::chrono::minutes(1);

class ReloadBudget {
 public:
  // An end of the content process at `now`: true when a reload is within the
  // budget (the reload is counted), false when the budget is spent.
  bool allow(Clock::time_point now);
  // Reloads counted within the window before `now`.
  [[nodiscard]] std::size_t used(Clock::time_point now) const;

 private:
  std::deque<Clock::time_point> reloads_;
};

// The waits before each attempt to load the service's page that the network
// could not bring, in order; the last one repeats for every further attempt.
inline constexpr std::array<std::chrono::seconds, 6> kRetryWaits{
    std::chrono::seconds{1}, std::chrono::seconds{2},  std::chrono::seconds{4},
    std::chrono::seconds{8}, std::chrono::seconds{16}, std::chrono::seconds{30}};

class RetryBackoff {
 public:
  // The wait before the next attempt (kRetryWaits, in turn).
  std::chrono::seconds next();
  // The page loaded: the next failure starts again at the first wait.
  void reset() { attempts_ = 0; }

 private:
  std::size_t attempts_ = 0;  // stops counting at the last wait
};

}  // namespace morvel::shell
