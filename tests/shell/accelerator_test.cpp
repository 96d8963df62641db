// Shortcut texts: the one parser of the application menu and of page menus.
#include <gtest/gtest.h>

#include "shell/accelerator.hpp"
#include "shell/menu.hpp"

using namespace morvel;
using platform::Accelerator;

namespace {

// Modifiers are bits joined with |, so their order in a text leaves no trace in the result.
// CmdOrCtrl and its longer spellings set the Command bit alone, while Ctrl sets the Control bit.
constexpr auto kCmd = platform::kCommand;
constexpr auto kShift = platform::kShift;
constexpr auto kAlt = platform::kOption;
constexpr auto kCtrl = platform::kControl;

// Starts with a full stop because it follows the sentence that names the key. The rows compare
// whole texts, so a change of wording in the parser must be made here too.
const std::string kReport = ". Please report this key to the Morvel project so that it can be supported.";

}  // namespace

// Each token is trimmed and matched without case, then turned into one fixed spelling of the key:
// "DIGIT5" becomes "5", "f24" becomes "F24", "Num0" becomes "Numpad0" and "ArrowUp" becomes "Up".
// Letters end up in lower case.
TEST(Accelerator, ReadsModifiersAndKeysWithoutRegardToCaseOrSpaces) {
  struct Case {
    const char* text;
    // Modifier bits first, then the key; 0 stands for a key pressed alone.
    Accelerator expected;
  };
  // Super and Command set the same bit, so a text naming both is accepted and gives it once. The
  // plus key has to be written "Plus", because "+" itself separates the tokens.
  for (const auto& c : std::vector<Case>{
           {"CmdOrCtrl+Q", {kCmd, "q"}},
           {"  shift +  alt + k ", {kShift | kAlt, "k"}},
           {"Option+Control+Super+Command+Z", {kAlt | kCtrl | kCmd, "z"}},
           {"CommandOrControl+Shift+DIGIT5", {kCmd | kShift, "5"}},
           {"cmdorcontrol+KeyA", {kCmd, "a"}},
           {"CommandOrCtrl+7", {kCmd, "7"}},
           {"Ctrl+Cmd+F", {kCtrl | kCmd, "f"}},
           {"Ctrl+z", {kCtrl, "z"}},
           {"A", {0, "a"}},
           {"F1", {0, "F1"}},
           {"f24", {0, "F24"}},
           {"Alt+Num0", {kAlt, "Numpad0"}},
           {"Numpad9", {0, "Numpad9"}},
           {"NumpadAdd", {0, "NumpadAdd"}},
           {"NumSubtract", {0, "NumpadSubtract"}},
           {"ArrowUp", {0, "Up"}},
           {"Left", {0, "Left"}},
           {"Esc", {0, "Escape"}},
           {"Enter", {0, "Enter"}},
           {"Shift+Space", {kShift, " "}},
           {"PageDown", {0, "PageDown"}},
           {"Backspace", {0, "Backspace"}},
           {"CapsLock", {0, "CapsLock"}},
           {"Ctrl+Plus", {kCtrl, "+"}},
           {"Ctrl+Comma", {kCtrl, ","}},
           {"BracketLeft", {0, "["}},
           {"Backslash", {0, "\\"}},
           {"Backquote", {0, "`"}},
           {"Quote", {0, "'"}},
           {"AudioVolumeUp", {0, "AudioVolumeUp"}},
           {"VolumeMute", {0, "AudioVolumeMute"}},
       }) {
    auto r = shell::parse_accelerator(c.text);
    // Must be an ASSERT: the next line reads the value, which a refused text does not have.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().text;
    EXPECT_EQ(*r, c.expected) << c.text;
  }
}

