#include "bridge/protocol.hpp"

#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <cmath>
#include <limits>

#include "util/page_limits.hpp"
#include "util/url.hpp"

namespace morvel::bridge {

// The result points into the given list, so it is valid only while that list lives unchanged; null
// means no such header.
const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (util::iequals_ascii(key, name)) return &value;
  return nullptr;
}

namespace {

std::string failure_at(std::string_view text, const json::error_code& ec, std::size_t offset) {
  // substr throws for a start beyond the end and the column is derived from this offset, so it is
  // kept within the text.
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const std::size_t column = offset - line_start + 1;
  return ec.message() + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// A handler for the push parser that keeps nothing: grammar check only.
struct DiscardingHandler {
  // basic_parser reads these limits from its handler and fails on anything larger; at the maximum
  // of size_t they never apply.
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  // Returning true tells the parser to go on, so only the grammar can make it stop.
  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) { return true; }
  bool on_object_end(std::size_t, json::error_code&) { return true; }
  bool on_array_begin(json::error_code&) { return true; }
  bool on_array_end(std::size_t, json::error_code&) { return true; }
  bool on_key_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_key(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string_part(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_string(json::string_view, std::size_t, json::error_code&) { return true; }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t, json::string_view, json::error_code&) { return true; }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code&) { return true; }
  bool on_double(double, json::string_view, json::error_code&) { return true; }
  bool on_bool(bool, json::error_code&) { return true; }
  bool on_null(json::error_code&) { return true; }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }
};

// Watches object member names for "__proto__"; otherwise keeps nothing.
struct ProtoKeyHandler : DiscardingHandler {
  static constexpr std::string_view kProto = "__proto__";
  std::string key;  // the name read so far, up to one byte more than kProto
  bool found = false;

  bool on_key_part(json::string_view part, std::size_t, json::error_code&) {
    if (key.size() <= kProto.size())
      key.append(part.data(), std::min(part.size(), kProto.size() + 1 - key.size()));
    return true;
  }
  bool on_key(json::string_view part, std::size_t, json::error_code&) {
    on_key_part(part, 0, ignored);
    found = found || key == kProto;
    key.clear();
    return true;
  }
  json::error_code ignored;
};

bool has_non_finite(const json::value& v) {
  switch (v.kind()) {
    case json::kind::double_:
      return !std::isfinite(v.get_double());
    case json::kind::array:
      for (const auto& item : v.get_array())
        if (has_non_finite(item)) return true;
      return false;
    case json::kind::object:
      for (const auto& member : v.get_object())
        if (has_non_finite(member.value())) return true;
      return false;
    default:
      return false;
  }
}

void null_non_finite(json::value& v) {
  switch (v.kind()) {
    case json::kind::double_:
      if (!std::isfinite(v.get_double())) v = nullptr;
      break;
    case json::kind::array:
      for (auto& item : v.get_array()) null_non_finite(item);
      break;
    case json::kind::object:
      for (auto& member : v.get_object()) null_non_finite(member.value());
      break;
    default:
      break;
  }
}

}  // namespace

std::string json_text(const json::value& v) {
  // The usual value holds only finite numbers and is serialised without a copy; the copy is made
  // only when something must be replaced, since the argument is const.
  if (!has_non_finite(v)) return json::serialize(v);
  json::value finite = v;
  null_non_finite(finite);
  return json::serialize(finite);
}

bool has_proto_key(std::string_view json_text) {
  // Only a text holding "proto" or an escape can name such a member.
  if (json_text.find("proto") == std::string_view::npos && json_text.find("\\u") == std::string_view::npos)
    return false;
  json::parse_options options;
  // Boost.JSON stops at a depth of 32 by default, which would hide a member nested deeper.
  options.max_depth = std::numeric_limits<std::size_t>::max();
  json::basic_parser<ProtoKeyHandler> parser(options);
  json::error_code ec;
  // The error is not looked at: for malformed text the answer covers the names read before the
  // parser stopped. Callers that need valid JSON check it separately.
  parser.write_some(false, json_text.data(), json_text.size(), ec);
  return parser.handler().found;
}

Result<json::value> parse_json(std::string_view text) {
  json::parse_options options;
  options.max_depth = limits::kMaxJsonDepth;
  json::parser parser({}, options);
  json::error_code ec;
  // On failure the count is the offset of the byte the reader stopped at.
  const std::size_t consumed = parser.write(text.data(), text.size(), ec);
  if (ec) return err(failure_at(text, ec, consumed));
  return parser.release();
}

Status check_json(std::string_view text) {
  json::parse_options options;
  options.max_depth = std::numeric_limits<std::size_t>::max();
  json::basic_parser<DiscardingHandler> parser(options);
  json::error_code ec;
  // The false says that no more input follows, so a text that ends early is an error and not a
  // pause.
  const std::size_t consumed = parser.write_some(false, text.data(), text.size(), ec);
  if (ec) return err(failure_at(text, ec, consumed));
  if (consumed != text.size()) {
    return err(failure_at(text, json::make_error_code(json::error::extra_data), consumed));
  }
  return ok_status();
}

std::string to_valid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    // A run of ASCII goes as it is.
    std::size_t run = i;
    while (run < n && at(run) < 0x80) ++run;
    out.append(bytes.substr(i, run - i));
    i = run;
    if (i == n) break;
    const unsigned char lead = at(i);
    // Length of the sequence and the range its second byte must fall in; the
    // narrower second ranges exclude overlong forms, surrogates and values
    // above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead == 0xE0) {
      length = 3, low = 0xA0;
    } else if (lead == 0xED) {
      length = 3, high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
      length = 3;
    } else if (lead == 0xF0) {
      length = 4, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      length = 4;
    } else if (lead == 0xF4) {
      length = 4, high = 0x8F;
    }
    std::size_t good = length == 0 ? 0 : 1;  // bytes of the sequence seen so far
    while (good > 0 && good < length && i + good < n) {
      const unsigned char c = at(i + good);
      const bool fits = good == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
      if (!fits) break;
      ++good;
    }
    if (good == length && length > 0) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out.append(kReplacement);
      i += std::max<std::size_t>(good, 1);
    }
  }
  return out;
}

}  // namespace morvel::bridge
