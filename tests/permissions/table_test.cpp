/*
 * Checks the grant table from both ends: the one the application builds is compared with a
 * hand-written key list, and other tables are expanded from manifests and a capability text to
 * show how permissions become keys and grants. Tests that only read the built table share one
 * instance, while the one that moves a table builds its own. The rest cover exact lookup, the
 * rejection of malformed input and the limit on grants per key that sealing enforces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "permissions/capability.hpp"
#include "permissions/permissions.hpp"
#include "util/fatal.hpp"

using namespace morvel;
using namespace morvel::permissions;

namespace {

// Written out from the product's list of granted commands, independently of
// the manifests from which the table is built.
const std::vector<std::string> kExpectedKeys = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|shell_version",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|theme",
    "plugin:window|title",
};

// The map iterates in byte order, so the result is sorted whatever order the permissions came in,
// and the lists it is compared with must be sorted too. For example, "core:resources:default" is
// named before "core:event:allow-emit-to", yet the event key comes first.
std::vector<std::string> keys_of(const std::map<std::string, ResolvedTable::Grants, std::less<>>& map) {
  std::vector<std::string> keys;
  for (const auto& [key, grants] : map) keys.push_back(key);
  return keys;
}

// Built on first use and then shared, which is sound because callers get a const reference. A test
// that changes or moves a table needs its own.
const ResolvedTable& app_table() {
  static const ResolvedTable table = build_resolved_table();
  return table;
}

}  // namespace

// The comparison covers the whole list, so an extra key fails just as a missing one does. A new
// entry must go into its byte-order place: set_as_window_menu stands before
// set_as_windows_menu_for_nsapp because '_' sorts below 's'.
TEST(PermissionSet, AllowedKeysAreExactlyTheExpectedOnes) {
  EXPECT_EQ(keys_of(app_table().allowed), kExpectedKeys);
}

// The catalogue is every command the manifests name, granted or not: what the
// tests open and what the end-to-end pages try.
TEST(PermissionSet, TheCatalogueHoldsEveryManifestCommandOnceInByteOrder) {
  auto keys = command_keys(embedded_manifests());
  ASSERT_TRUE(keys.ok()) << keys.error().text;
  EXPECT_TRUE(std::is_sorted(keys->begin(), keys->end()));
  // adjacent_find sees only neighbouring duplicates, and binary_search below needs sorted input,
  // so both rest on the order checked just before.
  EXPECT_EQ(std::adjacent_find(keys->begin(), keys->end()), keys->end()) << "a key twice";
  for (const std::string& granted : kExpectedKeys)
    EXPECT_TRUE(std::binary_search(keys->begin(), keys->end(), granted)) << granted;
  // These three are in the catalogue but not in kExpectedKeys, which shows that a command is
  // listed even when it is not granted.
  for (const char* refused : {"plugin:log|log", "plugin:window|set_title", "plugin:webview|print"})
    EXPECT_TRUE(std::binary_search(keys->begin(), keys->end(), refused)) << refused;

  auto file = [](std::string_view text) {
    return EmbeddedFile{"x", {reinterpret_cast<const unsigned char*>(text.data()), text.size()}};
  };
  // The fixtures have empty default lists, so their commands can reach the result only through
  // "commands". Both the files (b before a) and the commands (z before a_b) are given out of
  // order, so the expected list proves a sort across manifests and not just within one.
  const std::string_view b =
      R"({"identifier": "b", "plugin": "b", "permission_rule": "allow-and-deny-per-command",
                                 "commands": ["z", "a_b"], "default": []})";
  const std::string_view a =
      R"({"identifier": "a", "plugin": "a", "permission_rule": "allow-and-deny-per-command",
                                 "commands": ["y"], "default": []})";
  auto fixture = command_keys(std::array{file(b), file(a)});
  ASSERT_TRUE(fixture.ok()) << fixture.error().text;
  EXPECT_EQ(*fixture, (std::vector<std::string>{"plugin:a|y", "plugin:b|a_b", "plugin:b|z"}));
  // Broken JSON comes back as a failed result, not as an exception.
  EXPECT_FALSE(command_keys(std::array{file("{")}).ok());
}

TEST(PermissionSet, EveryKeyHasTheOneLocalMainWindowGrant) {
  // The whole grant is compared, so a change to any compared field of a built grant fails here.
  // The webview list is empty, which leaves the window label "main" as the one way to match.
  const CommandGrant expected{std::nullopt, {util::Glob("main")}, {}, ExecutionContext::Local, {}};
  for (const auto& [key, grants] : app_table().allowed) {
    // This must stop the test on a mismatch, since the next line reads grants[0].
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0], expected) << key;
  }
  const ResolvedTable& t = app_table();
  // Without denials or remote grants, nothing in the built table can give a remote page a plugin
  // command. The missing application manifest is what lets bare commands through without a grant.
  EXPECT_TRUE(t.denied.empty());
  EXPECT_TRUE(t.command_scopes.empty());
  EXPECT_TRUE(t.global_scopes.empty());
  EXPECT_FALSE(t.has_app_manifest);
  EXPECT_FALSE(t.has_remote_grants());
}

// The near misses vary case, surrounding spaces, extra parts and missing parts of a key that does
// exist, so folding, trimming or prefix matching would show up. A successful lookup returns the
// address of the entry inside the map, not a copy.
TEST(PermissionSet, LookupIsExactByteForByte) {
  const ResolvedTable& t = app_table();
  const ResolvedTable::Grants* title = t.find_allowed("plugin:window|title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title, &t.allowed.at("plugin:window|title"));
  for (std::string_view key :
       {"plugin:window|set_title", "plugin:log|log", "plugin:window|Title", "PLUGIN:window|title",
        "plugin:Window|title", "plugin:window|title ", " plugin:window|title", "plugin:window|title|x",
        "plugin:window|", "plugin:window", "window|title", "title", ""}) {
    EXPECT_EQ(t.find_allowed(key), nullptr) << '"' << key << '"';
    EXPECT_EQ(t.find_denied(key), nullptr) << '"' << key << '"';
  }
  // The key is 19 characters long, so a length of 20 takes in the NUL. A lookup that stopped at
  // the first NUL would wrongly find the entry.
  EXPECT_EQ(t.find_allowed(std::string_view("plugin:window|title\0", 20)), nullptr);
}

// Covers both move construction and move assignment, without sealing again in between. The address
// check shows that the lookup leads to the entries the final table owns and not to something left
// in a table that was moved from.
TEST(PermissionSet, MovingKeepsTheIndexValid) {
  ResolvedTable original = build_resolved_table();
  ResolvedTable moved = std::move(original);
  ResolvedTable assigned;
  assigned = std::move(moved);
  const auto* grants = assigned.find_allowed("plugin:path|join");
  ASSERT_NE(grants, nullptr);
  EXPECT_EQ(grants, &assigned.allowed.at("plugin:path|join"));
  EXPECT_EQ(grants->size(), 1u);
}

// The same manifests, expanded through other capabilities: the allow-/deny-
// pairs exist for every catalogued command (the "log" family's included), and
// a second grant of a key is appended.
TEST(CapabilityExpansion, ThroughTheEmbeddedManifests) {
  struct Case {
    const char* permissions;
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
    // Counts the grants of the lowest key in the allowed map, which need not belong to the
    // permission named first.
    std::size_t grants_of_first;
  };
  // A permission such as "core:window:deny-set-title" becomes the key "plugin:window|set_title":
  // the "core:" part is dropped and hyphens in the command turn into underscores. Allowing and
  // denying log fills both maps, since neither cancels the other during expansion. Naming
  // allow-version twice gives one key with two grants.
  const std::array cases = {
      Case{R"(["log:default"])", {"plugin:log|log"}, {}, 1},
      Case{R"(["log:allow-log", "log:deny-log"])", {"plugin:log|log"}, {"plugin:log|log"}, 1},
      Case{R"(["core:window:deny-set-title"])", {}, {"plugin:window|set_title"}, 0},
      Case{R"(["core:window:allow-set-always-on-bottom"])", {"plugin:window|set_always_on_bottom"}, {}, 1},
      Case{R"(["core:app:allow-version", "core:app:allow-version"])", {"plugin:app|version"}, {}, 2},
      Case{R"(["core:resources:default", "core:event:allow-emit-to"])",
           {"plugin:event|emit_to", "plugin:resources|close"},
           {},
           1},
  };
  for (const Case& c : cases) {
    const std::string capability =
        std::string(R"({"windows": ["w*"], "webviews": ["v"], "context": "local", "permissions": )") +
        c.permissions + "}";
    auto table = expand_capability(embedded_manifests(), capability);
    ASSERT_TRUE(table.ok()) << c.permissions << ": " << table.error().text;
    EXPECT_EQ(keys_of(table->allowed), c.allowed) << c.permissions;
    EXPECT_EQ(keys_of(table->denied), c.denied) << c.permissions;
    // The deny-only case leaves the allowed map empty, and begin() of an empty map must not be
    // dereferenced.
    if (!c.allowed.empty()) {
      const auto& grants = table->allowed.begin()->second;
      EXPECT_EQ(grants.size(), c.grants_of_first) << c.permissions;
      EXPECT_EQ(grants[0].windows, std::vector{util::Glob("w*")});
      EXPECT_EQ(grants[0].webviews, std::vector{util::Glob("v")});
    }
  }
}

// A remote context is written as an object holding the patterns, where a local one is a plain
// string. The pattern is kept as text with its wildcard, and a single such grant is enough for
// has_remote_grants to report true.
TEST(CapabilityExpansion, RemoteContextCarriesItsPatterns) {
  auto table = expand_capability(
      embedded_manifests(),
      R"({"windows": [], "webviews": ["main"], "context": {"remote": ["https://*.example.com"]},
          "permissions": ["core:window:allow-title"]})");
  ASSERT_TRUE(table.ok()) << table.error().text;
  const auto* grants = table->find_allowed("plugin:window|title");
  ASSERT_NE(grants, nullptr);
  EXPECT_EQ((*grants)[0].context, ExecutionContext::Remote);
  EXPECT_EQ((*grants)[0].remote_urls, std::vector<std::string>{"https://*.example.com"});
  EXPECT_TRUE(table->has_remote_grants());
}

TEST(CapabilityExpansion, RejectsMalformedOrDanglingData) {
  const std::string good_manifest =
      R"({"identifier": "x", "plugin": "x", "permission_rule": "allow-and-deny-per-command",
          "commands": ["do_it"], "default": ["allow-do-it"]})";
  const std::string good_capability =
      R"({"windows": ["main"], "webviews": [], "context": "local", "permissions": ["x:default"]})";
  auto file = [](const std::string& text) {
    return EmbeddedFile{"x", {reinterpret_cast<const unsigned char*>(text.data()), text.size()}};
  };
  // The unchanged pair must expand first. Otherwise the rows below could fail for a reason they
  // share instead of for their own single edit.
  ASSERT_TRUE(expand_capability(std::array{file(good_manifest)}, good_capability).ok());

  struct Case {
    std::string manifest;
    std::string capability;
  };
  // Changes the first occurrence only. If the text to replace is absent, find returns npos and
  // std::string::replace throws, so a row that no longer fits the good input cannot pass by
  // leaving it untouched.
  auto replace = [](std::string s, std::string_view from, std::string_view to) {
    return s.replace(s.find(from), from.size(), to);
  };
  // The first eight rows break the manifest and pair it with the good capability; the last five do
  // the reverse. Among them are a repeated command, an unknown field, a default that includes
  // itself, permissions that no manifest defines, and "remote" as a bare string without its list
  // of patterns.
  const std::vector<Case> cases = {
      {replace(good_manifest, "allow-and-deny-per-command", "custom"), good_capability},
      {replace(good_manifest, R"(["do_it"])", R"(["do_it", "do_it"])"), good_capability},
      {replace(good_manifest, R"(["do_it"])", R"(["Do-It"])"), good_capability},
      {replace(good_manifest, R"("plugin": "x", )", ""), good_capability},
      {replace(good_manifest, R"("default")", R"("extra": 1, "default")"), good_capability},
      {replace(good_manifest, R"(["allow-do-it"])", R"(["allow-nothing"])"), good_capability},
      {replace(good_manifest, R"(["allow-do-it"])", R"(["x:default"])"), good_capability},  // a cycle
      {"{", good_capability},
      {good_manifest, replace(good_capability, "x:default", "y:default")},
      {good_manifest, replace(good_capability, "x:default", "default")},
      {good_manifest, replace(good_capability, "x:default", "x:allow-undo-it")},
      {good_manifest, replace(good_capability, R"("local")", R"("remote")")},
      {good_manifest, replace(good_capability, R"(["main"])", R"("main")")},
  };
  for (const Case& c : cases) {
    auto table = expand_capability(std::array{file(c.manifest)}, c.capability);
    EXPECT_FALSE(table.ok()) << c.manifest << "\n" << c.capability;
  }
}

// One grant over the limit is enough for seal to throw Fatal. The grants are identical copies, so
// it is their number under one key that counts, not how many differ.
TEST(PermissionSet, SealRefusesMoreGrantsThanADecisionCanCarry) {
  ResolvedTable t;
  t.allowed["plugin:window|title"] = ResolvedTable::Grants(
      ResolvedTable::kMaxGrantsPerKey + 1,
      CommandGrant{std::nullopt, {util::Glob("main")}, {}, ExecutionContext::Local, {}});
  EXPECT_THROW(t.seal(), Fatal);
}
