#pragma once
// Arguments in a value format of one family (a window record, a menu item
// payload): the JSON member read by the family's own decoder, whose failure
// reaches the page as an invalid argument under the member's key.
#include <optional>
#include <string_view>

#include "bridge/bridge.hpp"

namespace morvel::commands {

// A value refused after its argument was read: the invalid-argument error
// under `key`; otherwise the value as it is.
template <class T>
[[nodiscard]] Result<T> under_key(const bridge::Invocation& c, std::string_view key, Result<T> r) {
  if (!r) return c.args().wrap(key, r.error().text);
  return r;
}

// The required member `key`, read by `decode` (json::value -> Result<T>).
template <class T, class Decode>
[[nodiscard]] Result<T> decoded_arg(const bridge::Invocation& c, std::string_view key, Decode decode) {
  MORVEL_TRY(v, c.args().required<json::value>(key));
  return under_key<T>(c, key, decode(*v));
}

// The optional member `key`: absent or null is nothing.
template <class T, class Decode>
[[nodiscard]] Result<std::optional<T>> optional_decoded_arg(const bridge::Invocation& c, std::string_view key,
                                                            Decode decode) {
  MORVEL_TRY(v, c.args().optional<json::value>(key));
  if (!*v) return std::optional<T>{};
  MORVEL_TRY(decoded, under_key<T>(c, key, decode(**v)));
  return std::optional<T>{std::move(decoded).value()};
}

}  // namespace morvel::commands
