#include "shell/platform/appkit/headers.hpp"

#include <algorithm>

namespace morvel::platform::appkit {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

Headers fold_headers(const Headers& headers, std::string_view content_type) {
  Headers folded;
  for (const auto& header : headers) {
    auto it = std::find_if(folded.begin(), folded.end(),
                           [&](const auto& h) { return same_name(h.first, header.first); });
    if (it == folded.end()) {
      folded.push_back(header);
    } else {
      it->second += ", ";
      it->second += header.second;
    }
  }
  const bool has_type = std::any_of(folded.begin(), folded.end(),
                                    [](const auto& h) { return same_name(h.first, "Content-Type"); });
  if (!content_type.empty() && !has_type) folded.emplace_back("Content-Type", std::string(content_type));
  return folded;
}

}  // namespace morvel::platform::appkit
