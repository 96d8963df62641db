// Must not compile: a generic overload would answer for changes added later.
#include "shell/platform/platform.hpp"
#include "util/overload.hpp"

namespace c = morvel::platform::app_change;

bool supports(const morvel::platform::AppChange& change) {
  return morvel::exhaustive_visit(morvel::Overload{
                                      [](const c::SetDockVisible&) { return false; },
                                      [](const auto&) { return true; },
                                  },
                                  change);
}
