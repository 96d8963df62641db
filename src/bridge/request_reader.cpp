#include "bridge/request_reader.hpp"

#include <optional>
#include <utility>

#include "bridge/numbers.hpp"
#include "util/names.hpp"
#include "util/url.hpp"

namespace morvel::bridge {
namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kTextPlain = "text/plain";

// Header values the page may send as text: tab and space..tilde.
bool is_visible_ascii(std::string_view s) {
  // A byte above 0x7F fails whether char is signed or not: 0xC3 is either negative, so below 0x20,
  // or above 0x7E. An empty string passes.
  for (const char c : s)
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  return true;
}

// tchar of HTTP tokens.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Moves past a token at the front of `s`; false when there is none.
bool take_token(std::string_view& s, std::string_view* token = nullptr) {
  std::size_t n = 0;
  while (n < s.size() && is_token_char(s[n])) ++n;
  // On failure `s` has not moved, so the caller can try another form at the same place.
  if (n == 0) return false;
  if (token) *token = s.substr(0, n);
  s.remove_prefix(n);
  return true;
}

// Moves past a quoted-string at the front of `s` (its opening quote included).
bool take_quoted_string(std::string_view& s) {
  if (!s.starts_with('"')) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '"') {
      // Drops both quotes and what is between: in "ab";x the closing quote is at 3, so four
      // characters go and ;x is left.
      s.remove_prefix(i + 1);
      return true;
    }
    // A backslash quotes the next character, whatever it is (the caller has
    // already checked that every character is visible ASCII or tab).
    if (s[i] == '\\' && ++i == s.size()) return false;
  }
  return false;
}

void skip_spaces(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// The lower-cased "type/subtype" of a media type, its parameters checked for
// form and dropped; nothing when the text is not a media type.
std::optional<std::string> media_type_essence(std::string_view s) {
  skip_spaces(s);
  // Both are views into the header value, so they stay valid while `s` moves on.
  std::string_view type, subtype;
  if (!take_token(s, &type) || !s.starts_with('/')) return std::nullopt;
  s.remove_prefix(1);
  if (!take_token(s, &subtype)) return std::nullopt;
  for (;;) {
    skip_spaces(s);
    if (s.empty()) break;
    if (!s.starts_with(';')) return std::nullopt;
    s.remove_prefix(1);
    skip_spaces(s);
    // An empty parameter ("text/plain;") is allowed by the grammar.
    if (s.empty() || s.starts_with(';')) continue;
    // No space may stand around the equals sign: in "a = b" the token ends at the space, and the
    // next character is not '='.
    if (!take_token(s) || !s.starts_with('=')) return std::nullopt;
    s.remove_prefix(1);
    // A quoted value fails take_token without moving `s`, because '"' is not a token character, so
    // the second try starts at the opening quote.
    if (!take_token(s) && !take_quoted_string(s)) return std::nullopt;
  }
  return util::ascii_lower(type) + "/" + util::ascii_lower(subtype);
}

// Gives -1 for a character that is no hex digit; command_key_from_uri tests for that before it
// combines two digits.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_scheme(std::string_view s) {
  if (s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return false;
  for (const char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string shell_text(std::string_view rest) {
  // Adds no space of its own, so callers start `rest` with one.
  std::string s(names::kShellWord);
  s += rest;
  return s;
}

std::string missing(std::string_view header) {
  std::string s = "missing ";
  s += header;
  s += " header";
  return s;
}

// A callback identifier header: present, text, decimal.
Result<std::uint32_t> read_id_header(const Headers& headers, std::string_view name, std::string_view role) {
  const std::string* value = find_header(headers, name);
  if (!value) return err(missing(name));
  if (!is_visible_ascii(*value))
    return err(shell_text(" " + std::string(role) + " header value must be a string"));
  auto id = parse_decimal_u32(*value);
  if (!id) return err(shell_text(" " + std::string(role) + " header value must be a numeric string"));
  return *id;
}

platform::SchemeResponse base_response(int status, std::string_view content_type) {
  platform::SchemeResponse r;
  r.status = status;
  r.content_type = std::string(content_type);
  if (!content_type.empty()) r.headers.emplace_back("Content-Type", std::string(content_type));
  r.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // Without this header a page of another origin could not read the status header that says "ok"
  // or "error".
  r.headers.emplace_back("Access-Control-Expose-Headers", std::string(names::kResponseStatusHeader));
  return r;
}

// The text's bytes as a body: copied as bytes (a range of char converted one
// by one into bytes is not a block copy).
std::vector<std::uint8_t> body_of(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return std::vector<std::uint8_t>(bytes, bytes + text.size());
}

platform::SchemeResponse plain_text(int status, std::string_view text) {
  platform::SchemeResponse r = base_response(status, kTextPlain);
  r.body = body_of(text);
  return r;
}

platform::SchemeResponse with_status(std::string_view content_type, std::string_view status_word,
                                     std::vector<std::uint8_t> body) {
  platform::SchemeResponse r = base_response(200, content_type);
  r.headers.emplace_back(std::string(names::kResponseStatusHeader), std::string(status_word));
  r.body = std::move(body);
  return r;
}

}  // namespace

RequestAction request_action(std::string_view method) {
  if (method == "OPTIONS") return RequestAction::Options;
  if (method == "POST") return RequestAction::Read;
  return RequestAction::NotAllowed;
}

std::string command_key_from_uri(std::string_view uri) {
  std::string_view path = uri.substr(0, uri.find_first_of("?#"));
  if (const std::size_t sep = path.find("://");
      sep != std::string_view::npos && is_scheme(path.substr(0, sep))) {
    const std::string_view after = path.substr(sep + 3);
    const std::size_t slash = after.find('/');
    path = slash == std::string_view::npos ? std::string_view{} : after.substr(slash);
  }
  if (path.starts_with('/')) path.remove_prefix(1);

  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      decoded.push_back(static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2])));
      i += 2;
    } else {
      decoded.push_back(path[i]);
    }
  }
  return to_valid_utf8(decoded);
}

