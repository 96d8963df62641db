#pragma once
// The permission set (the resolved table built from the manifests and the
// capability) and the authorisation of one bridge call against it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// The resolved table. Immutable once sealed: fill the maps, call seal() once,
// and from then on only read it. Because nothing changes it after that, any
// number of threads may read it at once without a lock.
//
// Move-only: the lookup index points into the table's own maps. Moving keeps
// those pointers valid (map nodes move with the map); a copy would not.
class ResolvedTable {
 public:
  using Grants = std::vector<CommandGrant>;
  // The longest grant list one key may hold (see GrantList); seal() rejects more.
  static constexpr std::size_t kMaxGrantsPerKey = 64;

  // Command key -> grants, ordered by key (byte-wise).
  std::map<std::string, Grants, std::less<>> allowed;
  std::map<std::string, Grants, std::less<>> denied;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope, std::less<>> global_scopes;
  bool has_app_manifest = false;

  ResolvedTable() = default;
  ResolvedTable(ResolvedTable&&) noexcept = default;
  ResolvedTable& operator=(ResolvedTable&&) noexcept = default;
  ResolvedTable(const ResolvedTable&) = delete;
  ResolvedTable& operator=(const ResolvedTable&) = delete;
  ~ResolvedTable() = default;

  // Exact, byte-for-byte lookups; nothing when the key is absent.
  [[nodiscard]] const Grants* find_allowed(std::string_view key) const;
  [[nodiscard]] const Grants* find_denied(std::string_view key) const;

  // Whether any allowed grant is for the remote execution context. When none
  // is, a remote caller can match nothing and the lookup is skipped.
  [[nodiscard]] bool has_remote_grants() const { return has_remote_grants_; }

  // Builds the lookup index; call once after filling the maps. A key with more
  // than kMaxGrantsPerKey grants is a build error (fatal).
  void seal();

 private:
  // Exact-key index over one of the maps: open addressing with linear probing,
  // at most half full, each slot keeping the key's hash so that a probe
  // compares bytes only on a hash match. The keys and grant lists it views
  // live in the map's nodes.
  class KeyIndex {
   public:
    void build(const std::map<std::string, Grants, std::less<>>& map);
    [[nodiscard]] const Grants* find(std::string_view key) const noexcept;

   private:
    struct Slot {
      std::uint64_t hash = 0;
      std::string_view key;
      const Grants* grants = nullptr;  // null: empty slot
    };
    std::vector<Slot> slots_;  // a power of two in size, or empty
  };

  KeyIndex allowed_index_;
  KeyIndex denied_index_;
  bool has_remote_grants_ = false;
};

// Expands the application's capability through the permission manifests that
// are embedded in the program. Runs once, while the application context is
// built; malformed embedded data is fatal.
[[nodiscard]] ResolvedTable build_resolved_table();

// ---------------------------------------------------------------- authorisation

enum class CallerOrigin : std::uint8_t { Local, Remote };

// Local when the page lies at the shell's own scheme with host "localhost"
// (the application's own address); remote otherwise.
[[nodiscard]] CallerOrigin classify(const util::UrlView& page_address);

// Registered command families, by plugin name, in registration order. Filled
// while the shell is built, before any call arrives; read-only afterwards.
class FamilyRegistry {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  std::size_t add(std::string plugin_name);  // returns its index
  [[nodiscard]] std::optional<std::size_t> find(std::string_view plugin_name) const;
  // The same as find(), npos when absent (cheaper to return on a hot path).
  [[nodiscard]] std::size_t index_of(std::string_view plugin_name) const noexcept;
  [[nodiscard]] const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

struct Call {
  std::string_view command;  // as the page sent it
  std::string_view window_label;
  std::string_view webview_label;
  const util::UrlView* page_address = nullptr;  // null counts as remote
};

// The grants of one key that matched a call, in stored order. It views the
// table's stored list and marks which entries matched, so building it never
// allocates. Iterating yields `const CommandGrant*`. Valid as long as the table.
class GrantList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = const CommandGrant*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const CommandGrant*;

    iterator() = default;
    const CommandGrant* operator*() const { return base_ + std::countr_zero(rest_); }
    iterator& operator++() {
      rest_ &= rest_ - 1;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.rest_ == b.rest_; }

   private:
    friend class GrantList;
    iterator(const CommandGrant* base, std::uint64_t rest) : base_(base), rest_(rest) {}
    const CommandGrant* base_ = nullptr;
    std::uint64_t rest_ = 0;
  };

  GrantList() = default;
  // `matched` has bit i set when stored[i] matched; stored.size() <= 64.
  GrantList(std::span<const CommandGrant> stored, std::uint64_t matched)
      : stored_(stored), matched_(matched) {}

  [[nodiscard]] bool empty() const { return matched_ == 0; }
  [[nodiscard]] std::size_t size() const { return static_cast<std::size_t>(std::popcount(matched_)); }
  [[nodiscard]] iterator begin() const { return {stored_.data(), matched_}; }
  [[nodiscard]] iterator end() const { return {stored_.data(), 0}; }
  [[nodiscard]] const CommandGrant* front() const { return *begin(); }
  [[nodiscard]] const CommandGrant* operator[](std::size_t i) const {
    auto it = begin();
    while (i-- > 0) ++it;
    return *it;
  }

 private:
  std::span<const CommandGrant> stored_;
  std::uint64_t matched_ = 0;
};

// Where an admitted call goes.
struct Route {
  enum class Kind : std::uint8_t { Family, App };
  Kind kind = Kind::App;
  std::size_t family = 0;    // index into the registry (Family)
  std::string_view command;  // the command name after the bar (Family) or as sent (App)
  GrantList grants;          // matching grants, in stored order
};

// The decision for one call: a route, or the refusal text the page receives
// ("Command {} not allowed by ACL", "plugin {} not found"). The channel-fetch
// command needs no grant; it is routed to the channel family like any family
// command. The route's views point into `call.command` and into `table`.
[[nodiscard]] Result<Route> authorise(const ResolvedTable& table, const FamilyRegistry& families,
                                      const Call& call);

}  // namespace morvel::permissions
