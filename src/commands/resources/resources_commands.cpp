#include "commands/resources/resources_commands.hpp"

namespace morvel::commands {

void register_resources(bridge::Family& family) {
  family.command("close", [](const bridge::Invocation& c) -> bridge::InvokeResponse {
    MORVEL_TRY_OR(rid, c.args().required<std::uint32_t>("rid"), bridge::error_reply);
    // The caller's web view, then its window, then the application: each
    // table's lock is taken and released before the next one's.
    if (c.webview->resources.take(*rid)) return bridge::json_reply(nullptr);
    if (auto window = c.app.window(c.window_label()); window && window->resources.take(*rid))
      return bridge::json_reply(nullptr);
    if (c.app.resources().take(*rid)) return bridge::json_reply(nullptr);
    return bridge::error_reply(shell::invalid_resource_id(*rid).text);
  });
}

}  // namespace morvel::commands
