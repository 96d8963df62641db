#pragma once
#include "bridge/bridge.hpp"

namespace morvel::commands {

// The `resources` family: releasing objects a page holds by number.
void register_resources(bridge::Family& family);

}  // namespace morvel::commands
