// The window record: defaults, the main window, and the JSON reader.
//
// The reader is driven by one table (kFields) that lists every field with its
// accepted names and the function that reads its value. Both the name matcher
// and the text of the unknown-field error are generated from that table, so
// the two cannot drift apart.
#include "context/window_record.hpp"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <boost/url/parse.hpp>

#include "context/settings.hpp"
#include "generated/build_config.hpp"
#include "util/fatal.hpp"
#include "util/names.hpp"

namespace morvel::context {

// Until something assigns a title, the record carries the generic one. A JSON record without
// `title` therefore keeps it, while main_window_record() replaces it with the product name.
WindowRecord::WindowRecord() : title(names::kGenericWindowTitle) {}

namespace {

// An absolute URL, fragment allowed ("https://example.com/#top"); the
// absolute-URI form of RFC 3986 would refuse the fragment.
std::optional<util::Url> parse_url(std::string_view text) {
  auto r = boost::urls::parse_uri(text);
  if (!r) return std::nullopt;
  return util::Url(*r);
}

}  // namespace

WebviewUrl webview_url_from_text(std::string_view text) {
  if (auto url = parse_url(text)) {
    // Schemes are case-insensitive; compare (and keep) them in lower case.
    url->normalize_scheme();
    if (url->scheme() == "http" || url->scheme() == "https") return ExternalUrl{std::move(*url)};
    return CustomProtocolUrl{std::move(*url)};
  }
  // The text is kept unchanged, and it may also be a malformed address. A caller that must tell
  // the two apart needs a further test, as main_window_record() does with claims_to_be_url().
  return AppPath{std::string(text)};
}

std::string_view service_address() { return build_config::kServiceAddress; }

namespace {

// The scheme grammar of RFC 3986: a letter first, then letters, digits, "+", "-" or ".". The
// explicit ranges keep the answer independent of the locale.
bool is_scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// "scheme://..." claims to be an absolute URL; such a text that does not parse
// is a broken address, not a path inside the assets.
bool claims_to_be_url(std::string_view text) {
  const auto colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i)
    if (!is_scheme_char(text[i], i == 0)) return false;
  return true;
}

}  // namespace

WindowRecord main_window_record() {
  const std::string_view address = service_address();
  WebviewUrl url = webview_url_from_text(address);
  // Both conditions are needed. An address such as "index.html" is a legitimate path into the
  // assets and passes; only a text that has the form of an absolute URL and still fell through to
  // AppPath stops the program.
  if (std::holds_alternative<AppPath>(url) && claims_to_be_url(address))
    fatal("the service address `" + std::string(address) + "` is not a valid URL");

  WindowRecord record;
  record.url = std::move(url);
  // The initial size has to stay at or above the minimum set below: 1200 x 800 against 800 x 600.
  record.width = 1200.0;
  record.height = 800.0;
  record.min_width = 800.0;
  record.min_height = 600.0;
  record.title = std::string(identity::kProductName);
  record.title_bar_style = TitleBarStyle::Overlay;
  return record;
}

// ---------------------------------------------------------------------------
// Reading from JSON

namespace {

// ------------------------------------------------------------- error texts

std::string format_double(double d) {
  // The shortest text that reads back as the same double takes far fewer than 64 characters, so
  // the buffer has ample room. If the conversion failed all the same, the next line would yield an
  // empty text instead of reading unset characters.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, ec == std::errc{} ? end : buf);
  // Keeps a floating-point value recognisable as one in the message: 3.0 is printed as "3" and
  // becomes "3.0", while "0.5" and "1e+30" already show it and stay as they are.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // "n": inf, nan
  return s;
}

// How an unexpected value is named in an error: its JSON kind, and the value
// itself where it is short.
std::string describe(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null:
      return "null";
    case json::kind::bool_:
      return v.get_bool() ? "boolean `true`" : "boolean `false`";
    case json::kind::int64:
      return "number `" + std::to_string(v.get_int64()) + "`";
    case json::kind::uint64:
      return "number `" + std::to_string(v.get_uint64()) + "`";
    case json::kind::double_:
      return "number `" + format_double(v.get_double()) + "`";
    case json::kind::string:
      // Serialising adds the quotes and escapes quotes and control characters inside the text, so
      // a string with a line break still gives a one-line message.
      return "string " + json::serialize(v.get_string());
    case json::kind::array:
      return "array";
    case json::kind::object:
      return "object";
  }
  // Each kind returns inside the switch, which has no default; this line gives the function a
  // result for a value outside the enumeration.
  return "value";
}

