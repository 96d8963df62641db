#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "bridge/bridge.hpp"
#include "bridge/channels.hpp"

namespace morvel::commands {

// The menu channels: one table for the application, menu identifier → the
// channel through which choices of that item reach its page. A later
// registration under the same identifier replaces the earlier one; entries
// stay until the application ends.
class MenuChannels {
 public:
  void set(const std::string& id, bridge::ChannelPtr channel);
  [[nodiscard]] bridge::ChannelPtr find(const std::string& id) const;
  // At the end of the application: every channel ends.
  void clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, bridge::ChannelPtr> channels_;
};

// The `menu` family: pages build native menus and items, change them, show
// them as context menus, install them as the application menu, and hear of
// every choice of their items through the menu channels.
void register_menu(bridge::Family& family, bridge::Channels& channels);

}  // namespace morvel::commands
