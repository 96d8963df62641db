#include "util/glob.hpp"

#include <fnmatch.h>

namespace morvel::util {

Glob::Glob(std::string pattern)
    : pattern_(std::move(pattern)), literal_(pattern_.find_first_of("*?[\\") == std::string::npos) {}

bool Glob::matches(std::string_view label) const {
  if (literal_) return label == pattern_;
  // fnmatch reads NUL-terminated texts; a label with a NUL inside could only
  // match through its truncated prefix, so it matches nothing.
  if (label.find('\0') != std::string_view::npos) return false;
  return fnmatch(pattern_.c_str(), std::string(label).c_str(), 0) == 0;
}

}  // namespace morvel::util