// For a value of the wrong JSON kind; invalid_value() below is for the right kind with
// unacceptable content. For a byte, null gives "invalid type: null, expected an integer from 0 to
// 255", whereas 300 gives "invalid value: number `300`, expected ...".
Error invalid_type(const json::value& v, std::string_view expected) {
  return err("invalid type: " + describe(v) + ", expected " + std::string(expected));
}
Error invalid_value(const json::value& v, std::string_view expected) {
  return err("invalid value: " + describe(v) + ", expected " + std::string(expected));
}
Error invalid_length(std::size_t n, std::string_view expected) {
  return err("invalid length " + std::to_string(n) + ", expected " + std::string(expected));
}
Error missing_field(std::string_view name) { return err("missing field `" + std::string(name) + "`"); }

// N is deduced from the array of names, so the list in the message follows that array. Two names
// read "expected `default` or `fluentOverlay`"; three read "expected one of `disabled`, `suspend`,
// `throttle`".
template <std::size_t N>
Error unknown_variant(std::string_view text, const std::string_view (&variants)[N]) {
  std::string s = "unknown variant `" + std::string(text) + "`, expected ";
  if (N == 2) {
    s += "`" + std::string(variants[0]) + "` or `" + std::string(variants[1]) + "`";
  } else {
    s += "one of ";
    for (std::size_t i = 0; i < N; ++i) s += (i ? ", `" : "`") + std::string(variants[i]) + "`";
  }
  return err(std::move(s));
}

// Lower case for matching style names: ASCII letters, plus the Kelvin sign,
// the one non-ASCII character whose lower case is an ASCII letter ('k').
std::string lower_for_match(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The Kelvin sign takes three bytes in UTF-8: two are skipped here and the third by the loop's
    // own increment. Near the end substr() returns a shorter piece, which cannot match. Other
    // non-ASCII bytes are copied through one at a time.
    if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
      continue;
    }
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

// ---------------------------------------------------------- value readers
// One overload per field type. Each leaves `out` alone on failure.

std::optional<double> as_number(const json::value& v) {
  // The parser stores 800 as an integer and 800.5 as a double, so a numeric field has to accept
  // all three kinds. Integers beyond 2^53 may be rounded by the conversion.
  switch (v.kind()) {
    case json::kind::int64:
      return static_cast<double>(v.get_int64());
    case json::kind::uint64:
      return static_cast<double>(v.get_uint64());
    case json::kind::double_:
      return v.get_double();
    default:
      return std::nullopt;
  }
}

// There is no conversion from other kinds: 0, 1 and the text "true" are type errors.
Status read_value(const json::value& v, bool& out) {
  if (!v.is_bool()) return invalid_type(v, "a boolean");
  out = v.get_bool();
  return ok_status();
}

Status read_value(const json::value& v, double& out) {
  auto n = as_number(v);
  if (!n) return invalid_type(v, "a number");
  out = *n;
  return ok_status();
}

Status read_value(const json::value& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = std::string(v.get_string());
  return ok_status();
}

// Only a value that is not a string is refused. Unlike the reader for util::Url below, this one
// takes a relative text, because webview_url_from_text() turns it into an asset path.
Status read_value(const json::value& v, WebviewUrl& out) {
  if (!v.is_string()) return err("data did not match any variant of untagged enum WebviewUrlDeserializer");
  out = webview_url_from_text(v.get_string());
  return ok_status();
}

Status read_value(const json::value& v, util::Url& out) {
  if (!v.is_string()) return invalid_type(v, "an absolute URL");
  auto url = parse_url(v.get_string());
  // The kind was right but the content was not, hence the other error. "index.html" ends here,
  // since a plain URL field has no asset path to fall back on.
  if (!url) return invalid_value(v, "an absolute URL");
  out = std::move(*url);
  return ok_status();
}

