#pragma once
// Expansion of a capability through the permission manifests into the
// resolved table. build_resolved_table() applies it to the files embedded in
// the program; tests apply it to their own.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permissions.hpp"
#include "util/embedded_file.hpp"
#include "util/result.hpp"

namespace morvel::permissions {

// `manifests` holds one JSON manifest per family (see manifests/README.md);
// `capability` is the capability's JSON. The result is sealed. Errors describe
// the malformed or dangling piece of data.
[[nodiscard]] Result<ResolvedTable> expand_capability(std::span<const EmbeddedFile> manifests,
                                                      std::string_view capability);

// Every command key the manifests catalogue ("plugin:<plugin>|<command>",
// the "log" family's included), in byte order: all that a capability could
// grant. The build writes it out for the tests (tools/catalogue.cpp).
[[nodiscard]] Result<std::vector<std::string>> command_keys(std::span<const EmbeddedFile> manifests);

// The manifests embedded in the program, the ones build_resolved_table() uses.
[[nodiscard]] std::span<const EmbeddedFile> embedded_manifests();

}  // namespace morvel::permissions
