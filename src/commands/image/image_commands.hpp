#pragma once
#include <string_view>

#include "bridge/bridge.hpp"

namespace morvel::commands {

// Texts of the two image readers this build does not include.
inline constexpr std::string_view kNoImageFromBytes =
    "reading an image from bytes is only supported when the ICO or PNG image support is enabled";
inline constexpr std::string_view kNoImageFromPath =
    "reading an image from a path is only supported when the ICO or PNG image support is enabled";

// The `image` family: images kept in the calling web view's resource table.
void register_image(bridge::Family& family);

}  // namespace morvel::commands
