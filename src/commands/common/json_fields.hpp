#pragma once
// Small readers for the members of a JSON argument, shared by the value
// readers of the window, webview and app families: a named variant, a
// required or optional field, the {"Physical"|"Logical": {...}} wrapper, the
// known keys of an object, a finite number. Each failure has the text a page
// sees.
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/args.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace morvel::commands::fields {

template <class E>
struct Name {
  std::string_view text;
  E value;
};

// One of the names, exactly; the serde-style texts otherwise.
template <class E, std::size_t N>
Result<E> one_of(const json::value& v, const Name<E> (&names)[N], std::string_view what) {
  if (!v.is_string()) return bridge::invalid_type(v, what);
  const std::string_view s = v.get_string();
  for (const auto& n : names)
    if (n.text == s) return n.value;
  std::string text = "unknown variant `" + std::string(s) + "`, expected ";
  if (N == 2) {
    text += "`" + std::string(names[0].text) + "` or `" + std::string(names[1].text) + "`";
  } else {
    text += "one of ";
    for (std::size_t i = 0; i < N; ++i) text += (i ? ", `" : "`") + std::string(names[i].text) + "`";
  }
  return err(std::move(text));
}

template <class T>
Result<T> field(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v) return err("missing field `" + std::string(key) + "`");
  return bridge::FromJson<T>::convert(*v);
}

template <class T>
Result<std::optional<T>> optional_field(const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (!v || v->is_null()) return std::optional<T>{};
  MORVEL_TRY(r, bridge::FromJson<T>::convert(*v));
  return std::optional<T>{std::move(r).value()};
}

// {"Physical": {...}} or {"Logical": {...}}: whether the unit is physical,
// and the inner object.
inline Result<std::pair<bool, const json::object*>> unit_object(const json::value& v, std::string_view what) {
  if (!v.is_object()) return bridge::invalid_type(v, what);
  const json::object& o = v.get_object();
  if (o.size() != 1) return err("expected exactly one of `Physical` or `Logical` in " + std::string(what));
  const auto& member = *o.begin();
  bool physical = false;
  if (member.key() == "Physical") {
    physical = true;
  } else if (member.key() != "Logical") {
    return err("unknown variant `" + std::string(member.key()) + "`, expected `Physical` or `Logical`");
  }
  if (!member.value().is_object()) return bridge::invalid_type(member.value(), what);
  return std::pair<bool, const json::object*>{physical, &member.value().get_object()};
}

inline Status known_keys(const json::object& o, std::initializer_list<std::string_view> keys) {
  for (const auto& member : o) {
    bool known = false;
    for (auto k : keys) known = known || member.key() == k;
    if (known) continue;
    std::string text = "unknown field `" + std::string(member.key()) + "`, expected one of ";
    bool first = true;
    for (auto k : keys) {
      text += (first ? "`" : ", `") + std::string(k) + "`";
      first = false;
    }
    return err(std::move(text));
  }
  return ok_status();
}

inline Result<double> finite(const json::object& o, std::string_view key) {
  auto d = field<double>(o, key);
  if (d && !std::isfinite(*d))
    return err("invalid value: `" + std::string(key) + "` must be a finite number");
  return d;
}

}  // namespace morvel::commands::fields
