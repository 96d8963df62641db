/*
 * Feeds authorise tables of calls, each a command, a page address and a window and webview label,
 * and compares the answer with an expected route or refusal text. Small builders make the family
 * registry, the grants and the expected outcomes, and one shared checker turns a row into a call.
 * The first test uses the table the application builds for itself. The other two fill a table by
 * hand, seal it and then only read it, so that matching, denials and key splitting can be tried
 * with grants the application does not have.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permissions.hpp"
#include "util/names.hpp"
#include "util/url.hpp"

using namespace morvel;
using namespace morvel::permissions;

namespace {

// The application's own scheme with host localhost counts as a local caller. The https address of
// the service counts as remote, so the same command can be tried from both sides.
constexpr std::string_view kLocalPage = "morvel://localhost/index.html";
constexpr std::string_view kServicePage = "https://app.morvel.com";

// The families the application registers, in its order.
FamilyRegistry app_families() {
  // "tray" and "log" are left out, and the cases depend on it. The built table grants tray
  // commands, so a local call to one passes the grant check and then fails with "plugin tray not
  // found", while a log command has no grant and is refused before its family matters.
  FamilyRegistry r;
  for (std::string_view name : {"path", "event", "window", "webview", "app", "resources", "image", "menu"})
    r.add(std::string(name));
  r.add(std::string(names::kChannelFamily));
  return r;
}

// The context is left at its default, which the cases rely on being local. A grant made with an
// empty window list can match through its webview label alone, as local_grant({}, {"main"}) does
// below.
CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {}) {
  CommandGrant g;
  for (auto& w : windows) g.windows.emplace_back(std::move(w));
  for (auto& w : webviews) g.webviews.emplace_back(std::move(w));
  return g;
}

// The window stays "main", the label the rows use, so in the remote cases the page address alone
// decides whether the grant matches.
CommandGrant remote_grant(std::vector<std::string> urls) {
  CommandGrant g = local_grant({"main"});
  g.context = ExecutionContext::Remote;
  g.remote_urls = std::move(urls);
  return g;
}

// Expected outcome: a route (family name or nullopt for the application's own
// handler, command name, number of grants) or a refusal text.
struct Expect {
  // When this is set, check compares the text and returns, so the other fields are not looked at.
  // A nullopt family together with a nullopt refusal means the application's own handler.
  std::optional<std::string> refusal;
  std::optional<std::string> family;
  std::string command;
  std::size_t grants = 0;
};
Expect refused(std::string text) { return {std::move(text), std::nullopt, {}, 0}; }
Expect to_family(std::string family, std::string command, std::size_t grants) {
  return {std::nullopt, std::move(family), std::move(command), grants};
}
// The default of zero grants fits a bare command in a table without an application manifest, which
// is let through without a grant to point to.
Expect to_app(std::string command, std::size_t grants = 0) {
  return {std::nullopt, std::nullopt, std::move(command), grants};
}

struct Case {
  std::string_view command;
  std::string_view page;  // empty: no page address
  std::string_view window = "main";
  std::string_view webview = "main";
  Expect expect;
};

// The ASSERT macros return from this function and not from the calling test, so the rows after a
// failed one still run. That is why each message carries the command, page and labels.
void check(const ResolvedTable& table, const FamilyRegistry& families, const Case& c) {
  std::optional<util::Url> page;
  if (!c.page.empty()) page = util::parse_absolute_url(c.page);
  const util::UrlView view = page ? util::UrlView(*page) : util::UrlView();
  // The call holds a pointer to the view, which in turn refers to page, so both must stay alive
  // until authorise returns. A row with an empty page passes a null pointer, which stands for a
  // caller without an address.
  const Call call{c.command, c.window, c.webview, page ? &view : nullptr};
  const std::string where = std::string(c.command) + " from " + std::string(c.page) + " in " +
                            std::string(c.window) + "/" + std::string(c.webview);

  auto result = authorise(table, families, call);
  if (c.expect.refusal) {
    ASSERT_FALSE(result.ok()) << where;
    EXPECT_EQ(result.error().text, *c.expect.refusal) << where;
    return;
  }
  // The streamed message is evaluated only if the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(result.ok()) << where << ": " << result.error().text;
  const Route& route = *result;
  if (c.expect.family) {
    ASSERT_EQ(route.kind, Route::Kind::Family) << where;
    // The route names its family by its place in the registry, so it can be read back only through
    // the same registry that was given to authorise.
    EXPECT_EQ(families.names().at(route.family), *c.expect.family) << where;
  } else {
    EXPECT_EQ(route.kind, Route::Kind::App) << where;
  }
  EXPECT_EQ(route.command, c.expect.command) << where;
  EXPECT_EQ(route.grants.size(), c.expect.grants) << where;
}

}  // namespace

// The built grants name window "main" and no webview, so main/other passes while other/main is
// refused. The tray rows show the order of the checks: from the service page the missing grant is
// reported, not the missing family. The channel fetch command passes from a remote page and from
// another window with zero grants, and a bare command passes because this table has no application
// manifest.
TEST(Authorise, TheApplicationsPermissionSet) {
  const ResolvedTable table = build_resolved_table();
  const FamilyRegistry families = app_families();
  // Case stores its command as a string_view, so this string has to outlive the case list.
  const std::string fetch(names::kChannelFetchCommand);
  const std::vector<Case> cases = {
      {"plugin:window|title", kLocalPage, "main", "main", to_family("window", "title", 1)},
      {"plugin:window|title", kLocalPage, "main", "other", to_family("window", "title", 1)},
      {"plugin:window|internal_toggle_maximize", kLocalPage, "main", "main",
       to_family("window", "internal_toggle_maximize", 1)},
      {"plugin:window|title", kServicePage, "main", "main",
       refused("Command plugin:window|title not allowed by ACL")},
      {"plugin:event|listen", kServicePage, "main", "main",
       refused("Command plugin:event|listen not allowed by ACL")},
      {"plugin:window|title", "http://localhost:3000", "main", "main",
       refused("Command plugin:window|title not allowed by ACL")},
      {"plugin:window|title", "", "main", "main", refused("Command plugin:window|title not allowed by ACL")},
      {"plugin:window|set_title", kLocalPage, "main", "main",
       refused("Command plugin:window|set_title not allowed by ACL")},
      {"plugin:window|start_dragging", kLocalPage, "main", "main",
       refused("Command plugin:window|start_dragging not allowed by ACL")},
      {"plugin:window|title", kLocalPage, "other", "other",
       refused("Command plugin:window|title not allowed by ACL")},
      {"plugin:window|title", kLocalPage, "other", "main",
       refused("Command plugin:window|title not allowed by ACL")},
      {"plugin:window|title|x", kLocalPage, "main", "main",
       refused("Command plugin:window|title|x not allowed by ACL")},
      {"plugin:log|log", kLocalPage, "main", "main", refused("Command plugin:log|log not allowed by ACL")},
      {"plugin:nosuch|x", kLocalPage, "main", "main", refused("Command plugin:nosuch|x not allowed by ACL")},
      {"plugin:tray|new", kLocalPage, "main", "main", refused("plugin tray not found")},
      {"plugin:tray|set_title", kServicePage, "main", "main",
       refused("Command plugin:tray|set_title not allowed by ACL")},
      {"my_command", kServicePage, "main", "main", to_app("my_command")},
      {"plugin_window|title", kLocalPage, "main", "main", to_app("plugin_window|title")},
      {fetch, kServicePage, "main", "main", to_family(std::string(names::kChannelFamily), "fetch", 0)},
      {fetch, kLocalPage, "other", "other", to_family(std::string(names::kChannelFamily), "fetch", 0)},
  };
  for (const Case& c : cases) check(table, families, c);
}

TEST(Authorise, GrantOrderDenialsRemoteGrantsAndKeySplitting) {
  ResolvedTable t;
  t.allowed["plugin:window|title"] = {local_grant({"other"}), local_grant({"main"}),
                                      local_grant({}, {"main"}), remote_grant({"https://trusted.example"})};
  t.allowed["plugin:window|theme"] = {local_grant({"main"}), remote_grant({"https://*.example"})};
  t.denied["plugin:window|theme"] = {remote_grant({"https://evil.example"})};
  t.allowed["plugin:window|close"] = {local_grant({"main"})};
  // The label matches no caller in the cases, yet the local call to close is still refused: a
  // denial is judged by origin, without regard to labels.
  t.denied["plugin:window|close"] = {local_grant({"nothing-matches-labels"})};
  // Grants are looked up under the whole command text, and the text is split afterwards. This key
  // therefore needs an entry of its own although it ends up as command "title" of family "window".
  t.allowed["plugin:window|title|extra|more"] = {local_grant({"main"})};
  t.allowed["plugin:window"] = {local_grant({"main"})};
  // The grant lets an empty plugin name reach the family lookup, whose refusal then has two spaces
  // where the name would stand.
  t.allowed["plugin:|x"] = {local_grant({"main"})};
  t.seal();
  const FamilyRegistry families = app_families();

  const std::vector<Case> cases = {
      // Two of four grants match, the local ones, in stored order (checked below).
      {"plugin:window|title", kLocalPage, "main", "main", to_family("window", "title", 2)},
      {"plugin:window|title", "https://trusted.example", "main", "main", to_family("window", "title", 1)},
      {"plugin:window|title", "https://other.example", "main", "main",
       refused("Command plugin:window|title not allowed by ACL")},
      // A denial that accepts the caller's origin wins over the allowed grants,
      // whatever the labels; one for another origin changes nothing.
      {"plugin:window|close", kLocalPage, "main", "main",
       refused("Command plugin:window|close not allowed by ACL")},
      {"plugin:window|theme", "https://evil.example", "main", "main",
       refused("Command plugin:window|theme not allowed by ACL")},
      {"plugin:window|theme", "https://good.example", "main", "main", to_family("window", "theme", 1)},
      {"plugin:window|theme", kLocalPage, "main", "main", to_family("window", "theme", 1)},
      // The plugin name runs to the first bar, the command name to the next.
      {"plugin:window|title|extra|more", kLocalPage, "main", "main", to_family("window", "title", 1)},
      {"plugin:window", kLocalPage, "main", "main", to_family("window", "", 1)},
      {"plugin:|x", kLocalPage, "main", "main", refused("plugin  not found")},
  };
  for (const Case& c : cases) check(t, families, c);

  const util::Url page = *util::parse_absolute_url(kLocalPage);
  const util::UrlView view = page;
  auto route = authorise(t, families, Call{"plugin:window|title", "main", "main", &view});
  ASSERT_TRUE(route.ok());
  const auto& stored = t.allowed.at("plugin:window|title");
  // The route carries pointers to the grants stored in the table, not copies. Comparing addresses
  // proves both the choice and the order, and it means the table must outlive the route.
  std::vector<const CommandGrant*> matched(route->grants.begin(), route->grants.end());
  EXPECT_EQ(matched, (std::vector<const CommandGrant*>{&stored[1], &stored[2]}));
  EXPECT_EQ(route->grants[1], &stored[2]);
}

// With a manifest present, a bare command is looked up under its plain name, with no "plugin:"
// prefix, and the grant's origin counts: "granted" passes locally with one grant and is refused
// from the service page. The channel fetch command stays exempt.
TEST(Authorise, AnApplicationManifestMakesBareCommandsNeedAGrant) {
  ResolvedTable t;
  t.has_app_manifest = true;
  t.allowed["granted"] = {local_grant({"main"})};
  t.seal();
  const FamilyRegistry families = app_families();
  const std::string fetch(names::kChannelFetchCommand);
  for (const Case& c : std::vector<Case>{
           {"my_command", kLocalPage, "main", "main", refused("Command my_command not allowed by ACL")},
           {"granted", kLocalPage, "main", "main", to_app("granted", 1)},
           {"granted", kServicePage, "main", "main", refused("Command granted not allowed by ACL")},
           {fetch, kServicePage, "main", "main", to_family(std::string(names::kChannelFamily), "fetch", 0)},
       })
    check(t, families, c);
}
