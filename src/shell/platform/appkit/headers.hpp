#pragma once
// Response headers as AppKit takes them: a dictionary, one value per name.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvel::platform::appkit {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Names are compared without regard to case; the first spelling of a name is
// kept and the values of a repeated name are joined with ", " in order. A
// non-empty `content_type` is added as "Content-Type" unless a header gives one.
[[nodiscard]] Headers fold_headers(const Headers& headers, std::string_view content_type);

}  // namespace morvel::platform::appkit
