#include <bit>
#include <string>

#include "permissions/key_bytes.hpp"
#include "permissions/permissions.hpp"
#include "util/fatal.hpp"

namespace morvel::permissions {
using detail::hash_key;

// The table's keys are fixed at build time; a page chooses only what it looks
// up, so a probe is bounded by the longest run of full slots.
void ResolvedTable::KeyIndex::build(const std::map<std::string, Grants, std::less<>>& map) {
  slots_.clear();
  if (map.empty()) return;
  slots_.resize(std::bit_ceil(map.size() * 2));
  const std::size_t mask = slots_.size() - 1;
  for (const auto& [key, grants] : map) {
    const std::uint64_t h = hash_key(key);
    std::size_t i = h & mask;
    while (slots_[i].grants != nullptr) i = (i + 1) & mask;
    slots_[i] = Slot{h, key, &grants};
  }
}

const ResolvedTable::Grants* ResolvedTable::KeyIndex::find(std::string_view key) const noexcept {
  if (slots_.empty()) return nullptr;
  const std::uint64_t h = hash_key(key);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.grants == nullptr) return nullptr;
    if (slot.hash == h && detail::same_bytes(slot.key, key)) return slot.grants;
  }
}

const ResolvedTable::Grants* ResolvedTable::find_allowed(std::string_view key) const {
  return allowed_index_.find(key);
}

const ResolvedTable::Grants* ResolvedTable::find_denied(std::string_view key) const {
  return denied_index_.find(key);
}

void ResolvedTable::seal() {
  for (const auto* map : {&allowed, &denied})
    for (const auto& [key, grants] : *map)
      if (grants.size() > kMaxGrantsPerKey)
        fatal("permission set: command " + key + " has " + std::to_string(grants.size()) +
              " grants; at most " + std::to_string(kMaxGrantsPerKey) + " are supported");
  // The index views the maps' keys and values in place; map nodes never move,
  // so the views stay valid for the table's life (and across a move of it).
  allowed_index_.build(allowed);
  denied_index_.build(denied);
  has_remote_grants_ = false;
  for (const auto& [key, grants] : allowed)
    for (const CommandGrant& grant : grants)
      if (grant.context == ExecutionContext::Remote) has_remote_grants_ = true;
}

}  // namespace morvel::permissions
