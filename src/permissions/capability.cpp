// Expanding the capability through the manifests.
//
// The expansion runs once, at start, rather than at build time: the manifests
// and the capability stay the single readable source of the permission set,
// the build needs no extra generator, and the work (a few hundred small
// strings) is microseconds on the context-creation thread.
#include "permissions/capability.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "util/fatal.hpp"
#include "util/json.hpp"

namespace morvel::permissions {

namespace embedded {
// The arrays are declared without a bound, so their length can't be taken here; each count has to
// match its array, since the spans and the index built from them rely on it.
extern const EmbeddedFile manifest_files[];
extern const std::size_t manifest_files_count;
extern const EmbeddedFile capability_files[];
extern const std::size_t capability_files_count;
}  // namespace embedded

namespace {

// The one rule load_manifest accepts: each catalogue command yields one "allow-" and one "deny-"
// permission.
constexpr std::string_view kPermissionRule = "allow-and-deny-per-command";
// expand() tests for this name before it searches the permissions. The two cannot clash, because
// every permission name starts with "allow-" or "deny-".
constexpr std::string_view kDefaultGroup = "default";
// Groups nest (the umbrella's default names the families' defaults); deeper
// nesting than this can only be a cycle.
constexpr int kMaxGroupDepth = 8;

// As load_manifest builds it, exactly one of the two lists holds a single command and the other is
// empty.
struct Permission {
  std::vector<std::string> allow;  // command names
  std::vector<std::string> deny;
};

// One family as loaded. The members of default_group are kept as plain references and resolved
// only when expand() reaches the group, so a wrong name in a group that nothing refers to goes
// unreported.
struct Manifest {
  std::string plugin;                 // empty for the umbrella family
  std::vector<std::string> commands;  // the catalogue
  std::map<std::string, Permission, std::less<>> permissions;
  std::vector<std::string> default_group;
};

using Manifests = std::map<std::string, Manifest, std::less<>>;

Error fail(std::string_view where, std::string_view what) {
  return err(std::string(where) + ": " + std::string(what));
}

// Passing an error_code makes the parser report bad JSON through it instead of throwing, so
// malformed text comes back as an error that names its source.
Result<json::object> parse_object(std::string_view where, std::string_view text) {
  boost::system::error_code ec;
  json::value v = json::parse(text, ec);
  if (ec) return fail(where, "invalid JSON: " + ec.message());
  if (!v.is_object()) return fail(where, "expected a JSON object");
  return std::move(v.as_object());
}

// Rejects fields outside the known list, so a misspelt field stops the load instead of being
// ignored. Absent fields are not noticed here; the field readers below report those.
Status only_fields(std::string_view where, const json::object& o,
                   std::initializer_list<std::string_view> known) {
  for (const auto& member : o) {
    bool ok = false;
    for (std::string_view k : known) ok = ok || member.key() == k;
    if (!ok) return fail(where, "unknown field `" + std::string(member.key()) + "`");
  }
  return ok_status();
}

Result<std::string> string_field(std::string_view where, const json::object& o, std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_string()) return fail(where, "`" + std::string(key) + "` must be a string");
  return std::string(v->as_string());
}

// An absent field is an error but an empty list is accepted. A single item that is not a string
// fails the whole list.
Result<std::vector<std::string>> strings_field(std::string_view where, const json::object& o,
                                               std::string_view key) {
  const json::value* v = o.if_contains(key);
  if (v == nullptr || !v->is_array())
    return fail(where, "`" + std::string(key) + "` must be a list of strings");
  std::vector<std::string> out;
  for (const json::value& item : v->as_array()) {
    if (!item.is_string()) return fail(where, "`" + std::string(key) + "` must be a list of strings");
    out.emplace_back(item.as_string());
  }
  return out;
}

// Leaving out "-" keeps kebab() one-to-one, and leaving out "|" and ":" keeps the keys from
// command_key() unambiguous when authorise() splits them at the bar. Widening this set would break
// both.
bool is_command_name(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// "read_file" becomes "read-file". Two different command names cannot meet in the same result, as
// the input never contains "-".
std::string kebab(std::string_view command) {
  std::string out(command);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

// Reads one manifest; the family's permissions follow from its catalogue.
Status load_manifest(const EmbeddedFile& file, Manifests& out) {
  const std::string where = "manifest " + std::string(file.key);
  MORVEL_TRY(object, parse_object(where, file.text()));
  const json::object& o = *object;
  if (auto s = only_fields(where, o, {"identifier", "plugin", "permission_rule", "commands", "default"}); !s)
    return std::move(s).error();

  MORVEL_TRY(identifier, string_field(where, o, "identifier"));
  MORVEL_TRY(rule, string_field(where, o, "permission_rule"));
  if (*rule != kPermissionRule) return fail(where, "unknown permission rule `" + *rule + "`");
  MORVEL_TRY(commands, strings_field(where, o, "commands"));
  MORVEL_TRY(default_group, strings_field(where, o, "default"));

  Manifest m;
  // A manifest without a plugin name may only carry a default group. This keeps command_key() from
  // ever being given an empty plugin name.
  if (o.contains("plugin")) {
    MORVEL_TRY(plugin, string_field(where, o, "plugin"));
    if (!is_command_name(*plugin)) return fail(where, "invalid plugin name `" + *plugin + "`");
    m.plugin = std::move(*plugin);
  } else if (!commands->empty()) {
    return fail(where, "a family with commands needs a plugin name");
  }
  for (const std::string& command : *commands) {
    if (!is_command_name(command)) return fail(where, "invalid command name `" + command + "`");
    // For "read_file" this adds "allow-read-file" and "deny-read-file", both holding the original
    // spelling, which is what the table keys need. emplace refuses an existing name, which is how
    // a repeated command shows up.
    const bool fresh = m.permissions.emplace("allow-" + kebab(command), Permission{{command}, {}}).second &&
                       m.permissions.emplace("deny-" + kebab(command), Permission{{}, {command}}).second;
    if (!fresh) return fail(where, "command `" + command + "` is listed twice");
  }
  m.commands = std::move(*commands);
  m.default_group = std::move(*default_group);
  // `out` changes only in this last step, so a manifest that fails earlier leaves nothing behind.
  // The message uses the file's key because the identifier may already have been moved from.
  if (!out.emplace(std::move(*identifier), std::move(m)).second)
    return fail(where, "a second manifest for the same family");
  return ok_status();
}

// The key must have the exact form of a bridge call's command, for example "plugin:a|read_file",
// because authorise() looks up the call's text unchanged.
std::string command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key.append(plugin).append("|").append(command);
  return key;
}

// Walks references and writes grants into the table. It keeps references to the manifests and the
// table, so both must outlive it; the grant is its own.
class Expander {
 public:
  Expander(const Manifests& manifests, CommandGrant grant, ResolvedTable& table)
      : manifests_(manifests), grant_(std::move(grant)), table_(table) {}

  // A reference is "<family identifier>:<name>"; inside a group a bare name
  // refers to the group's own family.
  Status expand(std::string_view reference, std::string_view own_family, int depth) {
    const std::string where = "permission `" + std::string(reference) + "`";
    // The capability's references start at depth 0, so depths 0 to 8 pass and 9 is refused. A
    // group that names itself therefore ends in an error on the tenth call instead of exhausting
    // the stack.
    if (depth > kMaxGroupDepth) return fail(where, "groups nest too deeply (a cycle?)");
    std::string_view family = own_family;
    std::string_view name = reference;
    // The last colon divides the reference, so a family identifier may contain colons itself:
    // "a:b:allow-x" gives family "a:b" and name "allow-x".
    if (const auto colon = reference.rfind(':'); colon != std::string_view::npos) {
      family = reference.substr(0, colon);
      name = reference.substr(colon + 1);
    }
    const auto m = manifests_.find(family);
    if (m == manifests_.end()) return fail(where, "no manifest for family `" + std::string(family) + "`");
    const Manifest& manifest = m->second;

    if (name == kDefaultGroup) {
      // Members are resolved against this manifest's identifier, not the family of whoever
      // referred to the group. The first failure ends the walk, and grants added before it stay in
      // the table.
      for (const std::string& member : manifest.default_group)
        if (auto s = expand(member, m->first, depth + 1); !s) return s;
      return ok_status();
    }
    const auto p = manifest.permissions.find(name);
    if (p == manifest.permissions.end()) return fail(where, "no such permission or group");
    for (const std::string& command : p->second.allow) add(table_.allowed, manifest.plugin, command);
    for (const std::string& command : p->second.deny) add(table_.denied, manifest.plugin, command);
    return ok_status();
  }

 private:
  void add(std::map<std::string, ResolvedTable::Grants, std::less<>>& map, std::string_view plugin,
           std::string_view command) {
    // The grant is copied because the same one goes under many keys. Reaching a permission twice,
    // directly and through a group, appends it twice.
    map[command_key(plugin, command)].push_back(grant_);
  }

  const Manifests& manifests_;
  CommandGrant grant_;
  ResolvedTable& table_;
};

Result<Manifests> load_manifests(std::span<const EmbeddedFile> manifest_files) {
  Manifests manifests;
  for (const EmbeddedFile& file : manifest_files)
    if (auto s = load_manifest(file, manifests); !s) return std::move(s).error();
  return manifests;
}

}  // namespace

Result<std::vector<std::string>> command_keys(std::span<const EmbeddedFile> manifest_files) {
  MORVEL_TRY(manifests, load_manifests(manifest_files));
  std::vector<std::string> keys;
  for (const auto& [identifier, manifest] : *manifests)
    for (const std::string& command : manifest.commands)
      keys.push_back(command_key(manifest.plugin, command));
  // The map is ordered by family identifier, not by plugin name, so the collected keys need their
  // own sort.
  std::sort(keys.begin(), keys.end());
  return keys;
}

Result<ResolvedTable> expand_capability(std::span<const EmbeddedFile> manifest_files,
                                        std::string_view capability) {
  MORVEL_TRY(loaded, load_manifests(manifest_files));
  const Manifests& manifests = *loaded;

  constexpr std::string_view where = "capability";
  MORVEL_TRY(object, parse_object(where, capability));
  const json::object& o = *object;
  if (auto s = only_fields(where, o, {"identifier", "windows", "webviews", "context", "permissions"}); !s)
    return std::move(s).error();

  // The grant every permission of the capability adds. The capability's own
  // identifier has no effect on it.
  CommandGrant grant;
  // Both label lists must be present, though either may be empty. matches_labels() accepts a call
  // when one pattern from either list fits, so a grant with both empty matches no window.
  MORVEL_TRY(windows, strings_field(where, o, "windows"));
  for (std::string& w : *windows) grant.windows.emplace_back(std::move(w));
  MORVEL_TRY(webviews, strings_field(where, o, "webviews"));
  for (std::string& w : *webviews) grant.webviews.emplace_back(std::move(w));

  // "context": "local", or {"remote": [URL patterns]}.
  const json::value* context = o.if_contains("context");
  // A capability is either local or remote, never both. An empty "remote" list is accepted, but
  // accepts() then finds no pattern to match and the grant applies to no caller.
  if (context != nullptr && context->is_string() && context->as_string() == "local") {
    grant.context = ExecutionContext::Local;
  } else if (context != nullptr && context->is_object()) {
    const json::object& remote = context->as_object();
    if (auto s = only_fields(where, remote, {"remote"}); !s) return std::move(s).error();
    MORVEL_TRY(urls, strings_field(where, remote, "remote"));
    grant.context = ExecutionContext::Remote;
    grant.remote_urls = std::move(*urls);
  } else {
    return fail(where, "`context` must be \"local\" or {\"remote\": [...]}");
  }

  MORVEL_TRY(references, strings_field(where, o, "permissions"));

  ResolvedTable table;
  Expander expander(manifests, std::move(grant), table);
  // The empty own family means a bare name here has no group to belong to, so references in the
  // capability need their family prefix. A failure returns before seal(), and the partly filled
  // table is dropped.
  for (const std::string& reference : *references)
    if (auto s = expander.expand(reference, {}, 0); !s) return std::move(s).error();
  table.seal();
  return table;
}

std::span<const EmbeddedFile> embedded_manifests() {
  return {embedded::manifest_files, embedded::manifest_files_count};
}

// Both checks depend on fatal() not returning: the code after them reads the first capability and
// takes the table out of the result.
ResolvedTable build_resolved_table() {
  if (embedded::capability_files_count != 1) fatal("permission set: expected exactly one capability");
  auto table = expand_capability(embedded_manifests(), embedded::capability_files[0].text());
  if (!table) fatal("permission set: " + table.error().text);
  return std::move(table).value();
}

}  // namespace morvel::permissions
