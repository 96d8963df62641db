#pragma once
// Visiting a std::variant with one overload per alternative.
//
// `Overload{...}` joins lambdas (and the table rows below) into one overload
// set. `exhaustive_visit` visits with a set that names every alternative by
// its own type: one without an overload, or a generic overload
// (`[](const auto&)`) that would take an alternative added later without a
// word, is a compile error. What a backend supports and how it applies each
// change are written this way, so that a change added to the platform seam
// fails to compile in every backend until each one has decided about it.
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvel {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

namespace overload_detail {

template <auto value, class T>
struct AnswerOne {
  constexpr decltype(value) operator()(const T&) const { return value; }
};

template <class T>
struct IgnoreOne {
  constexpr void operator()(const T&) const {}
};

// A type that no variant holds: an overload set that takes it takes anything.
struct Unlisted {};

template <class Visitor, class Variant, std::size_t... I>
constexpr bool takes_each(std::index_sequence<I...>) {
  return (std::is_invocable_v<Visitor&, decltype(std::get<I>(std::declval<Variant>()))> && ...);
}

}  // namespace overload_detail

// A row of a table: answers `value` for each of `T...`.
template <auto value, class... T>
struct Answer : overload_detail::AnswerOne<value, T>... {
  using overload_detail::AnswerOne<value, T>::operator()...;
};

// A row of visitors that do nothing for each of `T...`.
template <class... T>
struct Ignore : overload_detail::IgnoreOne<T>... {
  using overload_detail::IgnoreOne<T>::operator()...;
};

// Whether `Visitor` has an overload for every alternative of the variant
// `Variant` (as `std::visit` would pass them: `const X&` for a const variant).
template <class Visitor, class Variant>
inline constexpr bool takes_every_alternative = overload_detail::takes_each<Visitor, Variant>(
    std::make_index_sequence<std::variant_size_v<std::remove_cvref_t<Variant>>>{});

// Whether `Visitor` takes a value of any type at all: it has a generic overload.
template <class Visitor>
inline constexpr bool takes_anything = std::is_invocable_v<Visitor&, overload_detail::Unlisted&>;

// `std::visit(visitor, variant)`, for a visitor that names each alternative.
template <class Visitor, class Variant>
decltype(auto) exhaustive_visit(Visitor&& visitor, Variant&& variant) {
  using V = std::remove_reference_t<Visitor>;
  static_assert(
      takes_every_alternative<V, Variant&&>,
      "exhaustive_visit: an alternative of the variant has no overload of its own (or more than one)");
  static_assert(!takes_anything<V>,
                "exhaustive_visit: a generic overload would take alternatives added later; name each one");
  return std::visit(std::forward<Visitor>(visitor), std::forward<Variant>(variant));
}

}  // namespace morvel
