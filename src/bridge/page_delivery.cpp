#include "bridge/page_delivery.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "util/names.hpp"

namespace morvel::bridge {
namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

bool is_container(std::string_view json_text) {
  const std::size_t first = json_text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (json_text[first] == '{' || json_text[first] == '[');
}

// Bytes that may need an escape in a literal: the first byte of U+2028 and
// U+2029 (0xE2) in both forms, and in the Parse form's single-quoted literal
// also backslash, single quote, CR and LF. Every writer below goes through
// the text in runs: it finds the next such byte, copies the run before it as
// it is, and handles that one byte. (next_escape compares the same five byte
// values sixteen at a time.)
enum Escapes : std::uint8_t { kSeparatorLead = 1, kLiteralOnly = 2 };
constexpr std::array<std::uint8_t, 256> kEscapeTable = [] {
  std::array<std::uint8_t, 256> t{};
  t[0xE2] = kSeparatorLead;
  for (unsigned char c : {'\\', '\'', '\n', '\r'}) t[c] = kLiteralOnly;
  return t;
}();

// The offset of the first byte at or after `from` whose table entry has one
// of `mask`'s bits, or the text's size. `mask` is kSeparatorLead alone or
// both bits.
std::size_t next_escape(std::string_view text, std::size_t from, std::uint8_t mask) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (from >= n) return n;
  if (mask == kSeparatorLead) {  // one byte value: the C library's search
    const void* found = std::memchr(bytes + from, 0xE2, n - from);
    return found == nullptr ? n : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
  }
  std::size_t i = from;
  // Sixteen bytes at a time (one vector compare per byte value) while none
  // of them is one of the five.
  using Block = unsigned char __attribute__((vector_size(16)));
  for (; i + 16 <= n; i += 16) {
    Block v;
    std::memcpy(&v, bytes + i, sizeof v);
    const auto hit = (v == '\\') | (v == '\'') | (v == '\n') | (v == '\r') | (v == 0xE2);
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  while (i < n && (kEscapeTable[bytes[i]] & mask) == 0) ++i;
  return i;
}

// At text[i] (a 0xE2 byte): the escape of U+2028 or U+2029 starting there,
// or nothing for any other character.
std::string_view separator_escape(std::string_view text, std::size_t i) {
  const std::string_view rest = text.substr(i, 3);
  if (rest == kLineSeparator) return "\\u2028";
  if (rest == kParagraphSeparator) return "\\u2029";
  return {};
}

// Appends the text to `out` with the escapes of `mask` (kSeparatorLead alone:
// the plain form; with kLiteralOnly: the body of the single-quoted literal).
void append_escaped(std::string& out, std::string_view text, std::uint8_t mask) {
  std::size_t done = 0;
  while (done < text.size()) {
    const std::size_t at = next_escape(text, done, mask);
    out.append(text, done, at - done);
    if (at == text.size()) break;
    done = at + 1;
    switch (text[at]) {
      case '\\':
        out += "\\\\";
        continue;
      case '\'':
        out += "\\'";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    // 0xE2: the separators are escaped; any other character that starts
    // with it is copied as it is.
    if (const std::string_view escape = separator_escape(text, at); !escape.empty()) {
      out += escape;
      done = at + 3;
    } else {
      out.push_back(text[at]);
    }
  }
}

std::string plain_expression(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  append_escaped(out, json_text, kSeparatorLead);
  return out;
}

// Appends the expression of the form to `out`, room for it made first (the
// Parse form's escapes are rare in JSON: an eighth more covers them mostly).
void append_expression(std::string& out, std::string_view json_text, ValueForm form) {
  if (form == ValueForm::Plain) {
    out.reserve(out.size() + json_text.size());
    append_escaped(out, json_text, kSeparatorLead);
    return;
  }
  out.reserve(out.size() + json_text.size() + json_text.size() / 8 + 14);
  out += "JSON.parse('";
  append_escaped(out, json_text, kSeparatorLead | kLiteralOnly);
  out += "')";
}

// How much longer than the text its single-quoted literal's body is.
std::size_t literal_growth(std::string_view text) {
  std::size_t growth = 0;
  for (std::size_t at = next_escape(text, 0, kSeparatorLead | kLiteralOnly); at < text.size();
       at = next_escape(text, at + 1, kSeparatorLead | kLiteralOnly)) {
    if (text[at] != '\xE2') {
      ++growth;
    } else if (!separator_escape(text, at).empty()) {
      growth += 3;
      at += 2;
    }
  }
  return growth;
}

// The decimal texts of the byte values, "0" to "255", each with a comma after it.
struct ByteTexts {
  std::array<std::array<char, 4>, 256> text{};
  std::array<std::uint8_t, 256> size{};
};
constexpr ByteTexts kByteTexts = [] {
  ByteTexts t;
  for (unsigned v = 0; v < 256; ++v) {
    std::size_t n = 0;
    if (v >= 100) t.text[v][n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) t.text[v][n++] = static_cast<char>('0' + v / 10 % 10);
    t.text[v][n++] = static_cast<char>('0' + v % 10);
    t.text[v][n++] = ',';
    t.size[v] = static_cast<std::uint8_t>(n);
  }
  return t;
}();

std::string bytes_array(const Bytes& bytes) {
  std::string out(bytes.size() * 4 + 2, '\0');
  char* w = out.data();
  *w++ = '[';
  for (const std::uint8_t b : bytes) {
    std::memcpy(w, kByteTexts.text[b].data(), 4);
    w += kByteTexts.size[b];
  }
  if (!bytes.empty()) --w;  // the last comma
  *w++ = ']';
  out.resize(static_cast<std::size_t>(w - out.data()));
  return out;
}

}  // namespace

std::size_t bytes_array_length(const Bytes& bytes) {
  std::size_t length = bytes.empty() ? 2 : bytes.size() + 1;  // brackets and commas
  for (std::uint8_t b : bytes) length += b >= 100 ? 3 : b >= 10 ? 2 : 1;
  return length;
}

std::size_t parse_literal_length(std::string_view json_text) {
  return json_text.size() + 2 + literal_growth(json_text);
}

namespace {

// The literal's length where it can matter: each byte grows by at most one
// (a separator's three bytes by three), so a text shorter than half the
// limit has a literal below it and is not measured.
std::size_t literal_length_if_near_limit(std::string_view json_text) {
  if (json_text.size() * 2 + 2 < kMaxLiteralLength) return json_text.size() * 2 + 2;  // an upper bound
  return parse_literal_length(json_text);
}

}  // namespace

ValueForm choose_value_form(bool container, std::size_t json_length, std::size_t literal_length) {
  if (container && json_length > kParseFormThreshold && literal_length < kMaxLiteralLength)
    return ValueForm::Parse;
  return ValueForm::Plain;
}

ValueForm choose_value_form(std::string_view json_text) {
  const bool container = is_container(json_text);
  if (!container) return ValueForm::Plain;
  if (json_text.size() <= kParseFormThreshold)
    return has_proto_key(json_text) ? ValueForm::Parse : ValueForm::Plain;
  // The literal is only measured when its length can matter.
  return choose_value_form(container, json_text.size(), literal_length_if_near_limit(json_text));
}

std::string member_safe_expression(std::string_view json_text) {
  const bool parse = is_container(json_text) && has_proto_key(json_text) &&
                     literal_length_if_near_limit(json_text) < kMaxLiteralLength;
  return value_expression(json_text, parse ? ValueForm::Parse : ValueForm::Plain);
}

std::string value_expression(std::string_view json_text, ValueForm form) {
  std::string out;
  append_expression(out, json_text, form);
  return out;
}

std::string reply_pair(std::uint32_t id, std::string_view json_text) {
  std::string pair = "[";
  pair += std::to_string(id);
  pair += ",";
  append_expression(pair, json_text, choose_value_form(json_text));  // written in place: no copy of it
  pair += "]";
  return pair;
}

std::string callbacks_script(const std::vector<std::string>& pairs) {
  // Sized once: a reply can be most of a gigabyte.
  std::size_t size = 40 + names::kBridgeGlobal.size();
  for (const auto& pair : pairs) size += pair.size() + 1;
  std::string script;
  script.reserve(size);
  script += "window.";
  script += names::kBridgeGlobal;
  script += ".runCallbacks([";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) script += ",";
    script += pairs[i];
  }
  script += "])";
  return script;
}

