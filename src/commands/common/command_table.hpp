#pragma once
// A family is registered from a table with one line per command: the name a
// page sends, the named function that answers it, and where it runs (on the
// task pool unless marked `kAtOnce`). A handler in no row is an unused
// function (an error with warnings as errors); a row without a manifest
// entry, or a manifest command without a row, fails
// tests/commands/catalogue_test.cpp.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bridge/bridge.hpp"

namespace morvel::commands {

inline constexpr bridge::Runs kAtOnce = bridge::Runs::AtOnce;

using Handler = bridge::InvokeResponse (*)(const bridge::Invocation&);

struct CommandRow {
  std::string_view name;
  Handler handler;
  bridge::Runs runs = bridge::Runs::OnPool;
};

void add_commands(bridge::Family& family, std::span<const CommandRow> rows);

// The same for a family whose handlers share state (the menu family's
// channels): each handler receives it beside the call.
template <class State>
struct CommandRowWith {
  std::string_view name;
  bridge::InvokeResponse (*handler)(const bridge::Invocation&, const State&);
  bridge::Runs runs = bridge::Runs::OnPool;
};

template <class State, std::size_t N>
void add_commands(bridge::Family& family, const CommandRowWith<State> (&rows)[N],
                  std::shared_ptr<const State> state) {
  for (const auto& row : rows)
    family.command(
        std::string(row.name),
        [state, handler = row.handler](const bridge::Invocation& c) { return handler(c, *state); }, row.runs);
}

}  // namespace morvel::commands
