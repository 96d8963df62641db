#pragma once
#include "bridge/bridge.hpp"

namespace morvel::commands {

// The `path` family: path arithmetic on text and the base directories.
void register_path(bridge::Family& family);

}  // namespace morvel::commands
