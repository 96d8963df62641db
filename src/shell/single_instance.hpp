#pragma once
// One process per user: whether a launch runs, hands over to the process that
// already runs, or ends. Decided by App::claim_instance before anything opens
// the web data store, so that the store never has two writers.
#include <string>

namespace morvel::shell {

// The exit status of a launch that did not start because another process of
// the application runs and did not take the launch over: no window came, so a
// launcher or a script sees a failure, told apart from a start-up failure (101).
inline constexpr int kNotStartedStatus = 1;

struct LaunchDecision {
  bool run = true;      // false: the process ends now, with `status`
  int status = 0;       // when it does not run
  std::string message;  // for standard error, a line or two; empty: nothing to say
};

}  // namespace morvel::shell
