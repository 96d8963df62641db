#pragma once
// The native record of one bridge call and its outcome, shared by both paths
// (bridge-scheme requests and fallback messages).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/invoke_key.hpp"
#include "util/json.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace morvel::bridge {

using Bytes = std::vector<std::uint8_t>;
using Headers = std::vector<std::pair<std::string, std::string>>;

// First header of that name, compared without regard to ASCII case.
[[nodiscard]] const std::string* find_header(const Headers& headers, std::string_view name);

struct InvokeRequest {
  std::string command;         // as the page sent it
  std::uint32_t callback = 0;  // result callback
  std::uint32_t error = 0;     // error callback
  util::Url page_address;      // Origin (primary path) or the posting frame (fallback)
  std::variant<json::value, Bytes> body;
  Headers headers;
  std::string invoke_key;
};

// What a command produces: a JSON text, raw bytes, or an error value.
struct JsonReply {
  std::string json;  // serialised JSON
  // Written by our own serialiser (json_reply), so valid JSON as it stands;
  // a text from anywhere else is checked before it goes into a script.
  bool serialised = false;
};
struct BytesReply {
  Bytes bytes;
};
struct ErrorReply {
  json::value value;  // errors the shell makes are JSON strings
};
using InvokeResponse = std::variant<JsonReply, BytesReply, ErrorReply>;

// The JSON text of a value as JSON.stringify writes it: a number that is not
// finite (a page may send 1e999, which reads as infinity) is written as null,
// never as a word that is not JSON.
[[nodiscard]] std::string json_text(const json::value& v);

[[nodiscard]] inline InvokeResponse error_reply(std::string text) { return ErrorReply{json::string(text)}; }
[[nodiscard]] inline InvokeResponse error_reply(Error error) { return error_reply(std::move(error.text)); }
[[nodiscard]] inline InvokeResponse json_reply(const json::value& v) { return JsonReply{json_text(v), true}; }

using util::keys_equal;

// ------------------------------------------------------------ JSON texts on the wire

// Reads one JSON text, at most limits::kMaxJsonDepth deep (strict: no comments, no trailing commas, valid
// UTF-8, nothing after the value). A failure reads "<reader's message> at line L column C": L and C count
// from 1, lines end at "\n", C counts bytes and points at the byte where reading stopped (one past the last
// byte when the text ends early, so an empty text fails at line 1 column 1).
[[nodiscard]] Result<json::value> parse_json(std::string_view text);

// The same check without building the value and without a depth limit: for
// texts that are only passed on (command replies). The failure text is as above.
[[nodiscard]] Status check_json(std::string_view text);

// Whether a JSON text has an object member named "__proto__" (however its
// name is escaped), at any depth. Written into a script as an object literal,
// such a member would become the object's prototype instead of a member.
[[nodiscard]] bool has_proto_key(std::string_view json_text);

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD, one per
// maximal ill-formed subpart (the way browsers decode).
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);

}  // namespace morvel::bridge
