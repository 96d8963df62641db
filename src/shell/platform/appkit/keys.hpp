#pragma once
// Menu shortcuts as AppKit key equivalents. An NSMenuItem matches one
// character (its key equivalent) and a set of modifier flags; keys without a
// character of their own are the private-use characters of NSEvent
// (NSUpArrowFunctionKey = U+F700, NSF1FunctionKey = U+F704, …).
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/platform/platform.hpp"

namespace morvel::platform::appkit {

// NSEventModifierFlags.
inline constexpr std::uint64_t kShiftFlag = std::uint64_t{1} << 17;
inline constexpr std::uint64_t kControlFlag = std::uint64_t{1} << 18;
inline constexpr std::uint64_t kOptionFlag = std::uint64_t{1} << 19;
inline constexpr std::uint64_t kCommandFlag = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kNumericPadFlag = std::uint64_t{1} << 21;  // a key of the numeric keypad

struct KeyEquivalent {
  std::string characters;  // UTF-8, one character; empty: no key equivalent
  std::uint64_t modifier_flags = 0;
  friend bool operator==(const KeyEquivalent&, const KeyEquivalent&) = default;
};

// The modifier flags of the seam's `Modifier` bits.
[[nodiscard]] std::uint64_t modifier_flags(std::uint8_t modifiers);
// The character AppKit matches for a key: a letter in lower case (Shift is in
// the flags), a digit or punctuation as itself, a named key ("F11", "PageUp",
// "Enter", "Comma", "KeyA", "Digit1", "NumpadAdd") as its character. Empty for
// a key that AppKit cannot match (Caps Lock, Num Lock, the volume keys, an
// unknown name).
[[nodiscard]] std::string key_character(std::string_view key);
// Whether the key is one of the numeric keypad ("Numpad7", "NumpadEnter").
[[nodiscard]] bool is_keypad_key(std::string_view key);
// The key equivalent of a shortcut; none without one. A keypad key carries
// kNumericPadFlag, so that it does not answer the main keyboard's key.
[[nodiscard]] KeyEquivalent key_equivalent(const std::optional<Accelerator>& accelerator);

}  // namespace morvel::platform::appkit
