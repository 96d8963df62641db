#include "shell/platform/appkit/keys.hpp"

#include <array>
#include <utility>

namespace morvel::platform::appkit {

namespace {

// Encodes up to U+FFFF, which covers the table and the function keys. F11, U+F70E, takes the
// three-byte branch and becomes EF 9C 8E.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Changes A to Z only, whatever the locale, so the bytes of a multi-byte character stay intact.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Named keys, lower case, and the character AppKit matches for each.
constexpr std::pair<std::string_view, char32_t> kNamedKeys[] = {
    {"up", 0xF700},
    {"arrowup", 0xF700},
    {"down", 0xF701},
    {"arrowdown", 0xF701},
    {"left", 0xF702},
    {"arrowleft", 0xF702},
    {"right", 0xF703},
    {"arrowright", 0xF703},
    {"insert", 0xF727},
    {"delete", 0xF728},
    {"home", 0xF729},
    {"end", 0xF72B},
    {"pageup", 0xF72C},
    {"pagedown", 0xF72D},
    {"enter", U'\r'},
    {"return", U'\r'},
    {"tab", U'\t'},
    {"space", U' '},
    {"escape", 0x1B},
    {"esc", 0x1B},
    {"backspace", 0x08},
    {"comma", U','},
    {"period", U'.'},
    {"equal", U'='},
    {"minus", U'-'},
    {"plus", U'+'},
    {"slash", U'/'},
    {"backslash", U'\\'},
    {"semicolon", U';'},
    {"quote", U'\''},
    {"backquote", U'`'},
    {"bracketleft", U'['},
    {"bracketright", U']'},
    {"printscreen", 0xF72E},
    {"scrolllock", 0xF72F},
    {"pause", 0xF730},
    // The keypad's keys other than its digits (NSEnterCharacter for its Enter).
    {"numpadadd", U'+'},
    {"numpadsubtract", U'-'},
    {"numpadmultiply", U'*'},
    {"numpaddivide", U'/'},
    {"numpaddecimal", U'.'},
    {"numpadequal", U'='},
    {"numpadenter", 0x03},
};

constexpr char32_t kF1FunctionKey = 0xF704;  // NSF1FunctionKey; F2 … F35 follow

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "numpad7", "num7", "numpadadd": the keypad's names, lower case.
bool keypad_name(std::string_view name) {
  // Tests the shape of the name only: "numpadxyz" passes here, and is_keypad_key() rejects it
  // because it has no character.
  return (name.starts_with("numpad") && name.size() > 6) ||
         (name.size() == 4 && name.starts_with("num") && is_digit(name[3]));
}

}  // namespace

// Each seam bit is tested by itself; bits other than these four are ignored.
std::uint64_t modifier_flags(std::uint8_t modifiers) {
  std::uint64_t flags = 0;
  if ((modifiers & kCommand) != 0) flags |= kCommandFlag;
  if ((modifiers & kShift) != 0) flags |= kShiftFlag;
  if ((modifiers & kOption) != 0) flags |= kOptionFlag;
  if ((modifiers & kControl) != 0) flags |= kControlFlag;
  return flags;
}

std::string key_character(std::string_view key) {
  if (key.empty()) return {};
  // One character (possibly more than one byte): itself, a letter in lower case.
  const auto lead = static_cast<unsigned char>(key[0]);
  // The lead byte tells how many bytes its UTF-8 character takes. A key of exactly that size is a
  // single character and is returned before any name is tried, so "F" is the letter f, not a
  // function key.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (key.size() == length) return length == 1 ? lower(key) : std::string(key);

  const std::string name = lower(key);
  for (const auto& [n, c] : kNamedKeys)
    if (n == name) return utf8(c);
  // Accepts one or two digits after the f, so stoi() gets nothing but digits and a small number.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' && is_digit(name[1]) &&
      (name.size() == 2 || is_digit(name[2]))) {
    const int n = std::stoi(name.substr(1));
    // Function keys are consecutive: F11 is U+F704 plus 10, U+F70E. F0 and numbers above 24 give
    // no character.
    if (n >= 1 && n <= 24) return utf8(kF1FunctionKey + static_cast<char32_t>(n - 1));
    return {};
  }
  if (name.size() == 4 && name.starts_with("key") && name[3] >= 'a' && name[3] <= 'z') return name.substr(3);
  // "Digit7", "Numpad7" and "Num7" all give "7". The exact length check keeps "num" from matching
  // the longer "numpad" names.
  for (std::string_view prefix : {"digit", "numpad", "num"}) {
    if (name.size() == prefix.size() + 1 && name.starts_with(prefix) && is_digit(name.back()))
      return name.substr(prefix.size());
  }
  return {};
}

// "Numpad7" and "7" share a character, so the keypad is recognised by the name, not by the result
// of key_character().
bool is_keypad_key(std::string_view key) { return keypad_name(lower(key)) && !key_character(key).empty(); }

KeyEquivalent key_equivalent(const std::optional<Accelerator>& accelerator) {
  if (!accelerator) return {};
  std::string characters = key_character(accelerator->key);
  // Without a character the modifiers are dropped too, so the result equals that of no shortcut at
  // all.
  if (characters.empty()) return {};
  std::uint64_t flags = modifier_flags(accelerator->modifiers);
  if (is_keypad_key(accelerator->key)) flags |= kNumericPadFlag;
  return {std::move(characters), flags};
}

}  // namespace morvel::platform::appkit
