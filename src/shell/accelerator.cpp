/*
 * Turns a text such as "Shift + Alt + K" into a platform Accelerator: modifier bits plus one main
 * key. parse_accelerator() cuts the text at each plus sign, trims and upper-cases the piece, then
 * tries it as a modifier and, failing that, as a key through key_of(). Lookups compare exactly, so
 * the names in both tables have to be upper case. The first unusable piece ends the parse with an
 * error, so a caller gets a complete accelerator or a message, not a partial result.
 */
#include "shell/accelerator.hpp"

#include <algorithm>
#include <string>

#include "util/names.hpp"

namespace morvel::shell {

using platform::Accelerator;

namespace {

struct Token {
  std::string_view name;  // upper case
  std::string_view key;   // as Accelerator::key spells it
};

struct ModifierToken {
  std::string_view name;  // upper case
  std::uint8_t bit;
};

// Several spellings share one bit. CTRL alone means the control key, while the "command or
// control" spellings set the command bit.
constexpr ModifierToken kModifierTokens[] = {
    {"ALT", platform::kOption},
    {"OPTION", platform::kOption},
    {"CTRL", platform::kControl},
    {"CONTROL", platform::kControl},
    {"SHIFT", platform::kShift},
    {"CMD", platform::kCommand},
    {"COMMAND", platform::kCommand},
    {"SUPER", platform::kCommand},
    {"CMDORCTRL", platform::kCommand},
    {"CMDORCONTROL", platform::kCommand},
    {"COMMANDORCTRL", platform::kCommand},
    {"COMMANDORCONTROL", platform::kCommand},
};

// Key names other than single letters and digits, KEYA..KEYZ, DIGIT0..DIGIT9
// and F1..F24 (those follow a pattern).
constexpr Token kKeyTokens[] = {
    {"UP", "Up"},
    {"DOWN", "Down"},
    {"LEFT", "Left"},
    {"RIGHT", "Right"},
    {"ARROWUP", "Up"},
    {"ARROWDOWN", "Down"},
    {"ARROWLEFT", "Left"},
    {"ARROWRIGHT", "Right"},
    {"TAB", "Tab"},
    {"END", "End"},
    {"ESC", "Escape"},
    {"ESCAPE", "Escape"},
    {"HOME", "Home"},
    {"ENTER", "Enter"},
    {"SPACE", " "},
    {"DELETE", "Delete"},
    {"INSERT", "Insert"},
    {"PAGEUP", "PageUp"},
    {"PAGEDOWN", "PageDown"},
    {"BACKSPACE", "Backspace"},
    {"CAPSLOCK", "CapsLock"},
    {"NUMLOCK", "NumLock"},
    {"SCROLLLOCK", "ScrollLock"},
    {"PRINTSCREEN", "PrintScreen"},
    {"PAUSE", "Pause"},
    {"COMMA", ","},
    {"EQUAL", "="},
    {"MINUS", "-"},
    {"PERIOD", "."},
    {"QUOTE", "'"},
    {"SLASH", "/"},
    {"SEMICOLON", ";"},
    {"BACKQUOTE", "`"},
    {"BACKSLASH", "\\"},
    {"BRACKETLEFT", "["},
    {"BRACKETRIGHT", "]"},
    {"PLUS", "+"},
    // The keypad.
    {"NUMADD", "NumpadAdd"},
    {"NUMPADADD", "NumpadAdd"},
    {"NUMSUBTRACT", "NumpadSubtract"},
    {"NUMPADSUBTRACT", "NumpadSubtract"},
    {"NUMMULTIPLY", "NumpadMultiply"},
    {"NUMPADMULTIPLY", "NumpadMultiply"},
    {"NUMDIVIDE", "NumpadDivide"},
    {"NUMPADDIVIDE", "NumpadDivide"},
    {"NUMDECIMAL", "NumpadDecimal"},
    {"NUMPADDECIMAL", "NumpadDecimal"},
    {"NUMENTER", "NumpadEnter"},
    {"NUMPADENTER", "NumpadEnter"},
    {"NUMEQUAL", "NumpadEqual"},
    {"NUMPADEQUAL", "NumpadEqual"},
    // Volume.
    {"AUDIOVOLUMEUP", "AudioVolumeUp"},
    {"VOLUMEUP", "AudioVolumeUp"},
    {"AUDIOVOLUMEDOWN", "AudioVolumeDown"},
    {"VOLUMEDOWN", "AudioVolumeDown"},
    {"AUDIOVOLUMEMUTE", "AudioVolumeMute"},
    {"VOLUMEMUTE", "AudioVolumeMute"},
};

constexpr std::string_view kDigitNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result views the caller's text. A text of nothing but white space gives an empty view, which
// parse_accelerator() reports as an empty token.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Changes ASCII letters only; other bytes pass through unchanged.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Returns a pointer into the table itself, or null when no row has that name.
template <class Row, std::size_t N>
const Row* find(const Row (&table)[N], std::string_view name) {
  auto it = std::find_if(std::begin(table), std::end(table), [&](const Row& r) { return r.name == name; });
  return it == std::end(table) ? nullptr : &*it;
}

// A number 1..24 written without leading zeros, or 0.
int function_key_number(std::string_view digits) {
  // Two digits at most also keeps the sum below from overflowing.
  if (digits.empty() || digits.size() > 2 || digits[0] == '0') return 0;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // "24" gives 2, then 2 * 10 + 4 = 24 and is accepted; "25" gives 0.
  return n <= 24 ? n : 0;
}

// Expects an upper-case name. The patterned names are tried first, then the table; nullopt means
// the name is unknown.
std::optional<std::string> key_of(const std::string& name) {
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // Letters come out in lower case: "K" and "KEYK" both give "k".
  if (name.size() == 1 && letter(name[0])) return std::string(1, static_cast<char>(name[0] - 'A' + 'a'));
  if (name.size() == 1 && digit(name[0])) return name;
  if (name.size() == 4 && name.starts_with("KEY") && letter(name[3]))
    return std::string(1, static_cast<char>(name[3] - 'A' + 'a'));
  if (name.size() == 6 && name.starts_with("DIGIT") && digit(name[5])) return name.substr(5);
  // The exact length check keeps the prefixes apart: "NUMPAD7" fits only the first and "NUM7" only
  // the second, and both give "Numpad7".
  for (std::string_view prefix : {std::string_view("NUMPAD"), std::string_view("NUM")}) {
    if (name.size() == prefix.size() + 1 && name.starts_with(prefix) && digit(name.back()))
      return "Numpad" + std::string(kDigitNames[name.back() - '0']);
  }
  // A bare "F" has already been returned as a letter. A name like "F25" falls through to the table
  // and is not found there.
  if (name.starts_with("F")) {
    if (int n = function_key_number(std::string_view(name).substr(1)); n > 0) return "F" + std::to_string(n);
  }
  if (const Token* t = find(kKeyTokens, name)) return std::string(t->key);
  return std::nullopt;
}

// Serves both ways of breaking the format: a piece after the main key, and no main key at all.
Error invalid_format(std::string_view text) {
  return err("Invalid accelerator format: \"" + std::string(text) +
             "\", an accelerator should have the modifiers first and only one main key, for example: "
             "\"Shift + Alt + K\"");
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  bool have_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view token =
        trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start));
    // Catches an empty text, a leading or trailing plus and two in a row. The plus key therefore
    // has to be written as "Plus", since "Ctrl++" ends here.
    if (token.empty()) return err("Found empty token while parsing accelerator: " + std::string(text));
    // Tested before the lookup, so once a key is set even a modifier is refused, as in "K+Shift".
    if (have_key) return invalid_format(text);
    const std::string name = upper(token);
    if (const ModifierToken* modifier = find(kModifierTokens, name)) {
      // OR makes a repeated modifier harmless; the cast is needed because the operands are
      // promoted to int.
      accelerator.modifiers = static_cast<std::uint8_t>(accelerator.modifiers | modifier->bit);
    } else if (auto key = key_of(name)) {
      accelerator.key = std::move(*key);
      have_key = true;
    } else {
      // Quotes the piece as the caller wrote it, not the upper-cased name.
      return err("Couldn't recognize \"" + std::string(token) +
                 "\" as a valid key for accelerator. Please report this key to the " +
                 std::string(names::kShellWord) + " project so that it can be supported.");
    }
    if (plus == std::string_view::npos) break;
    // After a trailing plus, start equals text.size(); substr() still accepts that and yields the
    // empty token refused above.
    start = plus + 1;
  }
  // Reached with modifiers alone, as in "Ctrl+Shift".
  if (!have_key) return invalid_format(text);
  return accelerator;
}

}  // namespace morvel::shell
