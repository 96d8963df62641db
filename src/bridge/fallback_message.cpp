#include "bridge/fallback_message.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "util/names.hpp"

namespace morvel::bridge {
namespace {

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

std::optional<std::uint32_t> as_u32(const json::value& v) {
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  if (const auto* i = v.if_int64()) {
    if (*i >= 0 && *i <= kMax) return static_cast<std::uint32_t>(*i);
  } else if (const auto* u = v.if_uint64()) {
    if (*u <= kMax) return static_cast<std::uint32_t>(*u);
  } else if (const auto* d = v.if_double()) {
    if (*d >= 0 && *d <= static_cast<double>(kMax) && std::floor(*d) == *d)
      return static_cast<std::uint32_t>(*d);
  }
  return std::nullopt;
}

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
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
  }
  return true;
}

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
  if (const json::value* blocked = o->if_contains("customProtocolIpcBlocked");
      blocked && !blocked->is_null()) {
    if (!blocked->is_bool()) return err(field_text("options.customProtocolIpcBlocked", "a boolean"));
    out.custom_protocol_ipc_blocked = blocked->get_bool();
  }
  return ok_status();
}

}  // namespace

Result<FallbackMessage> parse_fallback_message(std::string_view text) {
  MORVEL_TRY(parsed, parse_json(text));
  json::object* o = parsed->if_object();
  if (!o) return err("message must be a JSON object");

  FallbackMessage out;
  MORVEL_TRY(command, required_string(*o, "cmd"));
  out.command = std::move(*command);
  MORVEL_TRY(callback, required_u32(*o, "callback"));
  out.callback = *callback;
  MORVEL_TRY(error, required_u32(*o, "error"));
  out.error = *error;
  // The payload moves out of the parsed message: it can be most of it.
  if (json::value* payload = o->if_contains("payload")) out.payload = std::move(*payload);
  if (auto options = read_options(o->if_contains("options"), out); !options)
    return std::move(options).error();
  MORVEL_TRY(key, required_string(*o, names::kInvokeKeyField));
  out.invoke_key = std::move(*key);
  return out;
}

std::optional<CallbackIds> read_envelope_ids(std::string_view text) {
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
  CallbackIds ids;
  if (!take(",\"callback\":")) return std::nullopt;
  auto callback = number();
  if (!callback || !take(",\"error\":")) return std::nullopt;
  auto error = number();
  if (!error || !(text.starts_with(',') || text.starts_with('}'))) return std::nullopt;
  ids.callback = *callback;
  ids.error = *error;
  return ids;
}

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

}  // namespace morvel::bridge
