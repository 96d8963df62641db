#pragma once
// The fallback path on the native side: the message a page posts to the
// script message handler, and the scripts that answer it in the page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/protocol.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace morvel::bridge {

struct FallbackMessage {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  json::value payload;  // null when the member is absent
  Headers headers;      // the options' headers, in the page's order
  bool custom_protocol_ipc_blocked = false;
  std::string invoke_key;
};

// Reads the posted text. Members, checked in this order: "cmd" (string),
// "callback" and "error" (integers 0..4294967295; an integral double such as
// 1e3 counts), "payload" (any value; absent reads as null), "options" (object;
// absent or null reads as the defaults: "headers" an object of name -> string,
// empty when absent or null; "customProtocolIpcBlocked" a boolean, false when
// absent or null), the invoke-key field (string). Unknown members are ignored.
// An options header whose name is not an HTTP token, or whose value holds a
// control character, fails with "invalid header `name` `value`". The failure
// texts are meant for the page's console.
[[nodiscard]] Result<FallbackMessage> parse_fallback_message(std::string_view text);

// ------------------------------------------------------------ reading before parsing
//
// A message is checked before it is parsed: its key, then its size, then the
// room its web view has for it. Both readers below accept exactly the form
// the bootstrap writes ({"cmd":…,"callback":…,"error":…,"options":…,
// "payload":…,<invoke-key field>:…}) and fail on any other, so a failure only
// ever drops a message, never admits one.

// Whether the text ends with the invoke-key member as the bootstrap writes it,
// `,"<invoke-key field>":"<key>"}`, the key written without escapes (its
// alphabet needs none), and that key is `key`. The key is compared in
// constant time; the time depends only on the lengths. In a text that is
// valid JSON such an ending is the last member of the top-level object: its
// quotes cannot belong to another string, since neither the field nor the key
// holds a quote or a backslash. An earlier member of the same name is caught
// after parsing, where the parsed key must match too.
[[nodiscard]] bool envelope_key_matches(std::string_view text, std::string_view key);

// The callback identifiers of the envelope's first members, read without
// parsing: `{"cmd":<JSON string>,"callback":<digits>,"error":<digits>`
// followed by "," or "}", with no spaces. Nothing for any other form. Used to
// answer a keyed message that is too large to take or cannot be read.
struct EnvelopeIds {
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  friend bool operator==(const EnvelopeIds&, const EnvelopeIds&) = default;
};
[[nodiscard]] std::optional<EnvelopeIds> read_envelope_ids(std::string_view text);

// The invoke request of a parsed message: body = payload, headers = the
// options' headers, page address = the posting frame's address.
[[nodiscard]] InvokeRequest invoke_request_from(FallbackMessage message, util::Url page_address);

// ------------------------------------------------------------ reply scripts

// How a JSON value is written into a reply script.
//   Plain: the JSON text itself, an expression as it stands.
//   Parse: JSON.parse('<the JSON text as a single-quoted literal>'), which
//          engines read much faster than a large object literal.
enum class ValueForm : std::uint8_t { Plain, Parse };

// Objects and arrays whose text is longer than this many bytes take the Parse form...
inline constexpr std::size_t kParseFormThreshold = 10240;
// ...unless the literal (quotes included) would be this long or longer: engines
// cap string length near 2^30, so such a text stays Plain.
inline constexpr std::size_t kMaxLiteralLength = 1073741822;

// The length in bytes of the single-quoted literal that the Parse form writes
// for this text, both quotes included.
[[nodiscard]] std::size_t parse_literal_length(std::string_view json_text);

// The rule, on lengths only, so that the limit can be checked without a text
// of a gigabyte. `container`: the text is an object or array.
[[nodiscard]] ValueForm choose_value_form(bool container, std::size_t json_length, std::size_t literal_length);
// The rule for a text: as above, and also the Parse form for a text with a
// member named "__proto__", which an object literal would turn into the
// object's prototype (JSON.parse keeps it a member).
[[nodiscard]] ValueForm choose_value_form(std::string_view json_text);

// The JSON text as an expression that yields its value with every member an
// own member: Plain, or Parse for a text with a "__proto__" member. For values
// that travel in scripts other than replies (events, channel messages).
[[nodiscard]] std::string member_safe_expression(std::string_view json_text);

// The JavaScript expression for a JSON text in the given form. Both forms are
// safe for engines that predate JSON being a subset of JavaScript: U+2028 and
// U+2029 (legal inside JSON strings, line terminators in older JavaScript)
// are written as \u2028 and \u2029. The literal of the Parse form escapes
// backslash and single quote with a backslash, and also writes CR and LF as
// \r and \n so that a text with line breaks between tokens still makes one
// literal; the string it denotes is always exactly the JSON text.
[[nodiscard]] std::string value_expression(std::string_view json_text, ValueForm form);

// The pair [identifier, value] that runs a callback with the value, written
// in its chosen form. The text must be valid JSON.
[[nodiscard]] std::string reply_pair(std::uint32_t id, std::string_view json_text);
// A script that runs the callbacks of the pairs in order: a call of the bridge
// global's "runCallbacks" with the list of pairs. JavaScriptCore runs a call
// of a property path whose only argument is a JSON literal without compiling
// the script; a call with two arguments would be compiled.
[[nodiscard]] std::string callbacks_script(const std::vector<std::string>& pairs);
// The script of a single pair.
[[nodiscard]] std::string reply_script(std::uint32_t id, std::string_view json_text);

// The reply for a command's response to a fallback message, as a pair: JSON to
// the callback identifier, raw bytes as a JSON array of byte values to the
// callback identifier, an error value to the error identifier. A reply text
// that is not valid JSON sends the check's failure text, as a JSON string, to
// the error identifier instead.
[[nodiscard]] std::string fallback_reply_pair(const FallbackMessage& message, const InvokeResponse& response);
// The same as a script of its own.
[[nodiscard]] std::string fallback_reply(const FallbackMessage& message, const InvokeResponse& response);

// console.error(<the text as a JSON string>), for messages that cannot be
// answered. Ill-formed UTF-8 in the text is replaced by U+FFFD.
[[nodiscard]] std::string console_error_script(std::string_view text);

}  // namespace morvel::bridge
