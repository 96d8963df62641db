#pragma once
// The primary path on the native side: reading a bridge-scheme request into an
// invoke request, and every response the bridge scheme gives.
//
// The dispatcher's order:
//   switch (request_action(req.method)) {
//     case RequestAction::Options:    answer options_response();
//     case RequestAction::NotAllowed: answer method_not_allowed();
//     case RequestAction::Read:       web view gone? webview_gone();
//                                     read_bridge_head(req) failed? unreadable_request(text);
//                                     wrong invoke key? ended (SchemeResponder::fail);
//                                     too many calls in flight? refused_request(503, ...);
//                                     body too large? refused_request(413, ...);
//                                     read_bridge_body(...) failed? unreadable_request(text);
//                                     else dispatch, then response_for(reply).
//   }
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/protocol.hpp"
#include "shell/platform/platform.hpp"
#include "util/result.hpp"

namespace morvel::bridge {

// What the bridge scheme does with a request of this method. Methods are
// case-sensitive, as in HTTP: only "POST" is read and only "OPTIONS" answered
// as a preflight.
enum class RequestAction : std::uint8_t { Options, NotAllowed, Read };
[[nodiscard]] RequestAction request_action(std::string_view method);

// The command key in a bridge-scheme URI: the path without its one leading "/"
// and without query or fragment, percent-decoded ("%" not followed by two hex
// digits stays as it is), with ill-formed UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string command_key_from_uri(std::string_view uri);

// Reads a POST to the bridge scheme (the method is not looked at) in two
// steps: its head, then its body. The body is read only once the invoke key
// has been checked, so a request with a wrong key never has its body read or
// parsed. Checks run in a fixed order and the first failure's text is
// returned: content type, invoke-key header, Origin, callback header, error
// header, the content type being one that is implemented; then the body.
// Header names are matched without regard to case; the first header of a
// name counts.
//
// Content type: a header that is absent, or holds a character other than tab
// and space..tilde, counts as application/octet-stream. Otherwise it must be a
// media type (type "/" subtype, then "; name=value" parameters with token or
// quoted-string values, surrounding spaces allowed), else "unknown content
// type". Only the bare type decides, case-insensitively: parameters such as
// "; charset=utf-8" are checked for form and then ignored, and the
// not-implemented text names the lower-cased bare type.
struct BridgeHead {
  InvokeRequest request;   // everything but the body
  bool json_body = false;  // else raw bytes
};
[[nodiscard]] Result<BridgeHead> read_bridge_head(const platform::SchemeRequest& request);
// Raw bytes as they are; JSON parsed (an empty body reads as an empty object).
[[nodiscard]] Status read_bridge_body(BridgeHead& head, Bytes body);
// Both steps.
[[nodiscard]] Result<InvokeRequest> read_bridge_request(const platform::SchemeRequest& request, Bytes body);

// Responses. Each carries "Access-Control-Allow-Origin: *" and
// "Access-Control-Expose-Headers: <response-status header>"; one with a content
// type also lists "Content-Type" among its headers.

// 200 with the response-status header "ok" (JSON text or raw bytes) or "error"
// (the error value's JSON text).
[[nodiscard]] platform::SchemeResponse response_for(InvokeResponse response);
// 500 text/plain with the reading failure's text.
[[nodiscard]] platform::SchemeResponse unreadable_request(std::string_view text);
// text/plain with the status: a call refused before its body was taken (413
// too large, 503 too many calls in flight).
[[nodiscard]] platform::SchemeResponse refused_request(int status, std::string_view text);
// 500 text/plain: the calling web view no longer exists.
[[nodiscard]] platform::SchemeResponse webview_gone();
// 405 text/plain: a method other than POST and OPTIONS.
[[nodiscard]] platform::SchemeResponse method_not_allowed();
// 200, no content type, empty body, "Access-Control-Allow-Headers: *".
[[nodiscard]] platform::SchemeResponse options_response();

}  // namespace morvel::bridge
