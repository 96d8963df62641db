/*
 * Feeds one fuzz input to the window record reader, the channel value parser or the argument
 * decoder, and aborts when a property of the outcome does not hold. Window records and arguments
 * start from the same JSON parse, and text that does not parse ends there. Channel values are
 * judged against a second, plain reader of the format. Argument decoding checks failures by the
 * start of their text; a value that decodes is not examined further.
 */
#include "values_entries.hpp"

#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/args.hpp"
#include "bridge/numbers.hpp"
#include "bridge/protocol.hpp"
#include "context/window_record.hpp"
#include "util/names.hpp"

namespace morvel::fuzz {
namespace {

// abort still runs when NDEBUG is defined, unlike assert, and libFuzzer reports it as a crash of
// the current input.
void check(bool condition) {
  if (!condition) std::abort();
}

std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The format read plainly, for comparison.
std::optional<std::uint32_t> plain_channel_id(std::string_view value) {
  const std::string_view prefix = names::kChannelPrefix;
  if (!value.starts_with(prefix)) return std::nullopt;
  std::string_view digits = value.substr(prefix.size());
  // Removes a single sign: "+5" reads as 5, while "++5" leaves "+5" and is refused at the digit
  // test.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so n is at most 4294967295 before the next multiplication and a
    // long run of digits cannot wrap the 64-bit value. 4294967296 is refused on its last digit.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

template <class T>
void decode(const bridge::Args& args, std::string_view key) {
  const std::string start =
      "invalid args `" + std::string(key) + "` for command `" + std::string(args.command()) + "`: ";
  if (auto r = args.required<T>(key); !r) check(r.error().text.starts_with(start));
  if (auto r = args.optional<T>(key); !r) check(r.error().text.starts_with(start));
}

void decode_every_type(const bridge::Args& args, std::string_view key) {
  decode<json::value>(args, key);
  decode<std::string>(args, key);
  decode<bool>(args, key);
  decode<double>(args, key);
  decode<std::uint8_t>(args, key);
  decode<std::uint32_t>(args, key);
  decode<std::int32_t>(args, key);
  decode<std::uint64_t>(args, key);
  decode<std::vector<std::string>>(args, key);
  decode<std::vector<std::uint8_t>>(args, key);
  decode<std::vector<std::vector<std::uint32_t>>>(args, key);
}

}  // namespace

void window_record_one(const std::uint8_t* data, std::size_t size) {
  auto value = bridge::parse_json(text_of(data, size));
  if (!value) return;
  auto record = context::read_window_record(*value);
  if (!record) check(!record.error().text.empty());
}

void channel_value_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view value = text_of(data, size);
  auto id = bridge::parse_channel_value(value);
  const auto expected = plain_channel_id(value);
  check(id.ok() == expected.has_value());
  if (id) {
    check(*id == *expected);
  } else {
    check(id.error().text.find("`" + std::string(value) + "`") != std::string::npos);
  }
}

void args_one(const std::uint8_t* data, std::size_t size) {
  auto value = bridge::parse_json(text_of(data, size));
  if (!value) return;
  // Args keeps a reference to this variant, so it needs a name and must outlive args; a temporary
  // would be gone before the first lookup.
  const std::variant<json::value, bridge::Bytes> body = *value;
  const bridge::Args args("fuzzed", body);
  for (std::string_view absent : {"label", "value", ""}) decode_every_type(args, absent);
  if (const auto* object = value->if_object())
    for (const auto& member : *object) decode_every_type(args, member.key());
  // The same keys over a bytes payload all fail with the bytes reason.
  const std::variant<json::value, bridge::Bytes> bytes = bridge::Bytes(data, data + size);
  const bridge::Args byte_args("fuzzed", bytes);
  auto r = byte_args.required<std::string>("value");
  check(!r && r.error().text.find("used a bytes payload") != std::string::npos);
}

}  // namespace morvel::fuzz
