// The manifests and the registered handlers tell the same story: every
// command a manifest catalogues has a handler or stands on a named list of
// the commands this platform answers "not found", and every handler is a
// command of a manifest.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge_harness.hpp"
#include "permissions/capability.hpp"

using namespace morvel;
using morvel::test::body_of;
using morvel::test::BridgeHarness;
using morvel::test::header;

namespace {

// Commands of a registered family without a handler on this platform: they
// are answered "Command <name> not found".
const std::set<std::string> kNoHandler = {
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:webview|internal_toggle_devtools",
    "plugin:window|set_overlay_icon",
};
// Families with a manifest that no registration serves: their commands are
// answered "plugin <family> not found".
const std::set<std::string> kUnregisteredFamilies = {"log", "tray"};
// Handlers that no manifest names: the channel family's, which needs no grant.
const std::set<std::string> kOutsideTheManifests = {std::string(names::kChannelFetchCommand)};

std::vector<std::string> catalogue() {
  auto keys = permissions::command_keys(permissions::embedded_manifests());
  EXPECT_TRUE(keys.ok()) << keys.error().text;
  return keys.ok() ? std::move(keys).value() : std::vector<std::string>{};
}

// "plugin:<family>|<command>" -> "<family>".
std::string family_of(const std::string& key) {
  const auto start = key.find(':') + 1;
  return key.substr(start, key.find('|') - start);
}

// The key of every handler the product registers.
std::set<std::string> registered(BridgeHarness& h) {
  std::set<std::string> keys;
  for (const bridge::Family* family : h.parts->bridge->families())
    for (std::string_view command : family->command_names())
      keys.insert("plugin:" + family->name() + "|" + std::string(command));
  return keys;
}

// The named commands, open to the main window's local pages.
struct OpenHarness : BridgeHarness {
  explicit OpenHarness(const std::vector<std::string>& keys)
      : BridgeHarness({}, [&keys](context::AppContext& c) {
          permissions::ResolvedTable table;
          for (const std::string& key : keys) {
            permissions::CommandGrant grant;
            grant.windows.emplace_back("main");
            table.allowed[key] = {grant};
          }
          table.seal();
          c.permission_set = std::move(table);
        }) {}
};

}  // namespace

TEST(CommandCatalogue, EveryManifestCommandHasAHandlerOrIsNamedAsAnsweredNotFound) {
  BridgeHarness h;
  const auto handlers = registered(h);
  for (const std::string& key : catalogue()) {
    const bool named = kNoHandler.contains(key) || kUnregisteredFamilies.contains(family_of(key));
    EXPECT_NE(handlers.contains(key), named)
        << key << (named ? ": has a handler, so it leaves the named list" : ": has no handler");
  }
  // The named lists hold catalogued commands only.
  const auto all = catalogue();
  for (const std::string& key : kNoHandler) EXPECT_TRUE(std::ranges::binary_search(all, key)) << key;
  for (const std::string& family : kUnregisteredFamilies)
    EXPECT_TRUE(std::ranges::any_of(all, [&](const std::string& key) { return family_of(key) == family; }))
        << family;
}

TEST(CommandCatalogue, EveryHandlerIsAManifestCommand) {
  BridgeHarness h;
  const auto all = catalogue();
  for (const std::string& key : registered(h)) {
    if (kOutsideTheManifests.contains(key)) continue;
    EXPECT_TRUE(std::ranges::binary_search(all, key)) << key << " has a handler but no manifest names it";
  }
}

// Open to a local page, each named command gets the answer its list says.
TEST(CommandCatalogue, TheNamedCommandsAnswerNotFound) {
  std::vector<std::string> named(kNoHandler.begin(), kNoHandler.end());
  for (const std::string& key : catalogue())
    if (kUnregisteredFamilies.contains(family_of(key))) named.push_back(key);
  OpenHarness h(named);
  for (const std::string& key : named) {
    const auto response = h.invoke(key, "{}")->wait();
    ASSERT_TRUE(response) << key;
    EXPECT_EQ(header(*response, names::kResponseStatusHeader), "error") << key;
    const std::string expected = kNoHandler.contains(key)
                                     ? "Command " + key.substr(key.find('|') + 1) + " not found"
                                     : "plugin " + family_of(key) + " not found";
    EXPECT_EQ(body_of(*response), json::serialize(json::string(expected))) << key;
  }
}