std::string reply_script(std::uint32_t id, std::string_view json_text) {
  return callbacks_script({reply_pair(id, json_text)});
}

std::string fallback_reply(const CallbackIds& ids, InvokeResponse response) {
  return callbacks_script({fallback_reply_pair(ids, std::move(response))});
}

std::string fallback_reply_pair(const CallbackIds& ids, InvokeResponse response) {
  std::uint32_t id = ids.callback;
  std::string text;
  bool valid = false;  // known to be valid JSON without a check
  if (auto* ok = std::get_if<JsonReply>(&response)) {
    text = std::move(ok->json);
    valid = ok->serialised;
  } else if (const auto* bytes = std::get_if<BytesReply>(&response)) {
    text = bytes_array(bytes->bytes);
    valid = true;
  } else {
    id = ids.error;
    text = json_text(std::get<ErrorReply>(response).value);
    valid = true;
  }
  if (auto checked = valid ? ok_status() : check_json(text); !checked) {
    id = ids.error;
    text = json::serialize(json::string(checked.error().text));
  }
  return reply_pair(id, text);
}

std::string console_error_script(std::string_view text) {
  const std::string quoted = json::serialize(json::string(to_valid_utf8(text)));
  return "console.error(" + plain_expression(quoted) + ")";
}

// ------------------------------------------------------------ channels

std::string json_string(std::string_view text) { return json::serialize(json::string(text)); }

namespace {

std::string run_callback(std::uint32_t callback) {
  return "window[" + json_string(names::kBridgeGlobal) + "].runCallback(" + std::to_string(callback) + ",";
}

std::string index_tail(std::uint64_t index) { return ",index:" + std::to_string(index) + "});"; }

}  // namespace

std::string channel_json_script(std::uint32_t callback, std::uint64_t index, std::string_view json_text) {
  return run_callback(callback) + "{message:" + member_safe_expression(json_text) + index_tail(index);
}

std::string channel_bytes_script(std::uint32_t callback, std::uint64_t index, const Bytes& bytes) {
  return run_callback(callback) + "{message:new Uint8Array(" + bytes_array(bytes) + ").buffer" +
         index_tail(index);
}

std::string channel_fetch_script(std::uint32_t callback, std::uint64_t index, std::uint32_t data_id) {
  return "window[" + json_string(names::kBridgeGlobal) + "].invoke(" +
         json_string(names::kChannelFetchCommand) + ",null,{headers:{" +
         json_string(names::kChannelIdHeader) + ":" + json_string(std::to_string(data_id)) +
         "}}).then(function(r){" + run_callback(callback) + "{message:r" + index_tail(index) +
         "}).catch(function(e){console.error(e);});";
}

std::string channel_end_script(std::uint32_t callback, std::uint64_t count) {
  return run_callback(callback) + "{end:true,index:" + std::to_string(count) + "});";
}

}  // namespace morvel::bridge
