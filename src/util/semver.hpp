/*
 * Holds a semantic version as three numbers and two optional texts, which parse fills and
 * to_string joins again.
 */
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvel::util {

// A semantic version: major.minor.patch[-pre-release][+build].
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty: none
  std::string build;        // empty: none

  [[nodiscard]] static std::optional<SemVer> parse(std::string_view text);
  [[nodiscard]] std::string to_string() const;
  // The build part counts too: 1.0.0+a and 1.0.0+b are unequal.
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

}  // namespace morvel::util