Status read_value(const json::value& v, TitleBarStyle& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  const std::string s = lower_for_match(v.get_string());
  // An unrecognised style is not an error and falls back to Visible. Case does not matter, so
  // "Overlay" and "OVERLAY" both select the overlay style.
  out = s == "overlay"       ? TitleBarStyle::Overlay
        : s == "transparent" ? TitleBarStyle::Transparent
                             : TitleBarStyle::Visible;
  return ok_status();
}

Status read_value(const json::value& v, Theme& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  // Anything but "dark" in some letter case gives Light, so "auto" is Light too and no text is
  // refused.
  out = lower_for_match(v.get_string()) == "dark" ? Theme::Dark : Theme::Light;
  return ok_status();
}

Status read_value(const json::value& v, BackgroundThrottling& out) {
  // The branches below pick names by position, so reordering this array changes which text selects
  // which value. The comparison is exact: "Suspend" is an unknown variant, unlike the
  // case-insensitive styles above.
  static constexpr std::string_view kNames[] = {"disabled", "suspend", "throttle"};
  if (!v.is_string()) return invalid_type(v, "a string");
  const std::string_view s = v.get_string();
  if (s == kNames[0])
    out = BackgroundThrottling::Disabled;
  else if (s == kNames[1])
    out = BackgroundThrottling::Suspend;
  else if (s == kNames[2])
    out = BackgroundThrottling::Throttle;
  else
    return unknown_variant(s, kNames);
  return ok_status();
}

Status read_value(const json::value& v, ScrollBarStyle& out) {
  static constexpr std::string_view kNames[] = {"default", "fluentOverlay"};
  if (!v.is_string()) return invalid_type(v, "a string");
  const std::string_view s = v.get_string();
  if (s == kNames[0])
    out = ScrollBarStyle::Default;
  else if (s == kNames[1])
    out = ScrollBarStyle::FluentOverlay;
  else
    return unknown_variant(s, kNames);
  return ok_status();
}

// Doubles are refused as a type even when whole, so 12.0 fails where 12 passes. Integers outside
// the range, such as -1 or 256, are value errors.
Status read_byte(const json::value& v, std::uint8_t& out) {
  constexpr std::string_view kExpected = "an integer from 0 to 255";
  if (v.is_int64() || v.is_uint64()) {
    // The signed kind needs the lower bound as well. Because the range is settled here, the
    // narrowing cast that follows loses nothing.
    const bool in_range = v.is_int64() ? (v.get_int64() >= 0 && v.get_int64() <= 255) : v.get_uint64() <= 255;
    if (!in_range) return invalid_value(v, kExpected);
    out =
        static_cast<std::uint8_t>(v.is_int64() ? static_cast<std::uint64_t>(v.get_int64()) : v.get_uint64());
    return ok_status();
  }
  return invalid_type(v, kExpected);
}

// Byte members of a colour object.
Status read_value(const json::value& v, std::uint8_t& out) { return read_byte(v, out); }

// A member of a small object ({width, height}, {x, y}, {red, ...}) that must
// be present and of the reader's type.
template <class T>
Status read_member_of(const json::object& o, std::string_view name, T& out) {
  // An absent member and a null one fail differently: the first is a missing field, the second
  // reaches read_value() and is reported as a wrong type.
  const json::value* m = o.if_contains(name);
  if (!m) return missing_field(name);
  // The call depends on T. For types such as double and std::uint8_t only overloads declared above
  // this template are found, so the byte overload has to stay ahead of it.
  return read_value(*m, out);
}

Status read_value(const json::value& v, PreventOverflow& out) {
  if (v.is_bool()) {
    out = v.get_bool();
    return ok_status();
  }
  if (!v.is_object()) return invalid_type(v, "a boolean or an object with `width` and `height`");
  // Filled on the side and assigned only when both members have been read, so a bad `height` does
  // not leave a half-changed value in `out`. Other members of the object are ignored.
  Margin m;
  if (auto s = read_member_of(v.get_object(), "width", m.width); !s) return s;
  if (auto s = read_member_of(v.get_object(), "height", m.height); !s) return s;
  out = m;
  return ok_status();
}

