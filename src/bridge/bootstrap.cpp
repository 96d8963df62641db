/*
 * Builds the ordered list of start-up scripts for a web view from embedded templates and the
 * caller's options. The options and shared names are first turned into one table of JSON-encoded
 * values, and each template is then looked up by file name and copied out with its placeholders
 * replaced from that table. Most templates become a script of their own, while the core parts are
 * appended to one string so that they share a function scope. Plugin scripts skip the substitution
 * and are copied verbatim. No state is kept between calls.
 */
#include "bridge/bootstrap.hpp"

#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <utility>

#include "util/embedded_file.hpp"
#include "util/names.hpp"
#include "util/page_limits.hpp"

namespace morvel::bridge::generated {
// The array is declared without a bound, so its length has to come from the separate count.
extern const EmbeddedFile bootstrap_templates[];
extern const std::size_t bootstrap_templates_count;
}  // namespace morvel::bridge::generated

namespace morvel::bridge {

namespace {

constexpr std::string_view kMark = "@@";

// The pattern object of the direct pattern, the only one the shell has.
constexpr std::string_view kPatternJson = R"({"pattern":"brownfield"})";
constexpr std::string_view kPathSeparator = "/";
constexpr std::string_view kPathDelimiter = ":";

// A JSON string literal that is also a valid JavaScript string literal on every
// engine: U+2028 and U+2029 are escaped as well.
std::string json_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The unsigned type matters: where plain char is signed, UTF-8 bytes would be negative, pass
    // the test for control characters below and index kHex out of range.
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
          // Both separators take three bytes in UTF-8, E2 80 A8 and E2 80 A9. The index skips two
          // here and the loop adds the third.
          out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          // Other bytes are copied unchanged, so UTF-8 text stays UTF-8; its validity is not
          // checked.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// The json member is pasted as it stands, so a string value already carries its own quotes and
// templates must not add another pair.
struct Value {
  std::string_view name;
  std::string json;
};

using Values = std::array<Value, 25>;

// The array size must match the entries listed: with fewer, the spare elements would have an empty
// name and match an empty placeholder.
Values values_for(const BootstrapOptions& o) {
  return Values{{
      {"bridge_global", json_string(names::kBridgeGlobal)},
      {"shell_presence_flag", json_string(names::kShellPresenceFlag)},
      {"pattern_descriptor", json_string(names::kPatternDescriptor)},
      {"event_support_global", json_string(names::kEventSupportGlobal)},
      {"listeners_function", json_string(names::kListenersFunction)},
      {"listeners_object", json_string(names::kListenersObject)},
      {"invoke_key_field", json_string(names::kInvokeKeyField)},
      {"to_bridge_method_key", json_string(names::kToBridgeMethodKey)},
      {"drag_region_attribute", json_string(names::kDragRegionAttribute)},
      {"message_handler", json_string(names::kMessageHandler)},
      {"bridge_scheme", json_string(names::kBridgeScheme)},
      {"callback_header", json_string(names::kCallbackHeader)},
      {"error_header", json_string(names::kErrorHeader)},
      {"invoke_key_header", json_string(names::kInvokeKeyHeader)},
      {"response_status_header", json_string(names::kResponseStatusHeader)},
      {"channel_fetch_command", json_string(names::kChannelFetchCommand)},
      {"os_name", json_string(o.os_name)},
      {"local_scheme", json_string(o.use_https_scheme ? "https" : "http")},
      {"invoke_key", json_string(o.invoke_key)},
      {"window_label", json_string(o.window_label)},
      {"webview_label", json_string(o.webview_label)},
      {"pattern", std::string(kPatternJson)},
      {"path_sep", json_string(kPathSeparator)},
      {"path_delimiter", json_string(kPathDelimiter)},
      {"max_message_bytes", std::to_string(limits::kMaxMessageBytes)},
  }};
}

std::string_view template_text(std::string_view file) {
  for (std::size_t i = 0; i < generated::bootstrap_templates_count; ++i) {
    if (generated::bootstrap_templates[i].key == file) return generated::bootstrap_templates[i].text();
  }
  // With assertions disabled, a missing template yields empty text and so adds nothing to the
  // output.
  assert(false && "bootstrap template missing from the embedded table");
  return {};
}

// One pass over the template; substituted values are never scanned again, so a
// value may contain anything. Every placeholder of every template is known (the
// tests render them all); an unknown one is left as it is, which makes the
// script fail to parse, visibly.
void render(std::string_view file, const Values& values, std::string& out) {
  const std::string_view text = template_text(file);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // For "a @@os_name@@;" open is 2, name_begin 4 and close 11; "a " and the value are appended,
    // and scanning resumes at 13.
    const std::size_t open = text.find(kMark, pos);
    if (open == std::string_view::npos) break;
    const std::size_t name_begin = open + kMark.size();
    const std::size_t close = text.find(kMark, name_begin);
    // Stays null both for an unknown name and for a missing closing mark, so one branch handles
    // the two cases.
    const Value* value = nullptr;
    if (close != std::string_view::npos) {
      const std::string_view name = text.substr(name_begin, close - name_begin);
      for (const Value& v : values) {
        if (v.name == name) {
          value = &v;
          break;
        }
      }
    }
    assert(value != nullptr && "unknown or unterminated placeholder in a bootstrap template");
    if (value == nullptr) {
      out.append(text.substr(pos, name_begin - pos));
      // Moving past the opening mark alone guarantees progress and lets the next mark open a
      // placeholder: in "@@x@@os_name@@" with x unknown, os_name is still replaced.
      pos = name_begin;
      continue;
    }
    out.append(text.substr(pos, open - pos));
    out.append(value->json);
    pos = close + kMark.size();
  }
  // Appends the tail after the last placeholder. A closing mark at the very end leaves pos equal
  // to the size, for which substr returns an empty view.
  out.append(text.substr(pos));
}

platform::UserScript script(std::string source) {
  return platform::UserScript{std::move(source), /*main_frame_only=*/true};
}

platform::UserScript rendered(std::string_view file, const Values& values) {
  std::string out;
  render(file, values, out);
  return script(std::move(out));
}

}  // namespace

