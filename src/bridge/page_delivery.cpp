#include "bridge/page_delivery.hpp"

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
  out.reserve(parse_literal_length(json_text) + 12);
  out += "JSON.parse('";
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    switch (c) {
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
    if (!append_separator_escape(out, json_text, i)) out.push_back(c);
  }
  out += "')";
  return out;
}

std::string bytes_array(const Bytes& bytes) {
  std::string out;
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

std::size_t bytes_array_length(const Bytes& bytes) {
  std::size_t length = bytes.empty() ? 2 : bytes.size() + 1;  // brackets and commas
  for (std::uint8_t b : bytes) length += b >= 100 ? 3 : b >= 10 ? 2 : 1;
  return length;
}

std::size_t parse_literal_length(std::string_view json_text) {
  std::size_t length = json_text.size() + 2;
  for (std::size_t i = 0; i < json_text.size(); ++i) length += literal_growth(json_text, i);
  return length;
}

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
  return choose_value_form(container, json_text.size(), parse_literal_length(json_text));
}

std::string member_safe_expression(std::string_view json_text) {
  const bool parse = is_container(json_text) && has_proto_key(json_text) &&
                     parse_literal_length(json_text) < kMaxLiteralLength;
  return value_expression(json_text, parse ? ValueForm::Parse : ValueForm::Plain);
}

std::string value_expression(std::string_view json_text, ValueForm form) {
  return form == ValueForm::Parse ? parse_expression(json_text) : plain_expression(json_text);
}

std::string reply_pair(std::uint32_t id, std::string_view json_text) {
  std::string pair = "[";
  pair += std::to_string(id);
  pair += ",";
  pair += value_expression(json_text, choose_value_form(json_text));
  pair += "]";
  return pair;
}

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

std::string fallback_reply(const CallbackIds& ids, const InvokeResponse& response) {
  return callbacks_script({fallback_reply_pair(ids, response)});
}

std::string fallback_reply_pair(const CallbackIds& ids, const InvokeResponse& response) {
  std::uint32_t id = ids.callback;
  std::string text;
  if (const auto* ok = std::get_if<JsonReply>(&response)) {
    text = ok->json;
  } else if (const auto* bytes = std::get_if<BytesReply>(&response)) {
    text = bytes_array(bytes->bytes);
  } else {
    id = ids.error;
    text = json_text(std::get<ErrorReply>(response).value);
  }
  if (auto valid = check_json(text); !valid) {
    id = ids.error;
    text = json::serialize(json::string(valid.error().text));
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