Status read_value(const json::value& v, Position& out) {
  Position p;
  if (v.is_object()) {
    if (auto s = read_member_of(v.get_object(), "x", p.x); !s) return s;
    if (auto s = read_member_of(v.get_object(), "y", p.y); !s) return s;
  } else if (v.is_array()) {
    const json::array& a = v.get_array();
    // The size is checked before a[0] and a[1] are touched. Exactly two elements are accepted; a
    // third is an error, whereas surplus members of the object form are ignored.
    if (a.size() != 2) return invalid_length(a.size(), "a position of two numbers");
    if (auto s = read_value(a[0], p.x); !s) return s;
    if (auto s = read_value(a[1], p.y); !s) return s;
  } else {
    return invalid_type(v, "a position ({\"x\", \"y\"} or [x, y])");
  }
  out = p;
  return ok_status();
}

// A data store identifier: the 16 bytes of a UUID that WebKit accepts.
Status read_value(const json::value& v, std::array<std::uint8_t, 16>& out) {
  constexpr std::string_view kExpected = "an array of 16 bytes";
  if (!v.is_array()) return invalid_type(v, kExpected);
  const json::array& a = v.get_array();
  // The length must be settled first, because the loop below indexes sixteen elements without
  // looking at the size again.
  if (a.size() != 16) return invalid_length(a.size(), kExpected);
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < 16; ++i)
    if (auto s = read_byte(a[i], bytes[i]); !s) return s;
  // Sixteen valid bytes can still be an identifier WebKit raises an exception for, so the reserved
  // values are refused before `out` is written.
  if (auto s = check_data_store_identifier(bytes); !s) return s;
  out = bytes;
  return ok_status();
}

// Returns 0 to 15, or -1 for a character that is not a hexadecimal digit; callers must test for
// the negative before using the result.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rgb", "#rrggbb" or "#rrggbbaa", the "#" optional, surrounding white space
// ignored.
Status read_hex_color(std::string_view text, Color& out) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // A text that is empty or all white space has no first character, and substr() would throw for
  // npos. It becomes an empty view and then fails the length check.
  text = first == std::string_view::npos ? std::string_view{}
                                         : text.substr(first, text.find_last_not_of(kSpace) - first + 1);
  // Removed after trimming, so " #fff " is read as "fff". White space behind the "#" is not
  // trimmed: "# fff" leaves four characters and is refused by length.
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 6 && text.size() != 8)
    return err(
        "Invalid hex color length, must be either 3, 6 or 8, for example: #fff, #ffffff, or #ffffffff");
  // Alpha starts at 255, so the three- and six-digit forms, which do not reach the fourth channel,
  // are opaque.
  std::uint8_t channels[4] = {0, 0, 0, 255};
  // Digits per channel. Lengths 3, 6 and 8 give 3/1 = 3, 6/2 = 3 and 8/2 = 4 channels, so the
  // index below stays within the array of four; allowing another length means checking this again.
  const std::size_t width = text.size() == 3 ? 1 : 2;
  for (std::size_t i = 0; i * width < text.size(); ++i) {
    int value = 0;
    for (std::size_t j = 0; j < width; ++j) {
      const char c = text[i * width + j];
      const int d = hex_digit(c);
      if (d < 0) {
        // Show the whole UTF-8 sequence when the offending byte starts one.
        std::size_t len = 1;
        // The length test counts bytes, so "1é" passes as three and fails here. Its lead byte 0xC3
        // gives a length of 2, and the message shows the whole character instead of half of one.
        // substr() shortens the piece if the text ends early.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0xF0)
          len = 4;
        else if (u >= 0xE0)
          len = 3;
        else if (u >= 0xC0)
          len = 2;
        return err("Invalid hex color digit `" + std::string(text.substr(i * width + j, len)) +
                   "`, must be one of 0-9, a-f or A-F");
      }
      value = value * 16 + d;
    }
    // Multiplying by 17 doubles a single digit: "f" is 15 * 17 = 255 and "8" is 8 * 17 = 136, or
    // 0x88. So "#f80" gives 255, 136, 0 with alpha 255, the same as "#ff8800".
    channels[i] = static_cast<std::uint8_t>(width == 1 ? value * 17 : value);
  }
  out = Color{channels[0], channels[1], channels[2], channels[3]};
  return ok_status();
}

