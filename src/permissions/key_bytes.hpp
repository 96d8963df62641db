#pragma once
// Byte helpers for the decision's hot path: hashing and comparing command keys
// and plugin names (short texts, usually 3 to 40 bytes) without calls into the
// C library.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvel::permissions::detail {

inline std::uint64_t load8(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

inline std::uint32_t load4(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The bytes of a text shorter than 8, packed into one word with two
// overlapping loads (or byte by byte below 4).
inline std::uint64_t load_short(const char* p, std::size_t n) noexcept {
  if (n >= 4) return (std::uint64_t{load4(p + n - 4)} << 32) | load4(p);
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return w;
}

inline std::uint64_t mix(std::uint64_t x) noexcept {
  x *= 0xbf58476d1ce4e5b9ULL;
  return x ^ (x >> 31);
}

// A word-at-a-time hash: "plugin:window|title" (19 bytes) costs three
// multiplications where a byte-wise hash would cost nineteen.
inline std::uint64_t hash_key(std::string_view key) noexcept {
  const char* p = key.data();
  std::size_t n = key.size();
  std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ n;
  if (n < 8) return mix(mix(h ^ load_short(p, n)));
  for (; n > 8; p += 8, n -= 8) h = mix(h ^ load8(p));
  return mix(mix(h ^ load8(p + n - 8)));  // the last 8 bytes, overlapping the previous word
}

// Byte-wise equality, word by word.
inline bool same_bytes(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  std::size_t n = a.size();
  if (n < 8) return load_short(p, n) == load_short(q, n);
  for (; n > 8; p += 8, q += 8, n -= 8)
    if (load8(p) != load8(q)) return false;
  return load8(p + n - 8) == load8(q + n - 8);
}

// ASCII case-insensitive equality of a URL's scheme or host with a text that
// is already lower-case, a word at a time. Setting bit 0x20 of every byte folds
// A-Z onto a-z. It also maps some other bytes onto others, but only control
// characters onto printable ones, and RFC 3986 allows none of those in a
// scheme or a host; every byte a lower-case scheme or host may hold already
// has the bit set. So for parsed schemes and hosts the comparison is exact.
inline bool equals_folded(std::string_view text, std::string_view lower) noexcept {
  constexpr std::uint64_t kFold = 0x2020202020202020ULL;
  if (text.size() != lower.size()) return false;
  const char* p = text.data();
  const char* q = lower.data();
  std::size_t n = text.size();
  if (n < 8) return (load_short(p, n) | kFold) == (load_short(q, n) | kFold);
  for (; n > 8; p += 8, q += 8, n -= 8)
    if ((load8(p) | kFold) != (load8(q) | kFold)) return false;
  return (load8(p + n - 8) | kFold) == (load8(q + n - 8) | kFold);
}

}  // namespace morvel::permissions::detail
