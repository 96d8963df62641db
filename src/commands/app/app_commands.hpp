#pragma once
#include <string_view>

#include "bridge/bridge.hpp"

namespace morvel::commands {

// The `app` family: facts about the application.
void register_app(bridge::Family& family);

// The packaging kind read from the executable's marker ("app" as built).
[[nodiscard]] std::string_view packaging_kind();

}  // namespace morvel::commands