Status read_value(const json::value& v, Color& out) {
  if (v.is_string()) return read_hex_color(v.get_string(), out);
  Color c;
  if (v.is_array()) {
    const json::array& a = v.get_array();
    if (a.size() != 3 && a.size() != 4)
      return invalid_length(a.size(), "a color array [r, g, b] or [r, g, b, a]");
    // Pointers in array order let one loop fill the members. It runs over the elements present, so
    // with three of them `c.a` keeps the default that Color gives it.
    std::uint8_t* channels[] = {&c.r, &c.g, &c.b, &c.a};
    for (std::size_t i = 0; i < a.size(); ++i)
      if (auto s = read_byte(a[i], *channels[i]); !s) return s;
  } else if (v.is_object()) {
    const json::object& o = v.get_object();
    if (auto s = read_member_of(o, "red", c.r); !s) return s;
    if (auto s = read_member_of(o, "green", c.g); !s) return s;
    if (auto s = read_member_of(o, "blue", c.b); !s) return s;
    // Alpha alone may be left out of the object form. If it is present it must be a byte, so a
    // null here is an error and does not count as absent.
    if (const json::value* alpha = o.if_contains("alpha"))
      if (auto s = read_byte(*alpha, c.a); !s) return s;
  } else {
    return invalid_type(v,
                        "a color (a hex text, an [r, g, b, a] array or a {red, green, blue, alpha} object)");
  }
  out = c;
  return ok_status();
}

Status read_value(const json::value& v, WindowEffects& out) {
  if (!v.is_object()) return invalid_type(v, "an effects record (an object)");
  // Only the outer shape is checked. The object goes into the record as JSON, so a mistake inside
  // it is not reported by this reader.
  out = WindowEffects{v};
  return ok_status();
}

// Optional fields: null is absent.
template <class T>
Status read_value(const json::value& v, std::optional<T>& out) {
  // Null clears the field here, whereas the readers for the plain types refuse it. Whether a field
  // may be null is thus decided by its member being std::optional, with nothing to mark in the
  // table.
  if (v.is_null()) {
    out.reset();
    return ok_status();
  }
  // The inner value is read into a fresh T, which must be default-constructible, so a failure
  // leaves the previous content of `out` in place.
  T value{};
  if (auto s = read_value(v, value); !s) return s;
  out = std::move(value);
  return ok_status();
}

// ------------------------------------------------------------ field table

using FieldReader = Status (*)(const json::value&, WindowRecord&);

// Taking the member as a template argument gives each field its own plain function with the
// FieldReader signature, which a constexpr table can hold. The member's type selects the
// read_value() overload, so a field of a new type needs an overload declared above.
template <auto Member>
Status read_field(const json::value& v, WindowRecord& record) {
  return read_value(v, record.*Member);
}

// One field of the record. Its accepted names are listed (in the unknown-field
// error) in this order: `kebab`, `key`, `extra`; empty ones are skipped.
struct Field {
  // The main name, which the duplicate-field error shows whichever spelling was used.
  std::string_view key;
  // Left empty where no hyphenated form is accepted: for one-word names, and also for
  // `windowClassname`.
  std::string_view kebab;
  std::string_view extra;
  FieldReader read;
};

