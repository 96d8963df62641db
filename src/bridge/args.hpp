#pragma once
// Argument decoding for bridge commands: each argument is the member of the
// JSON body under its key. Failures carry the page-visible text
// "invalid args `{key}` for command `{command}`: {reason}".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/protocol.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace morvel::bridge {

// Converts one JSON value to T, or describes the mismatch ("invalid type:
// string \"x\", expected a boolean"). Specialised for the argument types the
// commands use; other types convert with a `from_json(const json::value&)
// -> Result<T>` found by lookup.
template <class T>
struct FromJson;

template <>
struct FromJson<json::value> {
  static Result<json::value> convert(const json::value& v) { return v; }
};
template <>
struct FromJson<std::string> {
  static Result<std::string> convert(const json::value& v);
};
template <>
struct FromJson<bool> {
  static Result<bool> convert(const json::value& v);
};
template <>
struct FromJson<double> {
  static Result<double> convert(const json::value& v);
};
template <>
struct FromJson<std::uint32_t> {
  static Result<std::uint32_t> convert(const json::value& v);
};
template <>
struct FromJson<std::int32_t> {
  static Result<std::int32_t> convert(const json::value& v);
};
template <>
struct FromJson<std::uint64_t> {
  static Result<std::uint64_t> convert(const json::value& v);
};
template <>
struct FromJson<std::uint8_t> {
  static Result<std::uint8_t> convert(const json::value& v);
};

// How a JSON value is named in mismatch texts: `string "x"`, `integer 5`,
// `floating point 1.5`, `boolean true`, `null`, `map`, `sequence`.
[[nodiscard]] std::string describe(const json::value& v);
[[nodiscard]] Error invalid_type(const json::value& got, std::string_view expected);

// A JSON array whose elements each convert to T; the first element that does
// not gives the error.
template <class T>
struct FromJson<std::vector<T>> {
  static Result<std::vector<T>> convert(const json::value& v) {
    const auto* array = v.if_array();
    if (array == nullptr) return invalid_type(v, "a sequence");
    std::vector<T> out;
    out.reserve(array->size());
    for (const auto& element : *array) {
      MORVEL_TRY(converted, FromJson<T>::convert(element));
      out.push_back(std::move(converted).value());
    }
    return out;
  }
};

class Args {
 public:
  Args(std::string_view command, const std::variant<json::value, Bytes>& body)
      : command_(command), body_(body) {}

  template <class T>
  [[nodiscard]] Result<T> required(std::string_view key) const {
    MORVEL_TRY(v, member(key, true));
    auto r = FromJson<T>::convert(**v);
    if (!r) return wrap(key, r.error().text);
    return r;
  }

  // Absent or null: nothing.
  template <class T>
  [[nodiscard]] Result<std::optional<T>> optional(std::string_view key) const {
    MORVEL_TRY(v, member(key, false));
    if (!*v || (*v)->is_null()) return std::optional<T>{};
    auto r = FromJson<T>::convert(**v);
    if (!r) return wrap(key, r.error().text);
    return std::optional<T>{std::move(r).value()};
  }

  [[nodiscard]] Error wrap(std::string_view key, std::string_view reason) const;
  [[nodiscard]] std::string_view command() const { return command_; }

 private:
  // The member under `key`; nothing when absent (an error when required).
  [[nodiscard]] Result<const json::value*> member(std::string_view key, bool required) const;

  std::string_view command_;
  const std::variant<json::value, Bytes>& body_;
};

}  // namespace morvel::bridge
