#pragma once
// The fallback path's message: the text a page posts to the script message
// handler, read before parsing (its key, its ids) and parsed into the
// invoke request. The scripts that answer it are in page_delivery.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/page_delivery.hpp"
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
  [[nodiscard]] CallbackIds ids() const { return {callback, error}; }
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

// Whether the text ends with the invoke-key member as the bootstrap writes it
// (util/invoke_key.hpp). An earlier member of the same name is caught after
// parsing, where the parsed key must match too.
using util::envelope_key_matches;

// The callback identifiers of the envelope's first members, read without
// parsing: `{"cmd":<JSON string>,"callback":<digits>,"error":<digits>`
// followed by "," or "}", with no spaces. Nothing for any other form. Used to
// answer a keyed message that is too large to take or cannot be read.
[[nodiscard]] std::optional<CallbackIds> read_envelope_ids(std::string_view text);

// The invoke request of a parsed message: body = payload, headers = the
// options' headers, page address = the posting frame's address.
[[nodiscard]] InvokeRequest invoke_request_from(FallbackMessage message, util::Url page_address);

}  // namespace morvel::bridge