using R = WindowRecord;
// Row order sets the order of names in the unknown-field error and the bit each field has in
// read_window_record(). It does not affect reading, which follows the order of the JSON members.
constexpr Field kFields[] = {
    {"label", {}, {}, &read_field<&R::label>},
    {"create", {}, {}, &read_field<&R::create>},
    {"url", {}, {}, &read_field<&R::url>},
    {"userAgent", "user-agent", {}, &read_field<&R::user_agent>},
    {"dragDropEnabled", "drag-drop-enabled", {}, &read_field<&R::drag_drop_enabled>},
    {"center", {}, {}, &read_field<&R::center>},
    {"x", {}, {}, &read_field<&R::x>},
    {"y", {}, {}, &read_field<&R::y>},
    {"width", {}, {}, &read_field<&R::width>},
    {"height", {}, {}, &read_field<&R::height>},
    {"minWidth", "min-width", {}, &read_field<&R::min_width>},
    {"minHeight", "min-height", {}, &read_field<&R::min_height>},
    {"maxWidth", "max-width", {}, &read_field<&R::max_width>},
    {"maxHeight", "max-height", {}, &read_field<&R::max_height>},
    {"preventOverflow", "prevent-overflow", {}, &read_field<&R::prevent_overflow>},
    {"resizable", {}, {}, &read_field<&R::resizable>},
    {"maximizable", {}, {}, &read_field<&R::maximizable>},
    {"minimizable", {}, {}, &read_field<&R::minimizable>},
    {"closable", {}, {}, &read_field<&R::closable>},
    {"title", {}, {}, &read_field<&R::title>},
    {"fullscreen", {}, {}, &read_field<&R::fullscreen>},
    {"focus", {}, {}, &read_field<&R::focus>},
    {"focusable", {}, {}, &read_field<&R::focusable>},
    {"transparent", {}, {}, &read_field<&R::transparent>},
    {"maximized", {}, {}, &read_field<&R::maximized>},
    {"visible", {}, {}, &read_field<&R::visible>},
    {"decorations", {}, {}, &read_field<&R::decorations>},
    {"alwaysOnBottom", "always-on-bottom", {}, &read_field<&R::always_on_bottom>},
    {"alwaysOnTop", "always-on-top", {}, &read_field<&R::always_on_top>},
    {"visibleOnAllWorkspaces", "visible-on-all-workspaces", {}, &read_field<&R::visible_on_all_workspaces>},
    {"contentProtected", "content-protected", {}, &read_field<&R::content_protected>},
    {"skipTaskbar", "skip-taskbar", {}, &read_field<&R::skip_taskbar>},
    {"windowClassname", {}, {}, &read_field<&R::window_classname>},
    {"theme", {}, {}, &read_field<&R::theme>},
    {"titleBarStyle", "title-bar-style", {}, &read_field<&R::title_bar_style>},
    {"trafficLightPosition", "traffic-light-position", {}, &read_field<&R::traffic_light_position>},
    {"hiddenTitle", "hidden-title", {}, &read_field<&R::hidden_title>},
    {"acceptFirstMouse", "accept-first-mouse", {}, &read_field<&R::accept_first_mouse>},
    {"tabbingIdentifier", "tabbing-identifier", {}, &read_field<&R::tabbing_identifier>},
    {"additionalBrowserArgs", "additional-browser-args", {}, &read_field<&R::additional_browser_args>},
    {"shadow", {}, {}, &read_field<&R::shadow>},
    {"windowEffects", "window-effects", {}, &read_field<&R::window_effects>},
    {"incognito", {}, {}, &read_field<&R::incognito>},
    {"parent", {}, {}, &read_field<&R::parent>},
    {"proxyUrl", "proxy-url", {}, &read_field<&R::proxy_url>},
    {"zoomHotkeysEnabled", "zoom-hotkeys-enabled", {}, &read_field<&R::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled",
     "browser-extensions-enabled",
     {},
     &read_field<&R::browser_extensions_enabled>},
    {"useHttpsScheme", "use-https-scheme", {}, &read_field<&R::use_https_scheme>},
    {"devtools", {}, {}, &read_field<&R::devtools>},
    {"backgroundColor", "background-color", {}, &read_field<&R::background_color>},
    {"backgroundThrottling", "background-throttling", {}, &read_field<&R::background_throttling>},
    {"javascriptDisabled", "javascript-disabled", {}, &read_field<&R::javascript_disabled>},
    {"allowLinkPreview", "allow-link-preview", {}, &read_field<&R::allow_link_preview>},
    {"disableInputAccessoryView", "disable-input-accessory-view", "disable_input_accessory_view",
     &read_field<&R::disable_input_accessory_view>},
    {"dataDirectory", "data-directory", {}, &read_field<&R::data_directory>},
    {"dataStoreIdentifier", "data-store-identifier", {}, &read_field<&R::data_store_identifier>},
    {"scrollBarStyle", "scroll-bar-style", {}, &read_field<&R::scroll_bar_style>},
};
constexpr std::size_t kFieldCount = std::size(kFields);
// Stops the build when a row is added or lost, so that the change is deliberate; the name count
// below has to be updated with it.
static_assert(kFieldCount == 57);

constexpr std::size_t accepted_name_count() {
  std::size_t n = 0;
  // Each non-empty alternative adds one: `label` counts 1, `userAgent` 2 and
  // `disableInputAccessoryView` 3. In total 57 keys, 31 hyphenated names and 1 extra name make 89.
  for (const Field& f : kFields) n += 1 + !f.kebab.empty() + !f.extra.empty();
  return n;
}
static_assert(accepted_name_count() == 89);

