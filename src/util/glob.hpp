#pragma once
#include <string>
#include <string_view>

namespace morvel::util {

// Shell-style glob over a whole label, case-sensitive: "*", "?", "[...]", "[!...]".
// A pattern without metacharacters is compared directly.
class Glob {
 public:
  explicit Glob(std::string pattern);
  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& pattern() const { return pattern_; }
  friend bool operator==(const Glob& a, const Glob& b) { return a.pattern_ == b.pattern_; }

 private:
  std::string pattern_;
  bool literal_;
};

}  // namespace morvel::util
