// Placeholder definitions so that the layers above link while the permission
// set is written; replaced by the real implementation.
#include "permissions/permissions.hpp"

namespace morvel::permissions {

const ResolvedTable::Grants* ResolvedTable::find_allowed(std::string_view) const { return nullptr; }
const ResolvedTable::Grants* ResolvedTable::find_denied(std::string_view) const { return nullptr; }
void ResolvedTable::seal() {}
ResolvedTable build_resolved_table() { return {}; }
CallerOrigin classify(const util::UrlView&) { return CallerOrigin::Remote; }
std::size_t FamilyRegistry::add(std::string name) {
  names_.push_back(std::move(name));
  return names_.size() - 1;
}
std::optional<std::size_t> FamilyRegistry::find(std::string_view) const { return std::nullopt; }
Result<Route> authorise(const ResolvedTable&, const FamilyRegistry&, const Call& call) {
  return err("Command " + std::string(call.command) + " not allowed by ACL");
}

}  // namespace morvel::permissions
