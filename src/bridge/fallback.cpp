#include "bridge/fallback.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "util/names.hpp"

namespace morvel::bridge {
namespace {

// Both separators are three bytes long in UTF-8, and the index step in append_separator_escape and
// the growth of 3 in literal_growth rest on that.
constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";      // U+2028
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029

std::string field_text(std::string_view field, std::string_view must) {
  std::string s = "message field `";
  s += field;
  s += "` must be ";
  s += must;
  return s;
}

std::string missing_field(std::string_view field) {
  std::string s = "message is missing field `";
  s += field;
  s += "`";
  return s;
}

// The parser stores a number as int64, uint64 or double depending on its text, so each kind is
// tried. The range is tested before each cast, since casting an out-of-range double is undefined.
// 1e3 gives 1000, while -1, 1.5 and 4294967296 give nothing; NaN fails the first comparison.
std::optional<std::uint32_t> as_u32(const json::value& v) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (const auto* i = v.if_int64()) {
    if (*i >= 0 && *i <= kMax) return static_cast<std::uint32_t>(*i);
  } else if (const auto* u = v.if_uint64()) {
    if (*u <= kMax) return static_cast<std::uint32_t>(*u);
  } else if (const auto* d = v.if_double()) {
    if (*d >= 0 && *d <= static_cast<double>(kMax) && std::floor(*d) == *d) return static_cast<std::uint32_t>(*d);
  }
  return std::nullopt;
}

// A member that is present but null counts as having the wrong type, not as missing, so the page
// gets the "must be a string" text.
Result<std::string> required_string(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v) return err(missing_field(key));
  if (!v->is_string()) return err(field_text(key, "a string"));
  return std::string(v->get_string());
}

Result<std::uint32_t> required_u32(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v) return err(missing_field(key));
  auto n = as_u32(*v);
  if (!n) return err(field_text(key, "an unsigned 32-bit integer"));
  return *n;
}

// An empty name is refused up front, because the loop would accept it.
bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// A field value as HTTP carries it: no control characters but tab; bytes
// above 0x7F (UTF-8 text) are allowed.
bool is_header_value(std::string_view s) {
  for (const char c : s) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control characters; the
    // cast puts them at 0x80 and above.
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

// Fills the message as it goes, so headers read before a failure stay in it; the caller drops the
// whole message in that case.
Status read_options(const json::value* options, FallbackMessage& out) {
  if (!options || options->is_null()) return ok_status();
  const json::object* o = options->if_object();
  if (!o) return err(field_text("options", "an object"));

  if (const json::value* headers = o->if_contains("headers"); headers && !headers->is_null()) {
    const json::object* h = headers->if_object();
    if (!h) return err(field_text("options.headers", "an object"));
    for (const auto& [name, value] : *h) {
      const json::string* text = value.if_string();
      if (!text) return err(field_text("options.headers." + std::string(name), "a string"));
      if (!is_token(name) || !is_header_value(*text)) {
        return err("invalid header `" + std::string(name) + "` `" + std::string(*text) + "`");
      }
      out.headers.emplace_back(std::string(name), std::string(*text));
    }
  }
  if (const json::value* blocked = o->if_contains("customProtocolIpcBlocked"); blocked && !blocked->is_null()) {
    if (!blocked->is_bool()) return err(field_text("options.customProtocolIpcBlocked", "a boolean"));
    out.custom_protocol_ipc_blocked = blocked->get_bool();
  }
  return ok_status();
}

// Looks at the first character after JSON whitespace and nothing else, so the answer is only
// meaningful for valid JSON.
bool is_container(std::string_view json_text) {
  const std::size_t first = json_text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && (json_text[first] == '{' || json_text[first] == '[');
}

// The number of bytes the escape for text[i] adds (0: written as it is).
std::size_t literal_growth(std::string_view text, std::size_t i) {
  switch (text[i]) {
    case '\\':
    case '\'':
    case '\n':
    case '\r':
      return 1;
    default:
      break;
  }
  const std::string_view rest = text.substr(i);
  if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) return 3;
  return 0;
}

// U+2028 and U+2029 end a line in older JavaScript string literals: when one
// starts at text[i], appends its escape, moves i to its last byte and answers
// true.
bool append_separator_escape(std::string& out, std::string_view text, std::size_t& i) {
  const std::string_view rest = text.substr(i);
  if (rest.starts_with(kLineSeparator)) {
    out += "\\u2028";
  } else if (rest.starts_with(kParagraphSeparator)) {
    out += "\\u2029";
  } else {
    return false;
  }
  // Two steps, not three: the calling loop's own ++i moves past the last byte.
  i += 2;
  return true;
}

