// The assembled bootstrap scripts: order, frame choice, conditions and the
// values written into them. What the scripts do in a page is tested under Node
// (scripts_test.js) and in the real engine.
#include "bridge/bootstrap.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/embedded_file.hpp"
#include "util/names.hpp"

namespace morvel::bridge::generated {
// The explicit extern is needed because a const object at namespace scope has internal linkage by
// default. The array is declared without a bound, so its length has to come from the separate
// count.
extern const EmbeddedFile bootstrap_templates[];
extern const std::size_t bootstrap_templates_count;
}  // namespace morvel::bridge::generated

namespace morvel::bridge {
namespace {

using platform::UserScript;

// Adds quotes but escapes nothing, so it matches a JSON string literal only for values that need
// no escaping.
std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Counts overlapping matches too, since each search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
std::size_t count(std::string_view haystack, std::string_view needle) {
  std::size_t n = 0;
  for (auto pos = haystack.find(needle); pos != std::string_view::npos; pos = haystack.find(needle, pos + 1))
    ++n;
  return n;
}

// Indexes of the scripts that contain `needle`.
std::set<std::size_t> where(const std::vector<UserScript>& scripts, std::string_view needle) {
  // Returning the set of indexes lets one equality check prove both that a text is present where
  // expected and that it is absent everywhere else.
  std::set<std::size_t> found;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    if (scripts[i].source.find(needle) != std::string::npos) found.insert(i);
  }
  return found;
}

// Punctuation is mixed in, but no quote or backslash, so the key reads the same raw and inside a
// JSON literal. Both forms are searched for below.
constexpr std::string_view kKey = "K3y.of-20+chars!Z85x";

// The plugin sources are passed as views, so their text must outlive the returned options; the
// callers here pass string literals.
BootstrapOptions options(bool freeze, bool https, bool zoom, std::vector<std::string_view> plugins,
                         std::string_view os = "linux") {
  BootstrapOptions o;
  o.invoke_key = kKey;
  o.window_label = "main";
  o.webview_label = "main";
  o.os_name = os;
  o.freeze_prototype = freeze;
  o.use_https_scheme = https;
  o.zoom_hotkeys = zoom;
  o.plugin_scripts = std::move(plugins);
  return o;
}

struct Layout {
  const char* name;
  BootstrapOptions options;
};

// The middle layouts each change one thing from the plain one, so a failure points at that option.
// The last combines them all and gives 9 + 1 + 1 = 11 scripts, with the plugin at index 9 and zoom
// at 10.
std::vector<Layout> layouts() {
  return {
      {"application", options(false, false, false, {})},
      {"freeze", options(true, false, false, {})},
      {"https", options(false, true, false, {})},
      {"zoom", options(false, false, true, {})},
      {"plugins", options(false, false, false, {"/*plugin one*/", "/*plugin two*/"})},
      {"everything", options(true, true, true, {"/*plugin one*/"}, "macos")},
  };
}

TEST(BootstrapScripts, EachScriptIsFoundWhereItsNumberSaysAndOnlyThere) {
  for (const auto& [name, o] : layouts()) {
    SCOPED_TRACE(name);
    const auto scripts = bootstrap_scripts(o);
    const std::size_t plugins = o.plugin_scripts.size();
    // Nine scripts are fixed, plugins follow them, and zoom comes last if enabled. This is an
    // ASSERT because the checks below index into the vector by that arithmetic.
    ASSERT_EQ(scripts.size(), 9 + plugins + (o.zoom_hotkeys ? 1 : 0));
    for (const auto& s : scripts) EXPECT_TRUE(s.main_frame_only);

    // A text that only the script of that position may contain.
    const std::vector<std::pair<std::string, std::size_t>> markers = {
        {"messageHandlers", 0},
        {quoted(names::kShellPresenceFlag), 1},
        {quoted(kKey), 2},
        {quoted(names::kInvokeKeyHeader), 2},
        {"currentWebview", 3},
        {quoted(names::kPatternDescriptor), 4},
        {"transformCallback", 4},
        {quoted(names::kListenersFunction), 4},
        {"delimiter", 5},
        {quoted(names::kEventSupportGlobal), 6},
        {quoted(names::kDragRegionAttribute), 7},
        {"plugin:webview|print", 8},
    };
    for (const auto& [marker, index] : markers) {
      // Equality with a one-element set fails both when the marker is missing and when a second
      // script contains it. A new script that mentions one of these texts therefore breaks this
      // test.
      EXPECT_EQ(where(scripts, marker), std::set<std::size_t>{index}) << marker;
    }
    // Plugin sources must come through unchanged and in the order given, starting right after the
    // fixed nine.
    for (std::size_t p = 0; p < plugins; ++p) EXPECT_EQ(scripts[9 + p].source, o.plugin_scripts[p]);
    const auto zoom = where(scripts, "plugin:webview|set_webview_zoom");
    if (o.zoom_hotkeys) {
      EXPECT_EQ(zoom, std::set<std::size_t>{scripts.size() - 1});
    } else {
      EXPECT_TRUE(zoom.empty());
    }
  }
}

TEST(BootstrapScripts, InvokeKeyIsWrittenOnceInsideTheInvokeScript) {
  for (const auto& [name, o] : layouts()) {
    SCOPED_TRACE(name);
    const auto scripts = bootstrap_scripts(o);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      // The key is counted without quotes, so a copy embedded in a longer string is caught too.
      // Plugin scripts are covered as well, because the loop runs over all scripts.
      EXPECT_EQ(count(scripts[i].source, kKey), i == 2 ? 1U : 0U) << "script " << i;
    }
  }
}

