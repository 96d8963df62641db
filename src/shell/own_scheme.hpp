#pragma once
// The shell's own scheme: "<own scheme>://localhost/<path>" serves the
// embedded asset table.
#include <string_view>

#include "context/app_context.hpp"
#include "shell/platform/platform.hpp"

namespace morvel::shell {

// Content type from a path's extension; "application/octet-stream" if unknown.
[[nodiscard]] std::string_view content_type_for(std::string_view path);

// The asset named by the URI's path (percent-decoded, "/" meaning
// "index.html"), or a 404 naming the missing path. No Content-Security-Policy
// header is added.
[[nodiscard]] platform::SchemeResponse serve_asset(const context::Assets& assets, std::string_view uri);

}  // namespace morvel::shell
