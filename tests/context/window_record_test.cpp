/*
 * These tests pin down how a window record is read from JSON: which names are accepted, what each
 * field defaults to, how values convert, and the exact text of each error. Most cases go from a
 * JSON text through read() or read_ok() to read_window_record, and then compare fields of the
 * record or the error text. One list of accepted names serves three tests: the unknown-field
 * message is compared with it, and two sweeps feed each of its names back to the reader. The last
 * test covers the record that main_window_record builds without any JSON. The tests share only
 * that constant list, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "context/window_record.hpp"
#include "util/names.hpp"

using namespace morvel;
using namespace morvel::context;

namespace {

// The text must be valid JSON, because json::parse throws on a syntax error before the reader is
// reached. A failure in the returned Result is therefore about the content of the record, not its
// syntax.
Result<WindowRecord> read(std::string_view text) { return read_window_record(json::parse(text)); }

// For input that must be accepted. It uses EXPECT, since gtest's ASSERT macros need a void
// function. After a failure the caller goes on with a default record, so its own checks may fail
// too; the first message, with the input and the error, is the one to look at.
WindowRecord read_ok(std::string_view text) {
  auto r = read(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().text);
  return r.ok() ? std::move(r).value() : WindowRecord{};
}

// Every accepted name, in the order the unknown-field error lists them.
constexpr std::string_view kAcceptedNames =
    "`label`, `create`, `url`, `user-agent`, `userAgent`, `drag-drop-enabled`, `dragDropEnabled`, "
    "`center`, `x`, `y`, `width`, `height`, `min-width`, `minWidth`, `min-height`, `minHeight`, "
    "`max-width`, `maxWidth`, `max-height`, `maxHeight`, `prevent-overflow`, `preventOverflow`, "
    "`resizable`, `maximizable`, `minimizable`, `closable`, `title`, `fullscreen`, `focus`, `focusable`, "
    "`transparent`, `maximized`, `visible`, `decorations`, `always-on-bottom`, `alwaysOnBottom`, "
    "`always-on-top`, `alwaysOnTop`, `visible-on-all-workspaces`, `visibleOnAllWorkspaces`, "
    "`content-protected`, `contentProtected`, `skip-taskbar`, `skipTaskbar`, `windowClassname`, `theme`, "
    "`title-bar-style`, `titleBarStyle`, `traffic-light-position`, `trafficLightPosition`, "
    "`hidden-title`, `hiddenTitle`, `accept-first-mouse`, `acceptFirstMouse`, `tabbing-identifier`, "
    "`tabbingIdentifier`, `additional-browser-args`, `additionalBrowserArgs`, `shadow`, "
    "`window-effects`, `windowEffects`, `incognito`, `parent`, `proxy-url`, `proxyUrl`, "
    "`zoom-hotkeys-enabled`, `zoomHotkeysEnabled`, `browser-extensions-enabled`, "
    "`browserExtensionsEnabled`, `use-https-scheme`, `useHttpsScheme`, `devtools`, `background-color`, "
    "`backgroundColor`, `background-throttling`, `backgroundThrottling`, `javascript-disabled`, "
    "`javascriptDisabled`, `allow-link-preview`, `allowLinkPreview`, `disable-input-accessory-view`, "
    "`disableInputAccessoryView`, `disable_input_accessory_view`, `data-directory`, `dataDirectory`, "
    "`data-store-identifier`, `dataStoreIdentifier`, `scroll-bar-style`, `scrollBarStyle`";

// Takes the text between each pair of backticks. In "`label`, `create`" open is 0 and close is 6,
// so five characters from index 1 give "label", and the next search starts at 7 and finds 9. The
// backticks must stay paired: with a lone one close would be npos, close + 1 would wrap to 0, and
// the loop would start over without end.
std::vector<std::string> accepted_names() {
  std::vector<std::string> names;
  for (std::size_t open = kAcceptedNames.find('`'); open != std::string_view::npos;) {
    const std::size_t close = kAcceptedNames.find('`', open + 1);
    names.emplace_back(kAcceptedNames.substr(open + 1, close - open - 1));
    open = kAcceptedNames.find('`', close + 1);
  }
  return names;
}

}  // namespace

// Compares the whole message once, so a name added to, removed from or moved in the reader needs
// the same change in kAcceptedNames.
TEST(WindowRecordReader, UnknownFieldListsAllAcceptedNames) {
  // Aliases count as names of their own, and not every field has the same number:
  // `windowClassname` has one spelling, `disableInputAccessoryView` has three. This also shows
  // that the splitting worked, as the loops over accepted_names() would pass without checking
  // anything if it returned nothing.
  ASSERT_EQ(accepted_names().size(), 89u);
  auto r = read(R"({"colour": "red"})");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "unknown field `colour`, expected one of " + std::string(kAcceptedNames));
  // Matching is exact and case-sensitive.
  for (const char* key : {"MinWidth", "min_width", "minwidth", "Label", " label", ""}) {
    // Serializing the object quotes the key properly, so the empty key and the one with a leading
    // space arrive unchanged. Only the start of the message is compared here, because the full
    // list was checked above.
    auto e = read(json::serialize(json::object{{key, 1}}));
    ASSERT_FALSE(e.ok()) << key;
    EXPECT_TRUE(
        e.error().text.starts_with("unknown field `" + std::string(key) + "`, expected one of `label`"))
        << e.error().text;
  }
}

// Every accepted name reaches its field: with a null value a name is either
// taken (optional fields) or refused for its type, never as unknown.
TEST(WindowRecordReader, EveryAcceptedNameIsKnown) {
  // Both outcomes are fine here: `x` takes null and stays unset, while `width` is refused with
  // "invalid type: null, expected a number". Only the unknown-field error would mean that a listed
  // name is missing from the reader.
  for (const std::string& name : accepted_names()) {
    auto r = read_window_record(json::object{{name, nullptr}});
    if (!r.ok()) {
      EXPECT_FALSE(r.error().text.starts_with("unknown field")) << name;
    }
  }
}

// A record may leave out everything. Changing a default changes each window whose record does not
// mention that field, so the values are spelled out here rather than compared with a default-made
// WindowRecord.
TEST(WindowRecordReader, DefaultsOfARecordWithOnlyALabel) {
  const WindowRecord w = read_ok(R"({"label": "second"})");
  EXPECT_EQ(w.label, "second");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, WebviewUrl{AppPath{"index.html"}});
  EXPECT_EQ(w.width, 800.0);
  EXPECT_EQ(w.height, 600.0);
  // These checks ask whether a value is present, not what it is. An unset position or limit is
  // different from one set to 0.
  EXPECT_FALSE(w.min_width || w.min_height || w.max_width || w.max_height || w.x || w.y);
  EXPECT_EQ(w.title, names::kGenericWindowTitle);
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::Visible);
  // The switches that are on unless the record turns them off. The ones joined with || below are
  // off unless it turns them on.
  EXPECT_TRUE(w.drag_drop_enabled && w.resizable && w.maximizable && w.minimizable && w.closable && w.focus &&
              w.focusable && w.visible && w.decorations && w.shadow && w.allow_link_preview);
  EXPECT_FALSE(w.center || w.fullscreen || w.transparent || w.maximized || w.always_on_top || w.incognito ||
               w.hidden_title || w.zoom_hotkeys_enabled || w.javascript_disabled ||
               w.disable_input_accessory_view);
  EXPECT_FALSE(w.theme || w.devtools || w.background_color || w.data_store_identifier || w.user_agent);
  EXPECT_EQ(w.scroll_bar_style, ScrollBarStyle::Default);

  // Even the label is optional. An empty object gets "main", the same label that
  // main_window_record uses.
  EXPECT_EQ(read_ok("{}").label, "main");
}

// Each spelling is tried in a record of its own, because two spellings of one field in the same
// record are a duplicate field error.
TEST(WindowRecordReader, AliasesFillTheSameField) {
  struct Case {
    const char* json;
    double min_width;
  };
  // The two spellings carry different numbers, 640 and 640.5, so each result can be traced to its
  // own input.
  for (auto c : {Case{R"({"minWidth": 640})", 640}, Case{R"({"min-width": 640.5})", 640.5}}) {
    EXPECT_EQ(read_ok(c.json).min_width, c.min_width) << c.json;
  }
  // The spelling with underscores is accepted for this field, but it is no general rule:
  // `min_width` is refused as unknown in the first test.
  EXPECT_TRUE(read_ok(R"({"disable_input_accessory_view": true})").disable_input_accessory_view);
  EXPECT_TRUE(read_ok(R"({"disable-input-accessory-view": true})").disable_input_accessory_view);
  EXPECT_EQ(read_ok(R"({"title-bar-style": "overlay"})").title_bar_style, TitleBarStyle::Overlay);
}

// The JSON library keeps signed integers, unsigned integers and doubles apart, and the reader has
// to turn each kind into a double. Here -3 is signed, 1e3 is a double although it is whole, and
// the last number fits only the unsigned kind.
TEST(WindowRecordReader, NumbersOfAnyKind) {
  const WindowRecord w = read_ok(R"({"width": 1024, "height": 700.25, "x": -3, "y": 1e3,
                                    "maxWidth": 18446744073709551615})");
  EXPECT_EQ(w.width, 1024.0);
  EXPECT_EQ(w.height, 700.25);
  EXPECT_EQ(w.x, -3.0);
  EXPECT_EQ(w.y, 1000.0);
  // 2^64 - 1 has no exact double. The reader's conversion and this literal both round to 2^64, so
  // they compare equal.
  EXPECT_EQ(w.max_width, 18446744073709551615.0);
}

// Null means the same as leaving the field out, but only for fields that can be unset. `width` has
// a plain default and refuses null, as the error table below shows.
TEST(WindowRecordReader, NullIsAbsentForOptionalFields) {
  const WindowRecord w = read_ok(R"({"x": null, "minWidth": null, "user-agent": null, "theme": null,
      "preventOverflow": null, "trafficLightPosition": null, "windowEffects": null, "proxyUrl": null,
      "devtools": null, "backgroundColor": null, "backgroundThrottling": null, "dataStoreIdentifier": null,
      "parent": null, "dataDirectory": null})");
  EXPECT_FALSE(w.x || w.min_width || w.user_agent || w.theme || w.prevent_overflow ||
               w.traffic_light_position || w.window_effects || w.proxy_url || w.devtools ||
               w.background_color || w.background_throttling || w.data_store_identifier || w.parent ||
               w.data_directory);
}

TEST(WindowRecordReader, UrlKinds) {
  // The order must match the order of the alternatives in WebviewUrl, since the enum value is
  // compared with the variant's index().
  enum Kind { External, Custom, Path };
  struct Case {
    const char* text;
    Kind kind;
  };
  // The scheme decides the kind. http and https give External in any letter case, any other scheme
  // gives Custom, and a text without a scheme is a Path. "about:blank" is Custom although it has
  // no slashes, and "/pages/about.html" stays a Path although it starts with one.
  for (auto c : {Case{"https://example.com/a?b#c", External}, Case{"https://example.com/#top", External},
                 Case{"http://127.0.0.1:8080/", External}, Case{"HTTPS://example.com/", External},
                 Case{"morvel://localhost/index.html", Custom}, Case{"about:blank", Custom},
                 Case{"wss://example.com/", Custom}, Case{"index.html", Path},
                 Case{"/pages/about.html", Path}, Case{"css/app.css", Path}}) {
    const WebviewUrl url = read_ok(json::serialize(json::object{{"url", c.text}})).url;
    EXPECT_EQ(static_cast<int>(url.index()), c.kind) << c.text;
    // The reader and webview_url_from_text must agree on each text. Other tests rely on this when
    // they build their expected address with that function.
    EXPECT_EQ(url, webview_url_from_text(c.text)) << c.text;
  }
  EXPECT_EQ(webview_url_from_text("index.html"), WebviewUrl{AppPath{"index.html"}});
}

// Title bar styles and themes are open sets: an unknown name is not an error but falls back to
// Visible or Light. `scrollBarStyle` and `backgroundThrottling` are closed sets and refuse unknown
// names.
TEST(WindowRecordReader, StyleNamesIgnoreCase) {
  struct Case {
    const char* text;
    TitleBarStyle style;
  };
  // Letter case is ignored but spaces are not: "overlay " with its trailing space matches nothing
  // and becomes Visible.
  for (auto c : {Case{"OVERLAY", TitleBarStyle::Overlay}, Case{"Transparent", TitleBarStyle::Transparent},
                 Case{"visible", TitleBarStyle::Visible}, Case{"hidden", TitleBarStyle::Visible},
                 Case{"", TitleBarStyle::Visible}, Case{"overlay ", TitleBarStyle::Visible}}) {
    EXPECT_EQ(read_ok(json::serialize(json::object{{"titleBarStyle", c.text}})).title_bar_style, c.style)
        << c.text;
  }
  // The Kelvin sign case needs Unicode lower-casing. Lowering only the ASCII letters would leave
  // the sign as it is, and the name would fall back to Light like "blue".
  struct ThemeCase {
    const char* text;
    Theme theme;
  };
  // "DAR\u212A" ends in the Kelvin sign, whose lower case is "k".
  for (auto c :
       {ThemeCase{"dark", Theme::Dark}, ThemeCase{"DARK", Theme::Dark}, ThemeCase{"DAR\u212A", Theme::Dark},
        ThemeCase{"light", Theme::Light}, ThemeCase{"blue", Theme::Light}}) {
    EXPECT_EQ(read_ok(json::serialize(json::object{{"theme", c.text}})).theme, c.theme) << c.text;
  }
}

// A colour may be a hex text, an array or an object, and alpha is 255 when it is left out. In a
// hex text the # is optional and white space around it is dropped. Three digits are doubled, so
// "abc" becomes aa, bb, cc, while eight digits carry the alpha last, so "#AbCdEf80" ends in 0x80,
// or 128.
TEST(WindowRecordReader, Colours) {
  struct Case {
    const char* json;
    Color color;
  };
  for (auto c :
       {Case{R"("#fff")", {255, 255, 255, 255}}, Case{R"("abc")", {0xaa, 0xbb, 0xcc, 255}},
        Case{R"(" #112233\n")", {0x11, 0x22, 0x33, 255}}, Case{R"("#AbCdEf80")", {0xab, 0xcd, 0xef, 0x80}},
        Case{"[1, 2, 3]", {1, 2, 3, 255}}, Case{"[1, 2, 3, 4]", {1, 2, 3, 4}},
        Case{R"({"red": 1, "green": 2, "blue": 3})", {1, 2, 3, 255}},
        Case{R"({"red": 1, "green": 2, "blue": 3, "alpha": 0})", {1, 2, 3, 0}}}) {
    // The case is pasted in as JSON source, not as a string value, so that one table can hold
    // texts, arrays and objects.
    EXPECT_EQ(read_ok(std::string(R"({"backgroundColor": )") + c.json + "}").background_color, c.color)
        << c.json;
  }
}

TEST(WindowRecordReader, OtherStructuredFields) {
  const WindowRecord w = read_ok(R"({"preventOverflow": {"width": 10, "height": 20.5},
      "trafficLightPosition": [12, 18], "backgroundThrottling": "suspend", "scrollBarStyle": "fluentOverlay",
      "windowEffects": {"effects": ["sidebar"], "radius": 4}, "proxyUrl": "http://proxy.local:3128",
      "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255]})");
  // The parentheses around Margin are needed: the preprocessor does not treat braces as grouping,
  // so the comma inside would otherwise split the macro's arguments. The other braced values below
  // are wrapped for the same reason.
  EXPECT_EQ(w.prevent_overflow, PreventOverflow{(Margin{10, 20.5})});
  EXPECT_EQ(w.traffic_light_position, (Position{12, 18}));
  EXPECT_EQ(w.background_throttling, BackgroundThrottling::Suspend);
  EXPECT_EQ(w.scroll_bar_style, ScrollBarStyle::FluentOverlay);
  // ASSERT stops the test here, because the next line dereferences the value.
  ASSERT_TRUE(w.window_effects);
  EXPECT_EQ(w.window_effects->value.at("radius"), 4);
  ASSERT_TRUE(w.proxy_url);
  // The address keeps its text exactly; no slash is added after the port.
  EXPECT_EQ(w.proxy_url->buffer(), "http://proxy.local:3128");
  EXPECT_EQ(w.data_store_identifier,
            (std::array<std::uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255}));

  // Near the reserved values, but not them: a 1 that is not alone, a 2 alone, 0xff bytes.
  for (const char* id : {"[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]", "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2]",
                         "[0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]",
                         "[255,255,255,255,255,255,255,255,255,255,255,255,255,255,255,255]"})
    EXPECT_TRUE(read_ok(std::string(R"({"dataStoreIdentifier": )") + id + "}").data_store_identifier) << id;

  // `preventOverflow` holds either a plain switch or a margin, and a position may be an array or
  // an object. The forms not used above are read here, under the other spelling of each name.
  EXPECT_EQ(read_ok(R"({"prevent-overflow": true})").prevent_overflow, PreventOverflow{true});
  EXPECT_EQ(read_ok(R"({"traffic-light-position": {"x": 1, "y": 2}})").traffic_light_position,
            (Position{1, 2}));
}

// Each row gives one input and the complete error text, so rewording a message in the reader means
// changing it here as well. A duplicate is named by its camelCase spelling whichever spelling
// comes first, and a null counts as a first use.
TEST(WindowRecordReader, Errors) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      // Duplicates: a key and its alias, in either order, also with null.
      {R"({"minWidth": 1, "min-width": 2})", "duplicate field `minWidth`"},
      {R"({"min-width": 1, "minWidth": 2})", "duplicate field `minWidth`"},
      {R"({"minWidth": null, "min-width": 2})", "duplicate field `minWidth`"},
      {R"({"disable_input_accessory_view": true, "disable-input-accessory-view": true})",
       "duplicate field `disableInputAccessoryView`"},
      // Wrong JSON types.
      {R"({"resizable": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"width": "800"})", R"(invalid type: string "800", expected a number)"},
      {R"({"width": null})", "invalid type: null, expected a number"},
      {R"({"x": true})", "invalid type: boolean `true`, expected a number"},
      {R"({"title": 7})", "invalid type: number `7`, expected a string"},
      {R"({"label": []})", "invalid type: array, expected a string"},
      {R"({"focus": 1.5})", "invalid type: number `1.5`, expected a boolean"},
      {R"({"devtools": {}})", "invalid type: object, expected a boolean"},
      {R"({"titleBarStyle": 1})", "invalid type: number `1`, expected a string"},
      {R"({"theme": false})", "invalid type: boolean `false`, expected a string"},
      // The address.
      {R"({"url": 5})", "data did not match any variant of untagged enum WebviewUrlDeserializer"},
      {R"({"url": null})", "data did not match any variant of untagged enum WebviewUrlDeserializer"},
      {R"({"proxyUrl": "not a url"})", R"(invalid value: string "not a url", expected an absolute URL)"},
      // Closed sets of names.
      {R"({"backgroundThrottling": "fast"})",
       "unknown variant `fast`, expected one of `disabled`, `suspend`, `throttle`"},
      {R"({"scrollBarStyle": "overlay"})",
       "unknown variant `overlay`, expected `default` or `fluentOverlay`"},
      // Small records.
      {R"({"preventOverflow": "yes"})",
       R"(invalid type: string "yes", expected a boolean or an object with `width` and `height`)"},
      {R"({"preventOverflow": {"width": 1}})", "missing field `height`"},
      {R"({"trafficLightPosition": [1]})", "invalid length 1, expected a position of two numbers"},
      {R"({"trafficLightPosition": {"y": 1}})", "missing field `x`"},
      {R"({"windowEffects": []})", "invalid type: array, expected an effects record (an object)"},
      // Colours.
      {R"({"backgroundColor": "#ff"})",
       "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff"},
      {R"({"backgroundColor": "  "})",
       "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff"},
      {R"({"backgroundColor": "##fff"})",
       "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff"},
      {R"({"backgroundColor": "#ggg"})", "Invalid hex color digit `g`, must be one of 0-9, a-f or A-F"},
      {R"({"backgroundColor": "1234\u00e9"})",
       "Invalid hex color digit `\u00e9`, must be one of 0-9, a-f or A-F"},
      {R"({"backgroundColor": [1, 2]})",
       "invalid length 2, expected a color array [r, g, b] or [r, g, b, a]"},
      {R"({"backgroundColor": [1, 2, 256]})",
       "invalid value: number `256`, expected an integer from 0 to 255"},
      {R"({"backgroundColor": {"red": 1, "green": 2}})", "missing field `blue`"},
      {R"({"backgroundColor": 5})",
       "invalid type: number `5`, expected a color (a hex text, an [r, g, b, a] array or a {red, green, "
       "blue, "
       "alpha} object)"},
      // The data store identifier.
      {R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]})",
       "invalid length 15, expected an array of 16 bytes"},
      {R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]})",
       "invalid length 17, expected an array of 16 bytes"},
      {R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256]})",
       "invalid value: number `256`, expected an integer from 0 to 255"},
      {R"({"dataStoreIdentifier": [-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})",
       "invalid value: number `-1`, expected an integer from 0 to 255"},
      {R"({"dataStoreIdentifier": [0.5,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]})",
       "invalid type: number `0.5`, expected an integer from 0 to 255"},
      {R"({"dataStoreIdentifier": "abc"})", R"(invalid type: string "abc", expected an array of 16 bytes)"},
      // WebKit raises an exception for the identifiers it keeps for itself.
      {R"({"dataStoreIdentifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})",
       "invalid value: 16 zero bytes, expected a data store identifier (WebKit refuses 0 and 1)"},
      {R"({"dataStoreIdentifier": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]})",
       "invalid value: the number one, expected a data store identifier (WebKit refuses 0 and 1)"},
      {R"({"dataStoreIdentifier": [1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})",
       "invalid value: the number one, expected a data store identifier (WebKit refuses 0 and 1)"},
      // Members are read in order; the first problem ends the reading.
      {R"({"width": "x", "bogus": 1})", R"(invalid type: string "x", expected a number)"},
  };
  for (const Case& c : cases) {
    auto r = read(c.json);
    // A record that was accepted has no error to read, so this ends the test at the first such row
    // and the rows after it are not tried.
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error().text, c.error) << c.json;
  }
  // The same two kinds of mistake as in the last row of the table, in the other order: now the
  // unknown name comes first and is the one reported. Only the start is compared, since the full
  // list of names follows it.
  auto r = read(R"({"bogus": 1, "width": "x"})");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().text.starts_with("unknown field `bogus`"));
}

// The outermost value must be an object; an array is refused even if it holds one valid record.
// The message shows the value as JSON would write it, so 2.0 keeps its ".0" and the quote inside a
// string is escaped again.
TEST(WindowRecordReader, NonObjectInputs) {
  struct Case {
    const char* json;
    const char* error;
  };
  for (auto c : {Case{"null", "invalid type: null, expected a window record (an object)"},
                 Case{"true", "invalid type: boolean `true`, expected a window record (an object)"},
                 Case{"-2", "invalid type: number `-2`, expected a window record (an object)"},
                 Case{"2.0", "invalid type: number `2.0`, expected a window record (an object)"},
                 Case{R"("a\"b")", R"(invalid type: string "a\"b", expected a window record (an object))"},
                 Case{"[{}]", "invalid type: array, expected a window record (an object)"}}) {
    auto r = read(c.json);
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error().text, c.error) << c.json;
  }
}

// Any JSON value under any accepted name gives a record or an error text.
TEST(WindowRecordReader, AnyValueUnderAnyNameIsHandled) {
  // The samples cover each JSON kind, with values that fit some fields and not others. [1, 2] is a
  // valid position but too short for a colour, the object with x, y, width and height serves as
  // both a position and a margin, and the last object has a red that is out of range.
  const json::value samples[] = {nullptr,
                                 true,
                                 0,
                                 -1,
                                 1.5,
                                 std::uint64_t{18446744073709551615u},
                                 "",
                                 "#fff",
                                 "https://example.com/",
                                 json::array{},
                                 json::array{1, 2},
                                 json::array{1, 2, 3, 4},
                                 json::object{},
                                 json::object{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}},
                                 json::object{{"red", -1}, {"green", 2}, {"blue", 3}}};
  // 89 names with 15 samples make 1,335 records. A new name in kAcceptedNames is covered without
  // any change here.
  for (const std::string& name : accepted_names()) {
    for (const json::value& v : samples) {
      // Errors have to come back in the Result. An exception from a number conversion or a lookup
      // in the JSON library would slip past callers that check only ok(), so it fails the test,
      // and the name and value are printed.
      EXPECT_NO_THROW({
        auto r = read_window_record(json::object{{name, v}});
        if (!r.ok()) {
          EXPECT_FALSE(r.error().text.empty());
        }
      }) << name
         << " = " << json::serialize(v);
    }
  }
}

// The main window is built in code, so its values differ from the reader's defaults: 1200 by 800
// instead of 800 by 600, and an overlay title bar instead of a visible one. The reader's default
// size is its minimum size here.
TEST(MainWindowRecord, Values) {
  const WindowRecord w = main_window_record();
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  // The address comes from a macro that must be defined when this test is built. It goes through
  // the same conversion as a record's `url`, so the kind of address is compared as well as its
  // text.
  EXPECT_EQ(w.url, webview_url_from_text(MORVEL_TEST_SERVICE_URL));
  EXPECT_EQ(w.width, 1200.0);
  EXPECT_EQ(w.height, 800.0);
  EXPECT_EQ(w.min_width, 800.0);
  EXPECT_EQ(w.min_height, 600.0);
  // There is a lower limit on the size but no upper one, and the position is left unset.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_FALSE(w.center);  // centred by the shell because no position is given
  EXPECT_EQ(w.title, "Morvel");
  EXPECT_EQ(w.title_bar_style, TitleBarStyle::Overlay);
  EXPECT_FALSE(w.hidden_title);
  EXPECT_TRUE(w.resizable && w.visible && w.focus && w.decorations && w.drag_drop_enabled);
}
