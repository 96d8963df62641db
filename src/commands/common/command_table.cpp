/*
 * Registers a table's rows with the family in order, copying each name into a string.
 */
#include "commands/common/command_table.hpp"

namespace morvel::commands {

void add_commands(bridge::Family& family, std::span<const CommandRow> rows) {
  for (const CommandRow& row : rows) family.command(std::string(row.name), row.handler, row.runs);
}

}  // namespace morvel::commands
