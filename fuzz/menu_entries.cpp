/*
 * Feeds fuzz bytes to the shortcut parser and to the menu decoders, and aborts when a result
 * contradicts the rules that later code can rely on. One JSON value is offered to each decoder in
 * turn whatever its shape, so refusals are exercised as much as successes. Refusals must carry the
 * expected kind of message, and decoded items are walked recursively.
 */
#include "menu_entries.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bridge/protocol.hpp"
#include "commands/menu/menu_payload.hpp"
#include "shell/accelerator.hpp"
#include "util/page_limits.hpp"

namespace morvel::fuzz {
namespace {

namespace m = commands::menu;

void check(bool condition) {
  if (!condition) std::abort();
}

bool is_named_key(std::string_view key) {
  return std::find(std::begin(platform::kNamedKeys), std::end(platform::kNamedKeys), key) !=
         std::end(platform::kNamedKeys);
}

// Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Channel values as the bridge checks them, closely enough for decoding.
bool channel_value(std::string_view s) {
  constexpr std::string_view prefix = "__CHANNEL__:";
  // The strict size comparison demands at least one character after the prefix: "__CHANNEL__:7"
  // passes, "__CHANNEL__:" does not.
  return s.size() > prefix.size() && s.starts_with(prefix) &&
         s.substr(prefix.size()).find_first_not_of("+0123456789") == std::string_view::npos;
}

void check_payloads(const std::vector<m::ItemPayload>& items, std::size_t depth) {
  check(depth < limits::kMaxJsonDepth);
  for (const auto& p : items) {
    if (const auto* existing = std::get_if<m::ExistingItem>(&p.form)) {
      check(existing->kind == p.kind);
      continue;
    }
    const auto& fields = std::get<m::ItemSpec>(p.form);
    check(p.kind != shell::ItemKind::Menu);
    check(fields.text || p.kind == shell::ItemKind::Predefined);
    // An equality binds both ways: predefined items must have `item` and other kinds must not. The
    // implications for Check and Icon below leave other kinds free to carry those fields.
    check((p.kind == shell::ItemKind::Predefined) == fields.item.has_value());
    check(p.kind != shell::ItemKind::Check || fields.checked.has_value());
    check(p.kind != shell::ItemKind::Icon || fields.icon.has_value());
    check((p.kind == shell::ItemKind::Submenu) == fields.items.has_value());
    check(!fields.handler || channel_value(*fields.handler));
    if (fields.items) check_payloads(*fields.items, depth + 1);
  }
}

void check_icon(const m::IconSpec& icon) {
  // Every resource lookup fails, so an icon given by resource id has to end in an error with a
  // text.
  auto refuse = [](std::uint32_t rid) -> Result<platform::SharedImage> {
    return err("The resource id " + std::to_string(rid) + " is invalid.");
  };
  auto resolved = m::resolve_icon(icon, refuse);
  if (!resolved) {
    check(!resolved.error().text.empty());
    return;
  }
  if (resolved->pixels) {
    const auto& p = *resolved->pixels;
    // Four bytes per pixel: a 2 x 3 image needs 24. Widening first keeps the product from
    // wrapping, as 65536 x 65536 would in 32 bits.
    check(p.rgba->size() % 4 == 0 && p.rgba->size() / 4 == std::uint64_t{p.width} * p.height);
  } else {
    check(shell::is_native_image_name(resolved->native_name));
  }
}

}  // namespace

void accelerator_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = shell::parse_accelerator(text);
  if (!parsed) {
    const std::string& e = parsed.error().text;
    check(e == "Found empty token while parsing accelerator: " + std::string(text) ||
          e.starts_with("Invalid accelerator format: \"" + std::string(text) + "\", ") ||
          e.starts_with("Couldn't recognize \""));
  } else {
    const auto& a = *parsed;
    // No combination of the four flags exceeds all of them together, so a larger number would
    // contain a foreign bit.
    check(a.modifiers <= (platform::kCommand | platform::kShift | platform::kOption | platform::kControl));
    const bool character =
        a.key.size() == 1 && a.key[0] >= ' ' && a.key[0] <= '~' && !(a.key[0] >= 'A' && a.key[0] <= 'Z');
    check(character || is_named_key(a.key));
  }
  // Letters are compared without regard to case.
  auto upper = shell::parse_accelerator(ascii_upper(text));
  // Upper-casing the input may change neither whether it parses nor the resulting shortcut.
  check(upper.ok() == parsed.ok());
  if (parsed) check(*upper == *parsed);
}

void menu_payload_one(const std::uint8_t* data, std::size_t size) {
  auto value = bridge::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return;
  const json::value& v = *value;

  auto items = m::decode_items(v, channel_value);
  check(items.ok() || !items.error().text.empty());
  if (items) {
    check(v.is_array() && v.as_array().size() == items->size());
    check_payloads(*items, 0);
  } else if (v.is_array()) {
    // A refused array must give exactly this text, while a value that is no array may be refused
    // with any non-empty one.
    check(items.error().text == m::kPayloadMismatch);
  }

  auto options = m::decode_options(v, channel_value);
  if (options) {
    check(v.is_object());
    // Depth starts at 1 because the options object is already one level around its items.
    if (options->items) check_payloads(*options->items, 1);
    if (options->icon) check_icon(*options->icon);
  }

  auto icon = m::decode_icon(v);
  if (icon) {
    check_icon(*icon);
  } else {
    check(icon.error().text == m::kIconMismatch);
  }

  auto position = m::decode_position(v);
  check(position.ok() || !position.error().text.empty());
}

}  // namespace morvel::fuzz
