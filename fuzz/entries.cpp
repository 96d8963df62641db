/*
 * Turns raw fuzz bytes into a bridge request or a posted text, runs that through the bridge
 * functions and aborts as soon as a result breaks an expected property. Input is plain text with
 * short placeholders, so header and field names need not be found by mutation. A refused input is
 * not a failure: its error reply is checked instead. Accepted input goes on into the reply
 * builders, whose output is compared with what went in.
 */
#include "entries.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/fallback_message.hpp"
#include "bridge/numbers.hpp"
#include "bridge/request_reader.hpp"
#include "util/names.hpp"

namespace morvel::fuzz {
namespace {

using namespace morvel::bridge;

void check(bool condition) {
  if (!condition) std::abort();
}

bool has_header(const platform::SchemeResponse& r, std::string_view name, std::string_view value) {
  const std::string* found = find_header(r.headers, name);
  return found && *found == value;
}

void check_response(const platform::SchemeResponse& r) {
  check(has_header(r, "Access-Control-Allow-Origin", "*"));
  check(has_header(r, "Access-Control-Expose-Headers", names::kResponseStatusHeader));
  if (!r.content_type.empty()) check(has_header(r, "Content-Type", r.content_type));
}

// Without a newline the whole rest is returned and `rest` becomes empty, which is what ends the
// header loop of the caller. "GET /x\nA: b" yields "GET /x" and leaves "A: b".
std::string_view take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

std::string header_name(std::string_view name) {
  struct Alias {
    std::string_view code;
    std::string_view name;
  };
  for (const Alias a : {Alias{"@c", names::kCallbackHeader}, Alias{"@e", names::kErrorHeader},
                        Alias{"@k", names::kInvokeKeyHeader}}) {
    if (name == a.code) return std::string(a.name);
    // The upper-case code is computed from the lower-case one: for "@c", 'c' - 'a' + 'A' is 'C',
    // so "@C" gives the lower-cased header name and exercises lookup under another spelling.
    if (name.size() == 2 && name[0] == '@' && name[1] == a.code[1] - 'a' + 'A')
      return util::ascii_lower(a.name);
  }
  return std::string(name);
}

// Undoes the single-quoted literal of the Parse form.
std::string unescape_literal(std::string_view literal) {
  std::string out;
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const char c = literal[i];
    // A bare quote or line break would end the script literal early, so these may appear only in
    // escaped form.
    check(c != '\'' && c != '\n' && c != '\r');
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    check(++i < literal.size());
    switch (literal[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case '\'':
        out.push_back('\'');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'u':
        // `i` stands on the 'u' here. The fifth character, '8' or '9', picks the separator's UTF-8
        // bytes, and advancing by 4 leaves `i` on that digit for the loop to step past.
        check(literal.substr(i, 5) == "u2028" || literal.substr(i, 5) == "u2029");
        out += literal[i + 4] == '8' ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
        i += 4;
        break;
      default:
        check(false);
    }
  }
  return out;
}

void check_expressions(std::string_view json_text) {
  // The predicted length counts the two quotes, and the 12 is "JSON.parse(" plus ")". For `{}` the
  // expression has 16 characters, so the prediction must be 4.
  check(value_expression(json_text, ValueForm::Parse).size() == parse_literal_length(json_text) + 12);
  const std::string parse = value_expression(json_text, ValueForm::Parse);
  check(parse.starts_with("JSON.parse('") && parse.ends_with("')"));
  // Here the opening quote belongs to the 12 leading characters and the closing one to the 2
  // trailing ones, so 14 come off in total.
  check(unescape_literal(std::string_view(parse).substr(12, parse.size() - 14)) == json_text);
  // The Plain form reads as the same value.
  const std::string plain = value_expression(json_text, ValueForm::Plain);
  check(plain.find("\xE2\x80\xA8") == std::string::npos && plain.find("\xE2\x80\xA9") == std::string::npos);
  auto a = parse_json(json_text);
  auto b = parse_json(plain);
  check(a.ok() == b.ok());
  // Compared as written back: a number the reader makes no finite value of
  // ("0e999" reads as NaN) is unequal to itself but written as null.
  if (a.ok()) check(bridge::json_text(*a) == bridge::json_text(*b));
}

}  // namespace

void bridge_request_one(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  platform::SchemeRequest request;
  const std::string_view first = take_line(rest);
  const std::size_t space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  // The guard matters because npos + 1 wraps to 0, which would copy the whole line into the URI
  // when there is no space.
  if (space != std::string_view::npos) request.uri = std::string(first.substr(space + 1));
  while (!rest.empty()) {
    const std::string_view line = take_line(rest);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(header_name(line.substr(0, colon)), std::string(value));
  }
  const Bytes body(rest.begin(), rest.end());

  // No case returns, so the request is read below whatever its method; the switch only checks the
  // fixed replies.
  switch (request_action(request.method)) {
    case RequestAction::Options:
      check_response(options_response());
      break;
    case RequestAction::NotAllowed:
      check_response(method_not_allowed());
      break;
    case RequestAction::Read:
      break;
  }

  auto read = read_bridge_request(request, body);
  if (!read) {
    check(!read.error().text.empty());
    const auto response = unreadable_request(read.error().text);
    check(response.status == 500);
    check_response(response);
    return;
  }
  check(to_valid_utf8(read->command) == read->command);
  check(read->headers == request.headers);
  // Dereferencing the lookups relies on a successful read implying that all three headers are
  // present. The ids are parsed again from the header text to compare with what the reader stored.
  check(parse_decimal_u32(*find_header(request.headers, names::kCallbackHeader)) == read->callback);
  check(parse_decimal_u32(*find_header(request.headers, names::kErrorHeader)) == read->error);
  check(*find_header(request.headers, names::kInvokeKeyHeader) == read->invoke_key);
  if (const auto* value = std::get_if<json::value>(&read->body)) {
    // An empty body that comes back as JSON must be the empty object.
    check(!body.empty() || *value == json::value(json::object()));
    check_response(response_for(json_reply(*value)));
    check_response(response_for(ErrorReply{*value}));
  } else {
    check(std::get<Bytes>(read->body) == body);
    check_response(response_for(BytesReply{body}));
  }
}

void fallback_message_one(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string placeholder = "\"@key\"";
  const std::string field = "\"" + std::string(names::kInvokeKeyField) + "\"";
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + field.size())) {
    text.replace(at, placeholder.size(), field);
  }

  // "@k" stands for a key, so that the fuzzer meets the key member's form.
  const std::string key = "0123456789abcdefghij";
  // This has to run after the quoted "@key" replacement: "@k" is also the start of that
  // placeholder and would turn it into the key followed by "ey". Each search resumes behind the
  // inserted text.
  for (std::size_t at = text.find("@k"); at != std::string::npos; at = text.find("@k", at + key.size())) {
    text.replace(at, 2, key);
  }

  auto message = parse_fallback_message(text);
  // A key found before parsing is the key the parse finds: the last member of
  // its name, which the form found is.
  if (envelope_key_matches(text, key) && message) check(message->invoke_key == key);
  (void)read_envelope_ids(text);
  if (!message) {
    const std::string script = console_error_script(message.error().text);
    check(script.starts_with("console.error(\"") && script.ends_with("\")"));
    // Offset 14 is the opening quote, and dropping 15 characters in total removes only the final
    // ")". What remains is the quoted argument, which must itself be a valid JSON string.
    check(check_json(std::string_view(script).substr(14, script.size() - 15)).ok());
    return;
  }
  const std::string payload = json_text(message->payload);
  check(check_json(payload).ok());  // numbers that are not finite are written as null
  const bool payload_is_json = true;
  if (payload_is_json) {
    check_expressions(payload);
    const std::string script = reply_script(message->callback, payload);
    check(script.starts_with("window.") && script.ends_with(")"));
  }
  check_expressions(text);

  const std::string prefix = "window." + std::string(names::kBridgeGlobal) + ".runCallbacks([[";
  // The first number after "[[" shows which id a reply runs. With callback 7 a success has to
  // start with the prefix followed by "7,".
  const std::string to_callback = prefix + std::to_string(message->callback) + ",";
  const std::string to_error = prefix + std::to_string(message->error) + ",";
  check(fallback_reply(message->ids(), JsonReply{payload})
            .starts_with(payload_is_json ? to_callback : to_error));
  // The whole posted text serves as a reply here; if it fails the JSON check, the reply must go to
  // the error id.
  check(fallback_reply(message->ids(), JsonReply{text})
            .starts_with(check_json(text).ok() ? to_callback : to_error));
  check(fallback_reply(message->ids(), BytesReply{Bytes(data, data + size)}).starts_with(to_callback));
  check(fallback_reply(message->ids(), ErrorReply{message->payload}).starts_with(to_error));

  const auto request = invoke_request_from(*message, *util::parse_absolute_url("https://example.com/"));
  check(request.command == message->command && request.headers == message->headers);
}

}  // namespace morvel::fuzz