Result<BridgeHead> read_bridge_head(const platform::SchemeRequest& request) {
  const Headers& headers = request.headers;
  BridgeHead head;
  InvokeRequest& out = head.request;
  out.command = command_key_from_uri(request.uri);

  std::string content_type(kOctetStream);
  if (const std::string* value = find_header(headers, "Content-Type"); value && is_visible_ascii(*value)) {
    auto essence = media_type_essence(*value);
    if (!essence) return err("unknown content type");
    content_type = std::move(*essence);
  }

  const std::string* key = find_header(headers, names::kInvokeKeyHeader);
  if (!key) return err(missing(names::kInvokeKeyHeader));
  if (!is_visible_ascii(*key)) return err(shell_text(" invoke key header value must be a string"));
  out.invoke_key = *key;

  const std::string* origin = find_header(headers, "Origin");
  if (!origin) return err("missing Origin header");
  if (!is_visible_ascii(*origin)) return err("Origin header value must be a string");
  auto page = util::parse_absolute_url(*origin);
  if (!page) return err("Origin header is not a valid URL");

  MORVEL_TRY(callback, read_id_header(headers, names::kCallbackHeader, "callback"));
  MORVEL_TRY(error, read_id_header(headers, names::kErrorHeader, "error"));
  out.callback = *callback;
  out.error = *error;

  if (content_type == kJson) {
    head.json_body = true;
  } else if (content_type != kOctetStream) {
    return err("content type " + content_type + " is not implemented");
  }

  out.headers = headers;
  out.page_address = std::move(*page);
  return head;
}

Status read_bridge_body(BridgeHead& head, Bytes body) {
  if (!head.json_body) {
    head.request.body = std::move(body);
    return ok_status();
  }
  if (body.empty()) {
    head.request.body = json::value(json::object());
    return ok_status();
  }
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  MORVEL_TRY(value, parse_json(text));
  head.request.body = std::move(*value);
  return ok_status();
}

Result<InvokeRequest> read_bridge_request(const platform::SchemeRequest& request, Bytes body) {
  MORVEL_TRY(head, read_bridge_head(request));
  if (auto read = read_bridge_body(*head, std::move(body)); !read) return std::move(read).error();
  return std::move(head->request);
}

platform::SchemeResponse response_for(InvokeResponse response) {
  struct Visitor {
    platform::SchemeResponse operator()(JsonReply& r) const {
      return with_status(kJson, "ok", body_of(r.json));
    }
    // Raw bytes are the body as they are: moved, not copied.
    platform::SchemeResponse operator()(BytesReply& r) const {
      return with_status(kOctetStream, "ok", std::move(r.bytes));
    }
    platform::SchemeResponse operator()(ErrorReply& r) const {
      return with_status(kJson, "error", body_of(json_text(r.value)));
    }
  };
  return std::visit(Visitor{}, response);
}

platform::SchemeResponse unreadable_request(std::string_view text) { return plain_text(500, text); }

platform::SchemeResponse refused_request(int status, std::string_view text) {
  return plain_text(status, text);
}

platform::SchemeResponse webview_gone() { return plain_text(500, "failed to acquire webview reference"); }

platform::SchemeResponse method_not_allowed() { return plain_text(405, "only POST and OPTIONS are allowed"); }

platform::SchemeResponse options_response() {
  platform::SchemeResponse r = base_response(200, {});
  r.headers.emplace_back("Access-Control-Allow-Headers", "*");
  return r;
}

}  // namespace morvel::bridge