std::string plain_expression(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  for (std::size_t i = 0; i < json_text.size(); ++i)
    if (!append_separator_escape(out, json_text, i)) out.push_back(json_text[i]);
  return out;
}

std::string parse_expression(std::string_view json_text) {
  std::string out;
  // The 12 extra bytes are "JSON.parse(" and the closing parenthesis; the quotes are already in
  // the literal length.
  out.reserve(parse_literal_length(json_text) + 12);
  out += "JSON.parse('";
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    switch (c) {
      // Doubling the backslash keeps JSON's own escapes for JSON.parse: the two characters \n
      // inside a JSON string become \\n, which the JavaScript literal turns back into \n. Each
      // continue goes to the next character of the for loop.
      case '\\': out += "\\\\"; continue;
      case '\'': out += "\\'"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (!append_separator_escape(out, json_text, i)) out.push_back(c);
  }
  out += "')";
  return out;
}

std::string bytes_array(const Bytes& bytes) {
  std::string out;
  // A byte takes at most three digits and a comma, and the brackets take two more, so the string
  // never has to grow.
  out.reserve(bytes.size() * 4 + 2);
  out.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(bytes[i]);
  }
  out.push_back(']');
  return out;
}

}  // namespace

Result<FallbackMessage> parse_fallback_message(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) return std::move(parsed).error();
  const json::object* o = parsed->if_object();
  if (!o) return err("message must be a JSON object");

  // Filled step by step but returned only when every check has passed, so a caller never sees half
  // a message. The invoke key is only required to be a string here; its value is not compared with
  // anything.
  FallbackMessage out;
  auto command = required_string(*o, "cmd");
  if (!command) return std::move(command).error();
  out.command = std::move(*command);
  auto callback = required_u32(*o, "callback");
  if (!callback) return std::move(callback).error();
  out.callback = *callback;
  auto error = required_u32(*o, "error");
  if (!error) return std::move(error).error();
  out.error = *error;
  if (const json::value* payload = o->if_contains("payload")) out.payload = *payload;
  if (auto options = read_options(o->if_contains("options"), out); !options) return std::move(options).error();
  auto key = required_string(*o, names::kInvokeKeyField);
  if (!key) return std::move(key).error();
  out.invoke_key = std::move(*key);
  return out;
}

bool envelope_key_matches(std::string_view text, std::string_view key) {
  // `,"<field>":"` before the key and `"}` after it.
  const std::size_t field_size = names::kInvokeKeyField.size();
  const std::size_t before = 2 + field_size + 3;
  if (text.size() < before + key.size() + 2) return false;
  const std::string_view tail = text.substr(text.size() - (before + key.size() + 2));
  const bool framed = tail.starts_with(",\"") && tail.substr(2, field_size) == names::kInvokeKeyField &&
                      tail.substr(2 + field_size, 3) == "\":\"" && tail.ends_with("\"}");
  // Compared whatever the framing, so that the time does not tell which part differed.
  const bool same = keys_equal(tail.substr(before, key.size()), key);
  return framed && same;
}

std::optional<EnvelopeIds> read_envelope_ids(std::string_view text) {
  auto take = [&text](std::string_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
  };
  auto number = [&text]() -> std::optional<std::uint32_t> {
    std::size_t n = 0;
    std::uint64_t value = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[n] - '0');
      if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
      ++n;
    }
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    return static_cast<std::uint32_t>(value);
  };
  if (!take("{\"cmd\":\"")) return std::nullopt;
  // The command's string: up to its closing quote, a backslash taking the
  // character after it along (any escape is one of those two or more).
  std::size_t i = 0;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\') ++i;
  }
  if (i >= text.size()) return std::nullopt;
  text.remove_prefix(i + 1);
  EnvelopeIds ids;
  if (!take(",\"callback\":")) return std::nullopt;
  auto callback = number();
  if (!callback || !take(",\"error\":")) return std::nullopt;
  auto error = number();
  if (!error || !(text.starts_with(',') || text.starts_with('}'))) return std::nullopt;
  ids.callback = *callback;
  ids.error = *error;
  return ids;
}

