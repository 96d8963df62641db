#pragma once
// The scripts by which the bridge delivers values to a page: the replies of
// the fallback path, the messages of channels, and console errors. Every
// value is written by one rule (ValueForm), and every spelling the page
// shares comes from util/names.hpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/protocol.hpp"

namespace morvel::bridge {

// A text as a JavaScript (and JSON) string literal.
[[nodiscard]] std::string json_string(std::string_view text);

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
[[nodiscard]] ValueForm choose_value_form(bool container, std::size_t json_length,
                                          std::size_t literal_length);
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
struct CallbackIds {
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  friend bool operator==(const CallbackIds&, const CallbackIds&) = default;
};
[[nodiscard]] std::string fallback_reply_pair(const CallbackIds& ids, InvokeResponse response);
// The same as a script of its own.
[[nodiscard]] std::string fallback_reply(const CallbackIds& ids, InvokeResponse response);
// The length of the JSON array of byte values that raw bytes become in a
// script, measured without writing it.
[[nodiscard]] std::size_t bytes_array_length(const Bytes& bytes);

// console.error(<the text as a JSON string>), for messages that cannot be
// answered. Ill-formed UTF-8 in the text is replaced by U+FFFD.
[[nodiscard]] std::string console_error_script(std::string_view text);

// ------------------------------------------------------------ channels
//
// Each runs the bridge global's "runCallback" with the channel's callback
// identifier and {message, index} or {end, index}.

// A JSON message, written member-safe.
[[nodiscard]] std::string channel_json_script(std::uint32_t callback, std::uint64_t index,
                                              std::string_view json_text);
// Raw bytes, as a fresh ArrayBuffer.
[[nodiscard]] std::string channel_bytes_script(std::uint32_t callback, std::uint64_t index,
                                               const Bytes& bytes);
// A parked message: fetched with the channel-fetch command, then delivered;
// a failed fetch is written to the console.
[[nodiscard]] std::string channel_fetch_script(std::uint32_t callback, std::uint64_t index,
                                               std::uint32_t data_id);
// The end marker after `count` messages.
[[nodiscard]] std::string channel_end_script(std::uint32_t callback, std::uint64_t count);

}  // namespace morvel::bridge
