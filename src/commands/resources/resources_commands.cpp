#include "commands/resources/resources_commands.hpp"

#include "commands/common/command_table.hpp"

namespace morvel::commands {

namespace {

bridge::InvokeResponse close(const bridge::Invocation& c) {
  MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
  // The caller's web view, then its window, then the application: each
  // table's lock is taken and released before the next one's.
  if (c.webview->resources.take(*rid)) return bridge::json_reply(nullptr);
  if (auto window = c.app.window(c.window_label()); window && window->resources.take(*rid))
    return bridge::json_reply(nullptr);
  if (c.app.resources().take(*rid)) return bridge::json_reply(nullptr);
  return bridge::error_reply(shell::invalid_resource_id(*rid).text);
}

constexpr CommandRow kResourcesCommands[] = {
    {"close", close},
};

}  // namespace

void register_resources(bridge::Family& family) { add_commands(family, kResourcesCommands); }

}  // namespace morvel::commands