std::vector<platform::UserScript> bootstrap_scripts(const BootstrapOptions& options) {
  // Built once and shared by all templates; it owns encoded copies of the option strings.
  const Values values = values_for(options);
  std::vector<platform::UserScript> scripts;
  // Nine is four opening scripts, one combined script and four family scripts.
  scripts.reserve(9 + options.plugin_scripts.size() + (options.zoom_hotkeys ? 1 : 0));

  scripts.push_back(rendered("message_handler.js", values));
  scripts.push_back(rendered("shell_presence.js", values));
  scripts.push_back(rendered("invoke.js", values));
  scripts.push_back(rendered("metadata.js", values));

  // One function scope around the freeze (when on), pattern, dispatcher, core
  // and event dispatch parts, in that order.
  std::string combined = "(function () {\n";
  // Since render appends without clearing, the parts accumulate inside the open function. It adds
  // no separator, so each part must end in a way that the next one, or the closing brace, can
  // follow.
  if (options.freeze_prototype) render("freeze_prototype.js", values, combined);
  for (std::string_view part : {"pattern.js", "dispatcher.js", "core.js", "event_dispatch.js"}) {
    render(part, values, combined);
  }
  combined += "})();\n";
  scripts.push_back(script(std::move(combined)));

  // Family scripts in the order the families are registered: path, event,
  // window (drag regions), webview (print).
  for (std::string_view family : {"path.js", "event.js", "drag_region.js", "print.js"}) {
    scripts.push_back(rendered(family, values));
  }

  // Plugin text bypasses render, so pairs of at-signs in it survive. The copy gives each script
  // its own storage, independent of the caller's views.
  for (std::string_view plugin : options.plugin_scripts) scripts.push_back(script(std::string(plugin)));

  if (options.zoom_hotkeys) scripts.push_back(rendered("zoom_hotkeys.js", values));
  return scripts;
}

}  // namespace morvel::bridge
