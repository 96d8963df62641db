/*
 * Looks up command arguments in a JSON body, converts them to C++ types and words the failures.
 * Args::member finds the value, a FromJson conversion checks it and returns a bare reason, and
 * Args::wrap puts the key and command in front. The conversions know neither key nor command, so
 * they also serve for the elements of arrays.
 */
#include "bridge/args.hpp"

#include <cmath>
#include <limits>

namespace morvel::bridge {

// Strings are serialized, so they appear quoted and escaped. Arrays and objects give only their
// kind, which keeps their contents out of the error text.
std::string describe(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null:
      return "null";
    case json::kind::bool_:
      return std::string("boolean ") + (v.get_bool() ? "true" : "false");
    case json::kind::int64:
      return "integer " + std::to_string(v.get_int64());
    case json::kind::uint64:
      return "integer " + std::to_string(v.get_uint64());
    case json::kind::double_:
      return "floating point " + json::serialize(v);
    case json::kind::string:
      return "string " + json::serialize(v);
    case json::kind::array:
      return "sequence";
    case json::kind::object:
      return "map";
  }
  return "value";
}

Error invalid_type(const json::value& got, std::string_view expected) {
  return err("invalid type: " + describe(got) + ", expected " + std::string(expected));
}

Result<std::string> FromJson<std::string>::convert(const json::value& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return std::string(v.get_string());
}

Result<bool> FromJson<bool>::convert(const json::value& v) {
  if (!v.is_bool()) return invalid_type(v, "a boolean");
  return v.get_bool();
}

Result<double> FromJson<double>::convert(const json::value& v) {
  if (v.is_double()) return v.get_double();
  // Integers are accepted as numbers, but above 2^53 the result may be rounded: 9007199254740993
  // becomes 9007199254740992.
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  return invalid_type(v, "a number");
}

namespace {

// A number stored as a double is refused as an invalid type even when it is whole, such as 5.0; an
// integer outside T's range is an invalid value instead.
template <class T>
Result<T> integer(const json::value& v, std::string_view expected) {
  if (v.is_int64()) {
    auto n = v.get_int64();
    // The upper bound is compared unsigned because the maximum of uint64 does not fit in int64.
    // The n > 0 test keeps negatives out of that comparison, where -5 would turn into a huge
    // number and be refused for i32. For u8, 255 passes while 256 and -1 fail.
    if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max()))
      return err("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(expected));
    return static_cast<T>(n);
  }
  if (v.is_uint64()) {
    auto n = v.get_uint64();
    if (n > std::numeric_limits<T>::max())
      return err("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(expected));
    return static_cast<T>(n);
  }
  return invalid_type(v, expected);
}

}  // namespace

Result<std::uint32_t> FromJson<std::uint32_t>::convert(const json::value& v) {
  return integer<std::uint32_t>(v, "u32");
}
Result<std::int32_t> FromJson<std::int32_t>::convert(const json::value& v) {
  return integer<std::int32_t>(v, "i32");
}
Result<std::uint8_t> FromJson<std::uint8_t>::convert(const json::value& v) {
  return integer<std::uint8_t>(v, "u8");
}
Result<std::uint64_t> FromJson<std::uint64_t>::convert(const json::value& v) {
  return integer<std::uint64_t>(v, "u64");
}

Error Args::wrap(std::string_view key, std::string_view reason) const {
  return err("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
             "`: " + std::string(reason));
}

// The pointer returned points into the body, so it is valid only as long as the body is. A bytes
// payload fails even for an optional key.
Result<const json::value*> Args::member(std::string_view key, bool required) const {
  const auto* body = std::get_if<json::value>(&body_);
  if (!body) {
    return wrap(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                         " but the IPC call used a bytes payload");
  }
  const json::value* found = nullptr;
  // A null body counts as an object without members: an optional key gives nothing and a required
  // one is reported missing. A member whose value is null is still found, so required leaves it to
  // the conversion.
  if (const auto* object = body->if_object()) {
    if (auto it = object->find(key); it != object->end()) found = &it->value();
  } else if (!body->is_null()) {
    return wrap(key, invalid_type(*body, "a map").text);
  }
  if (!found && required)
    return wrap(key, "command " + std::string(command_) + " missing required key " + std::string(key));
  // Null only when the key was not required, which is why required() dereferences it untested and
  // optional() checks first.
  return found;
}

}  // namespace morvel::bridge