TEST(BootstrapScripts, PrototypeFreezeOnlyWhenEnabledAndFirstInTheCombinedScript) {
  const std::string_view freeze = "Object.freeze(Object.prototype)";
  for (const auto& [name, o] : layouts()) {
    SCOPED_TRACE(name);
    const auto scripts = bootstrap_scripts(o);
    EXPECT_EQ(where(scripts, freeze),
              o.freeze_prototype ? std::set<std::size_t>{4} : std::set<std::size_t>{});
    // Index 4 joins several parts into one source, so their order is checked by text position
    // rather than by script index.
    const std::string& combined = scripts[4].source;
    EXPECT_EQ(combined.rfind("(function () {", 0), 0U);  // one function scope around all parts
    const auto pattern = combined.find(quoted(names::kPatternDescriptor));
    const auto dispatcher = combined.find("'brownfield'");
    const auto core = combined.find("transformCallback");
    const auto events = combined.find(quoted(names::kListenersFunction));
    // A missing marker gives npos, the largest size_t, which fails as the left side of a
    // comparison. The last marker, the listeners function, stands only on the right; its presence
    // at index 4 is required by the first test.
    EXPECT_LT(pattern, dispatcher);
    EXPECT_LT(dispatcher, core);
    EXPECT_LT(core, events);
    if (o.freeze_prototype) {
      // The freeze has to precede every other part checked here. If its text were missing, npos
      // would fail this comparison as well.
      EXPECT_LT(combined.find(freeze), pattern);
    }
  }
}

TEST(BootstrapScripts, PerWebviewValuesAreWrittenAsJson) {
  // One expectation: with these options, the script at this index contains exactly this text.
  struct Case {
    BootstrapOptions options;
    std::size_t script;
    std::string expected;
  };
  BootstrapOptions odd = options(false, false, false, {});
  // Quotes, backslashes, control and line-separator characters are escaped; a
  // placeholder-shaped value is written as it is, never substituted again.
  odd.window_label =
      "a\"b\\c\nd\xE2\x80\xA8"
      "e@@os_name@@";
  odd.webview_label = "w\x01";
  // Raw strings keep the backslashes as the script must spell them. In the 'macos' comparisons
  // only the left side is filled in, so the choice is made when the script runs: "linux" ===
  // 'macos' is false there. Index 9 is the zoom script here because that case has no plugins.
  const std::vector<Case> cases = {
      {odd, 3, R"({ label: "a\"b\\c\nd\u2028e@@os_name@@" })"},
      {odd, 3, R"({ label: "w\u0001" })"},
      {options(false, false, false, {}), 4, R"(var localScheme = "http";)"},
      {options(false, true, false, {}), 4, R"(var localScheme = "https";)"},
      {options(false, false, false, {}, "macos"), 2, R"(var osName = "macos";)"},
      {options(false, false, false, {}, "macos"), 4, R"(var osName = "macos";)"},
      {options(false, false, false, {}, "macos"), 7, R"(var toggleOnRelease = "macos" === 'macos';)"},
      {options(false, false, true, {}, "linux"), 9, R"(var commandIsMeta = "linux" === 'macos';)"},
      {options(false, false, false, {}), 4, R"(deepFreeze({"pattern":"brownfield"}))"},
      {options(false, false, false, {}), 5, R"({ sep: "/", delimiter: ":" })"},
      {options(false, false, false, {}), 0, "var handlerName = " + quoted(names::kMessageHandler) + ";"},
      {options(false, false, false, {}), 2,
       "var channelFetchCommand = " + quoted(names::kChannelFetchCommand) + ";"},
      {options(false, false, false, {}), 2,
       "var bridgeAddress = " + quoted(names::kBridgeScheme) + " + '://localhost/';"},
  };
  for (const auto& c : cases) {
    const auto scripts = bootstrap_scripts(c.options);
    // Stops before the lookup below if a case names an index its options do not produce, such as 9
    // without zoom or a plugin.
    ASSERT_LT(c.script, scripts.size());
    EXPECT_NE(scripts[c.script].source.find(c.expected), std::string::npos)
        << "script " << c.script << " lacks " << c.expected;
  }
}

