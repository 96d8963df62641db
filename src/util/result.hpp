#pragma once
// Result<T>: a value or an error text. Errors that reach a page are values,
// never exceptions; the text is the exact wording the page will see.
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvel {

struct Error {
  std::string text;
};

[[nodiscard]] inline Error err(std::string text) { return Error{std::move(text)}; }

template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(implicit)
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(implicit)

  [[nodiscard]] bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::get<1>(std::move(v_));
  }

 private:
  std::variant<T, E> v_;
};

struct Unit {};
using Status = Result<Unit>;
[[nodiscard]] inline Status ok_status() { return Unit{}; }

}  // namespace morvel

// Declares `var` as the Result of `expr`; when that is an error, the enclosing
// function returns it (the function returns a Result or a Status).
#define MORVEL_TRY(var, expr) \
  auto var = (expr);          \
  if (!(var)) return std::move(var).error()

// The same for a function that answers in another form: it returns
// `answer(error)`, e.g. MORVEL_TRY_OR(rid, args.required<std::uint32_t>("rid"),
// bridge::error_reply) in a command.
#define MORVEL_TRY_OR(var, expr, answer) \
  auto var = (expr);                     \
  if (!(var)) return answer(std::move(var).error())
