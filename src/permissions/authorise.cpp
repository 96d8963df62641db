// The decision for one bridge call.
//
// The permission set is fixed once the application context is built and is
// never changed afterwards, so the decision reads it without taking a lock:
// the lock that would guard a changing table has nothing to guard here. The
// labels arrive in the call; reading a window's label under that window's own
// lock is the caller's business.
#include <algorithm>
#include <cstring>
#include <string>

#include "permissions/key_bytes.hpp"
#include "permissions/origin.hpp"
#include "permissions/permissions.hpp"
#include "util/names.hpp"

namespace morvel::permissions {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Whether a grant's execution context accepts the caller's origin.
bool accepts(const CommandGrant& grant, CallerOrigin origin, const util::UrlView* page) {
  if (grant.context == ExecutionContext::Local) return origin == CallerOrigin::Local;
  if (origin != CallerOrigin::Remote || page == nullptr) return false;
  return std::any_of(grant.remote_urls.begin(), grant.remote_urls.end(),
                     [&](const std::string& pattern) { return url_pattern_matches(pattern, *page); });
}

// Web view patterns are tried first, then window patterns.
bool matches_labels(const CommandGrant& grant, const Call& call) {
  for (const util::Glob& g : grant.webviews)
    if (g.matches(call.webview_label)) return true;
  for (const util::Glob& g : grant.windows)
    if (g.matches(call.window_label)) return true;
  return false;
}

GrantList lookup(const ResolvedTable& table, const Call& call, CallerOrigin origin) {
  // With no remote grant anywhere, a remote caller can match nothing (a denial
  // could only take more away), so neither table needs a look.
  if (origin == CallerOrigin::Remote && !table.has_remote_grants()) return {};

  if (const auto* denied = table.find_denied(call.command)) {
    for (const CommandGrant& grant : *denied)
      if (accepts(grant, origin, call.page_address)) return {};
  }
  const auto* allowed = table.find_allowed(call.command);
  if (allowed == nullptr) return {};
  std::uint64_t matched = 0;
  for (std::size_t i = 0; i < allowed->size(); ++i) {
    const CommandGrant& grant = (*allowed)[i];
    if (accepts(grant, origin, call.page_address) && matches_labels(grant, call))
      matched |= std::uint64_t{1} << i;
  }
  return GrantList(*allowed, matched);
}

// The position of the first "|" at or after `from`, or the text's size. A plain
// loop: the texts are a few bytes long, shorter than a library call is worth.
std::size_t find_bar(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] != '|') ++from;
  return from;
}

// One allocation, three copies: the refusal is the common answer to the
// hosted page, so it is built without the general append path.
Error refusal(std::string_view before, std::string_view value, std::string_view after) {
  std::string text(before.size() + value.size() + after.size(), '\0');
  char* out = text.data();
  std::memcpy(out, before.data(), before.size());
  std::memcpy(out + before.size(), value.data(), value.size());
  std::memcpy(out + before.size() + value.size(), after.data(), after.size());
  return Error{std::move(text)};
}

}  // namespace

std::size_t FamilyRegistry::add(std::string plugin_name) {
  names_.push_back(std::move(plugin_name));
  return names_.size() - 1;
}

std::size_t FamilyRegistry::index_of(std::string_view plugin_name) const noexcept {
  // A handful of families: a scan that rejects on length first beats hashing.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (detail::same_bytes(names_[i], plugin_name)) return i;
  return npos;
}

std::optional<std::size_t> FamilyRegistry::find(std::string_view plugin_name) const {
  const std::size_t i = index_of(plugin_name);
  return i == npos ? std::nullopt : std::optional<std::size_t>(i);
}

Result<Route> authorise(const ResolvedTable& table, const FamilyRegistry& families, const Call& call) {
  const CallerOrigin origin =
      call.page_address != nullptr ? classify(*call.page_address) : CallerOrigin::Remote;
  GrantList grants = lookup(table, call, origin);

  const bool family_command = call.command.starts_with(kPluginPrefix);
  const bool needs_grant =
      call.command != names::kChannelFetchCommand && (family_command || table.has_app_manifest);
  if (needs_grant && grants.empty()) return refusal("Command ", call.command, " not allowed by ACL");

  if (!family_command) return Route{Route::Kind::App, 0, call.command, grants};

  // "plugin:<plugin>|<command>[|...]": the plugin name runs to the first bar,
  // the command name from there to a further bar or the end.
  const std::string_view rest = call.command.substr(kPluginPrefix.size());
  const std::size_t bar = find_bar(rest, 0);
  const std::string_view plugin = rest.substr(0, bar);
  std::string_view command;
  if (bar != rest.size()) command = rest.substr(bar + 1, find_bar(rest, bar + 1) - (bar + 1));
  const std::size_t family = families.index_of(plugin);
  if (family == FamilyRegistry::npos) return refusal("plugin ", plugin, " not found");
  return Route{Route::Kind::Family, family, command, grants};
}

}  // namespace morvel::permissions