// Accepted name -> index into kFields.
const std::unordered_map<std::string_view, std::size_t>& name_index() {
  // Built on the first call and shared afterwards. The keys are views of the string literals in
  // kFields, which live as long as the program. emplace() keeps the first entry for a name, so
  // names must differ between rows; the count above does not check that.
  static const auto index = [] {
    std::unordered_map<std::string_view, std::size_t> m;
    for (std::size_t i = 0; i < kFieldCount; ++i)
      for (std::string_view name : {kFields[i].kebab, kFields[i].key, kFields[i].extra})
        if (!name.empty()) m.emplace(name, i);
    return m;
  }();
  return index;
}

// "`user-agent`, `userAgent`, ..." in listing order.
const std::string& accepted_names_text() {
  // Put together on first use and then kept, so the text is built only if some record has an
  // unknown field.
  static const std::string text = [] {
    std::string s;
    for (const Field& f : kFields)
      for (std::string_view name : {f.kebab, f.key, f.extra})
        if (!name.empty()) s += (s.empty() ? "`" : ", `") + std::string(name) + "`";
    return s;
  }();
  return text;
}

}  // namespace

// Starts from the defaults and overwrites what the object names, so `{}` gives a default record.
// Members are taken in the object's order and the first error ends the read; the partly filled
// record is local and is dropped.
Result<WindowRecord> read_window_record(const json::value& value) {
  if (!value.is_object()) return invalid_type(value, "a window record (an object)");
  WindowRecord record;
  std::bitset<kFieldCount> seen;
  for (const json::key_value_pair& member : value.get_object()) {
    // The match is exact, including case: "useragent" is an unknown field although "userAgent" and
    // "user-agent" are both accepted.
    const auto found = name_index().find(member.key());
    if (found == name_index().end())
      return err("unknown field `" + std::string(member.key()) + "`, expected one of " +
                 accepted_names_text());
    const std::size_t i = found->second;
    // A JSON object holds each key once, so what this catches is two spellings of one field. With
    // both "userAgent" and "user-agent" present, the second finds the same index and gives
    // "duplicate field `userAgent`".
    if (seen[i]) return err("duplicate field `" + std::string(kFields[i].key) + "`");
    seen[i] = true;
    if (auto s = kFields[i].read(member.value(), record); !s) return std::move(s).error();
  }
  return record;
}

// Makes the colour overload available outside this file's unnamed namespace, so a colour read on
// its own accepts the same text, array and object forms as `backgroundColor`.
Result<Color> read_color(const json::value& value) {
  Color c;
  if (auto s = read_value(value, c); !s) return std::move(s).error();
  return c;
}

Status check_data_store_identifier(const std::array<std::uint8_t, 16>& bytes) {
  // WebKit keeps the 128-bit numbers 0 and 1 for itself and raises an
  // exception for either. Which end of the bytes holds the 1 depends on how it
  // reads them, so both are refused; no UUID that is made (with a version and
  // a variant) has either form.
  const auto is = [&bytes](std::uint8_t first, std::uint8_t last) {
    // Compares the two end bytes and requires the fourteen between them to be zero. An identifier
    // that merely starts or ends with 1 therefore passes as long as another byte is set.
    return bytes.front() == first && bytes.back() == last &&
           std::all_of(bytes.begin() + 1, bytes.end() - 1, [](std::uint8_t b) { return b == 0; });
  };
  if (is(0, 0))
    return err("invalid value: 16 zero bytes, expected a data store identifier (WebKit refuses 0 and 1)");
  // The number one in either byte order: is(1, 0) matches a leading 1 and is(0, 1) a trailing 1.
  if (is(1, 0) || is(0, 1))
    return err("invalid value: the number one, expected a data store identifier (WebKit refuses 0 and 1)");
  return ok_status();
}

Result<std::array<std::uint8_t, 16>> read_data_store_identifier(const json::value& value) {
  std::array<std::uint8_t, 16> id{};
  // Uses the same overload as the `dataStoreIdentifier` field, so the array length, the byte
  // ranges and the reserved values are checked here as well.
  if (auto s = read_value(value, id); !s) return std::move(s).error();
  return id;
}

}  // namespace morvel::context
