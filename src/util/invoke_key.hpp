#pragma once
// The invoke key as the receiving ends check it: compared in constant time,
// and found at the end of a posted envelope without parsing it. Header-only:
// the bridge and the GTK web-process extension (which links nothing of ours)
// check it with the same code, and report a mismatch with the same line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/names.hpp"

namespace morvel::util {

// Constant-time comparison of two keys (the time depends only on the lengths).
[[nodiscard]] inline bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff = static_cast<unsigned char>(diff |
                                      (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return diff == 0;
}

// Whether the text ends with the invoke-key member as the bootstrap writes it,
// `,"<invoke-key field>":"<key>"}`, the key written without escapes (its
// alphabet needs none), and that key is `key`. The key is compared in
// constant time; the time depends only on the lengths. In a text that is
// valid JSON such an ending is the last member of the top-level object: its
// quotes cannot belong to another string, since neither the field nor the key
// holds a quote or a backslash. An empty key matches nothing.
[[nodiscard]] inline bool envelope_key_matches(std::string_view text, std::string_view key) {
  if (key.empty()) return false;
  // `,"<field>":"` before the key and `"}` after it.
  const std::size_t field_size = names::kInvokeKeyField.size();
  const std::size_t before = 2 + field_size + 3;
  if (text.size() < before + key.size() + 2) return false;
  const std::string_view tail = text.substr(text.size() - (before + key.size() + 2));
  const bool framed = tail.starts_with(",\"") && tail.substr(2, field_size) == names::kInvokeKeyField &&
                      tail.substr(2 + field_size, 3) == "\":\"" && tail.ends_with("\"}");
  // Compared whatever the framing, so that the time does not tell which part differed.
  const bool same = keys_equal(tail.substr(before, key.size()), key);
  return framed && same;
}

// The line written to standard error for calls dropped on their key, at most
// once a second; `left_out` counts those dropped since the last line.
[[nodiscard]] inline std::string wrong_key_line(std::uint64_t left_out) {
  std::string line = "bridge call dropped: its invoke key does not match this run's key";
  if (left_out > 0) line += " (and " + std::to_string(left_out) + " more since the last such line)";
  line += "\n";
  return line;
}

}  // namespace morvel::util
