#pragma once
// What kind of main-frame load failure an NSError of WebKit on macOS is: its
// domain and code, as Foundation and WebKit number them, made into the seam's
// LoadFailureKind. Toolkit-free, so it is tested everywhere.
#include <string_view>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

[[nodiscard]] LoadFailureKind load_failure_kind(std::string_view domain, long code);

}  // namespace morvel::platform::appkit