TEST(BootstrapScripts, NoPlaceholderSurvives) {
  for (const auto& [name, o] : layouts()) {
    SCOPED_TRACE(name);
    // This works because no value in layouts() contains "@@", so any that remains comes from a
    // template. A placeholder-shaped label belongs in the JSON test above, since it is meant to
    // survive.
    for (const auto& s : bootstrap_scripts(o)) EXPECT_EQ(s.source.find("@@"), std::string::npos) << s.source;
  }
}

TEST(BootstrapScripts, SharedNamesReachTheScriptsFromTheNamesHeader) {
  // Zoom on and no plugins gives ten scripts, indexes 0 to 9, so every built-in script is covered
  // and no plugin text takes part.
  const auto scripts = bootstrap_scripts(options(false, false, true, {}));
  // Every script but the message-handler object reaches the bridge global by name.
  EXPECT_EQ(where(scripts, "window[" + quoted(names::kBridgeGlobal) + "]").size(), scripts.size() - 2);
  // The quoted bridge global is expected in nine scripts but its window[...] form in only 10 - 2 =
  // 8, so one of scripts 1 to 9 uses the name in another form.
  const std::vector<std::pair<std::string_view, std::set<std::size_t>>> uses = {
      {names::kBridgeGlobal, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {names::kInvokeKeyField, {2}},
      {names::kToBridgeMethodKey, {2}},
      {names::kCallbackHeader, {2}},
      {names::kErrorHeader, {2}},
      {names::kResponseStatusHeader, {2}},
      {names::kListenersObject, {4, 6}},
  };
  for (const auto& [spelling, expected] : uses) {
    EXPECT_EQ(where(scripts, quoted(spelling)), expected) << spelling;
  }
}

// The templates themselves never spell a name of the shell: each spelling
// comes from util/names.hpp through a placeholder.
TEST(BootstrapTemplates, NeverSpellTheShellsNames) {
  const std::vector<std::string_view> spellings = {
      names::kOwnScheme,           names::kBridgeGlobal,         names::kShellPresenceFlag,
      names::kPatternDescriptor,   names::kEventSupportGlobal,   names::kListenersFunction,
      names::kListenersObject,     names::kInvokeKeyField,       names::kToBridgeMethodKey,
      names::kDragRegionAttribute, names::kCallbackHeader,       names::kErrorHeader,
      names::kInvokeKeyHeader,     names::kResponseStatusHeader, names::kChannelIdHeader,
      names::kEventPrefix,         names::kChannelFamily,        names::kChannelFetchCommand,
  };
  // Both sides are lowercased so that a spelling in different case is found too. The unsigned char
  // parameter matters because tolower is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  auto lower = [](std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
  };
  // Pins the table size, so an empty or shortened table cannot pass the loop with nothing checked.
  // Adding or removing a template means updating this number.
  ASSERT_EQ(generated::bootstrap_templates_count, 14U);
  for (std::size_t i = 0; i < generated::bootstrap_templates_count; ++i) {
    const auto& file = generated::bootstrap_templates[i];
    SCOPED_TRACE(std::string(file.key));
    const std::string text = lower(file.text());
    // A plain substring search over the whole text, so the word also fails the test inside a
    // longer identifier or a comment of the template.
    EXPECT_EQ(text.find(lower(names::kShellWord)), std::string::npos);
    for (auto spelling : spellings) EXPECT_EQ(text.find(lower(spelling)), std::string::npos) << spelling;
  }
}

}  // namespace
}  // namespace morvel::bridge