// An empty token and a wrong order quote the whole text, while an unknown key is quoted alone,
// trimmed but with its inner spaces: "Ctrl + page up" names "page up".
TEST(Accelerator, RefusesWithTheThreeTexts) {
  // Begins with the quotation mark that closes the quoted text, since each row puts its own text
  // in front.
  const std::string format_tail =
      "\", an accelerator should have the modifiers first and only one main key, for example: \"Shift + Alt "
      "+ K\"";
  struct Case {
    std::string text;
    std::string error;
  };
  // Function keys run from F1 to F24 without leading zeros, so F0, F01 and F25 are unknown. Once a
  // main key has been read, whatever token follows is a format error: "A+Foo" fails on its form
  // before Foo is looked up, and "Ctrl+K+Shift" fails although Shift is a valid modifier. A token
  // of spaces counts as empty.
  for (const auto& c : std::vector<Case>{
           {"", "Found empty token while parsing accelerator: "},
           {"Ctrl+", "Found empty token while parsing accelerator: Ctrl+"},
           {"Ctrl++A", "Found empty token while parsing accelerator: Ctrl++A"},
           {"Ctrl+ +A", "Found empty token while parsing accelerator: Ctrl+ +A"},
           {"+", "Found empty token while parsing accelerator: +"},
           {"A+B", "Invalid accelerator format: \"A+B" + format_tail},
           {"Ctrl+K+Shift", "Invalid accelerator format: \"Ctrl+K+Shift" + format_tail},
           {"Shift+Alt", "Invalid accelerator format: \"Shift+Alt" + format_tail},
           {"Ctrl+Foo", "Couldn't recognize \"Foo\" as a valid key for accelerator" + kReport},
           {"Ctrl + page up", "Couldn't recognize \"page up\" as a valid key for accelerator" + kReport},
           {"F25", "Couldn't recognize \"F25\" as a valid key for accelerator" + kReport},
           {"F0", "Couldn't recognize \"F0\" as a valid key for accelerator" + kReport},
           {"F01", "Couldn't recognize \"F01\" as a valid key for accelerator" + kReport},
           {"Num10", "Couldn't recognize \"Num10\" as a valid key for accelerator" + kReport},
           {"KeyAB", "Couldn't recognize \"KeyAB\" as a valid key for accelerator" + kReport},
           {"Ctrl+,", "Couldn't recognize \",\" as a valid key for accelerator" + kReport},
           {"Ctrl+é", "Couldn't recognize \"é\" as a valid key for accelerator" + kReport},
           // The first problem met, from the left, decides.
           {"Foo+A+", "Couldn't recognize \"Foo\" as a valid key for accelerator" + kReport},
           {"A+Foo", "Invalid accelerator format: \"A+Foo" + format_tail},
       }) {
    auto r = shell::parse_accelerator(c.text);
    // Stops the test here, as an accepted text has no error to read below.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().text, c.error) << c.text;
  }
}

// The standard items take their shortcuts from the same parser.
TEST(Accelerator, StandardItemsShortcuts) {
  using K = shell::PredefinedKind;
  struct Case {
    K kind;
    // Nothing means that the item has no shortcut at all, which differs from an accelerator with 0
    // modifiers.
    std::optional<Accelerator> expected;
  };
  // The items without a shortcut are listed as well, so giving one of them a key by accident fails
  // here. Fullscreen expects the same value that "Ctrl+Cmd+F" parses to above.
  for (const auto& c : std::vector<Case>{{K::Copy, Accelerator{kCmd, "c"}},
                                         {K::Redo, Accelerator{kCmd | kShift, "z"}},
                                         {K::Fullscreen, Accelerator{kCtrl | kCmd, "f"}},
                                         {K::Hide, Accelerator{kCmd, "h"}},
                                         {K::HideOthers, Accelerator{kAlt | kCmd, "h"}},
                                         {K::Quit, Accelerator{kCmd, "q"}},
                                         {K::CloseWindow, Accelerator{kCmd, "w"}},
                                         {K::Maximize, std::nullopt},
                                         {K::ShowAll, std::nullopt},
                                         {K::About, std::nullopt},
                                         {K::Separator, std::nullopt}})
    EXPECT_EQ(shell::default_accelerator(c.kind), c.expected) << shell::to_string(c.kind);
}