// Takes the message by value and moves its strings, payload and headers out. The
// custom_protocol_ipc_blocked flag has no place in the request, so a caller that needs it must
// read it from the message.
InvokeRequest invoke_request_from(FallbackMessage message, util::Url page_address) {
  InvokeRequest r;
  r.command = std::move(message.command);
  r.callback = message.callback;
  r.error = message.error;
  r.page_address = std::move(page_address);
  r.body = std::move(message.payload);
  r.headers = std::move(message.headers);
  r.invoke_key = std::move(message.invoke_key);
  return r;
}

// Counts without building the literal. For {"a":"it's"} the text has 12 bytes, the quotes add 2
// and the escaped apostrophe 1, which makes 15.
std::size_t parse_literal_length(std::string_view json_text) {
  std::size_t length = json_text.size() + 2;
  for (std::size_t i = 0; i < json_text.size(); ++i) length += literal_growth(json_text, i);
  return length;
}

// Both limits are exact: a container of 10240 bytes stays Plain and one of 10241 takes Parse, as
// long as its literal is at most 1073741821 bytes.
ValueForm choose_value_form(bool container, std::size_t json_length, std::size_t literal_length) {
  if (container && json_length > kParseFormThreshold && literal_length < kMaxLiteralLength) return ValueForm::Parse;
  return ValueForm::Plain;
}

ValueForm choose_value_form(std::string_view json_text) {
  const bool container = is_container(json_text);
  if (!container) return ValueForm::Plain;
  // Only short containers are scanned for the member name; longer ones go by the length rule.
  if (json_text.size() <= kParseFormThreshold) return has_proto_key(json_text) ? ValueForm::Parse : ValueForm::Plain;
  // The literal is only measured when its length can matter.
  return choose_value_form(container, json_text.size(), parse_literal_length(json_text));
}

std::string member_safe_expression(std::string_view json_text) {
  // Size alone never selects Parse here, unlike in replies. The tests run from cheapest to
  // dearest, so the literal is measured only for a container that does hold such a member.
  const bool parse = is_container(json_text) && has_proto_key(json_text) &&
                     parse_literal_length(json_text) < kMaxLiteralLength;
  return value_expression(json_text, parse ? ValueForm::Parse : ValueForm::Plain);
}

std::string value_expression(std::string_view json_text, ValueForm form) {
  return form == ValueForm::Parse ? parse_expression(json_text) : plain_expression(json_text);
}

// Identifier 7 with the text true gives [7,true].
std::string reply_pair(std::uint32_t id, std::string_view json_text) {
  std::string pair = "[";
  pair += std::to_string(id);
  pair += ",";
  pair += value_expression(json_text, choose_value_form(json_text));
  pair += "]";
  return pair;
}

// The pairs are inserted as they are, so each must already be a complete expression. An empty list
// gives a call with an empty array.
std::string callbacks_script(const std::vector<std::string>& pairs) {
  std::string script = "window.";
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

std::string fallback_reply(const FallbackMessage& message, const InvokeResponse& response) {
  return callbacks_script({fallback_reply_pair(message, response)});
}

// Starts with the callback identifier and switches to the error identifier when the response is an
// error or its text fails the check.
std::string fallback_reply_pair(const FallbackMessage& message, const InvokeResponse& response) {
  std::uint32_t id = message.callback;
  std::string text;
  if (const auto* ok = std::get_if<JsonReply>(&response)) {
    text = ok->json;
  } else if (const auto* bytes = std::get_if<BytesReply>(&response)) {
    text = bytes_array(bytes->bytes);
  } else {
    id = message.error;
    text = json_text(std::get<ErrorReply>(response).value);
  }
  // Runs on every kind of reply, because the text is spliced into a script: one malformed text
  // would stop the whole script from parsing, along with any other pairs in it. An empty JSON
  // reply fails here too.
  if (auto valid = check_json(text); !valid) {
    id = message.error;
    text = json::serialize(json::string(valid.error().text));
  }
  return reply_pair(id, text);
}

std::string console_error_script(std::string_view text) {
  // Serialising adds the quotes and escapes, so the message cannot end the string early;
  // plain_expression then handles the two separators, which JSON leaves unescaped.
  const std::string quoted = json::serialize(json::string(to_valid_utf8(text)));
  return "console.error(" + plain_expression(quoted) + ")";
}

}  // namespace morvel::bridge
