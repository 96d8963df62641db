#pragma once
// The permission set (the resolved table built from the manifests and the
// capability) and the authorisation of one bridge call against it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/glob.hpp"
#include "util/result.hpp"
#include "util/url.hpp"

namespace morvel::permissions {

enum class ExecutionContext : std::uint8_t { Local, Remote };

struct CommandGrant {
  std::optional<std::uint64_t> scope;
  std::vector<util::Glob> windows;   // matched against the calling window's label
  std::vector<util::Glob> webviews;  // matched against the calling web view's label
  ExecutionContext context = ExecutionContext::Local;
  std::vector<std::string> remote_urls;  // URL patterns of a remote context
  friend bool operator==(const CommandGrant&, const CommandGrant&) = default;
};

struct ResolvedScope {
  std::vector<std::string> allow;  // JSON texts
  std::vector<std::string> deny;
};

// The resolved table. Immutable once built.
class ResolvedTable {
 public:
  using Grants = std::vector<CommandGrant>;
  // Command key -> grants, ordered by key (byte-wise).
  std::map<std::string, Grants, std::less<>> allowed;
  std::map<std::string, Grants, std::less<>> denied;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope, std::less<>> global_scopes;
  bool has_app_manifest = false;

  // Exact, byte-for-byte lookups; nothing when the key is absent.
  [[nodiscard]] const Grants* find_allowed(std::string_view key) const;
  [[nodiscard]] const Grants* find_denied(std::string_view key) const;

  // Builds the lookup index; call once after filling the maps.
  void seal();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string_view, const Grants*, Hash, std::equal_to<>> allowed_index_;
  std::unordered_map<std::string_view, const Grants*, Hash, std::equal_to<>> denied_index_;
};

// Expands the application's capability through the permission manifests.
[[nodiscard]] ResolvedTable build_resolved_table();

// ---------------------------------------------------------------- authorisation

enum class CallerOrigin : std::uint8_t { Local, Remote };

// Local when the page lies at the shell's own scheme with host "localhost"
// (the application's own address); remote otherwise.
[[nodiscard]] CallerOrigin classify(const util::UrlView& page_address);

// Registered command families, by plugin name, in registration order.
class FamilyRegistry {
 public:
  std::size_t add(std::string plugin_name);  // returns its index
  [[nodiscard]] std::optional<std::size_t> find(std::string_view plugin_name) const;
  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

struct Call {
  std::string_view command;  // as the page sent it
  std::string_view window_label;
  std::string_view webview_label;
  const util::UrlView* page_address = nullptr;
};

// Where an admitted call goes.
struct Route {
  enum class Kind : std::uint8_t { Family, App };
  Kind kind = Kind::App;
  std::size_t family = 0;     // index into the registry (Family)
  std::string_view command;   // the command name after the bar (Family) or as sent (App)
  std::vector<const CommandGrant*> grants;  // matching grants, in stored order
};

// The decision for one call: a route, or the refusal text the page receives
// ("Command {} not allowed by ACL", "plugin {} not found"). The channel-fetch
// command needs no grant; it is routed to the channel family like any family
// command.
[[nodiscard]] Result<Route> authorise(const ResolvedTable& table, const FamilyRegistry& families,
                                      const Call& call);

}  // namespace morvel::permissions
