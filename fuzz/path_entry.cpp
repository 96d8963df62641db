/*
 * Splits the fuzz input into lines, treats each as a path and checks what the path functions
 * return for it, aborting on a broken rule. Every part is tested alone and against several folder
 * layouts; then all parts together go through joining and resolving. The layouts use fixed
 * folders, so results do not depend on the machine.
 */
#include "path_entry.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/path/base_directory.hpp"
#include "commands/path/path_text.hpp"

namespace morvel::fuzz {
namespace {

using namespace morvel::commands::path;

void check(bool condition) {
  if (!condition) std::abort();
}

// The pieces between "/" separators, empty ones included.
std::vector<std::string_view> pieces(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  // The text after the last "/" is pushed before returning, even when empty: "a/" gives "a" and
  // "", and an empty path gives one empty piece.
  while (true) {
    const std::size_t end = path.find('/', at);
    out.push_back(path.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) return out;
    at = end + 1;
  }
}

bool is_dot_piece(std::string_view piece) { return piece == "." || piece == ".."; }

// Absolute, with no ".", ".." or empty component and no trailing "/".
void check_clean_absolute(std::string_view path) {
  check(path.starts_with('/'));
  if (path == "/") return;
  // The leading "/" is cut off first, since it would otherwise produce an empty piece. "/a/" still
  // aborts on its trailing one.
  for (std::string_view piece : pieces(path.substr(1))) check(!piece.empty() && !is_dot_piece(piece));
}

// `path` is `folder`, or `folder` + "/" + normal components only.
void check_inside(std::string_view path, std::string_view folder) {
  if (path == folder) return;
  // The separator check rejects siblings that merely share the prefix, such as "/usr/libx" for the
  // folder "/usr/lib".
  check(path.starts_with(folder) && path.substr(folder.size()).starts_with('/'));
  for (std::string_view piece : pieces(path.substr(folder.size() + 1)))
    check(!piece.empty() && !is_dot_piece(piece));
}

void check_no_dot_components(std::string_view path) {
  for (std::string_view piece : pieces(path)) check(!is_dot_piece(piece));
}

FolderSources sources(FolderLayout layout, std::string executable) {
  platform::UserFolders f;
  f.home = "/home/fuzz";
  f.temporary = "/tmp";
  f.executable = std::move(executable);
  f.config = "/home/fuzz/.config";
  f.data = "/home/fuzz/.local/share";
  f.cache = "/home/fuzz/.cache";
  f.state = "/home/fuzz/.local/state";
  f.music = "/home/fuzz/Music";
  return {f, "com.morvel.desktop", layout};
}

}  // namespace

void path_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t at = 0;
  // With `<=` an empty input still yields one empty part, and "a\n" yields "a" and "". After the
  // last part `at` is size + 1, which ends the loop.
  while (at <= input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    parts.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }

  const FolderSources layouts[] = {
      sources(FolderLayout::MacBundle, "/Applications/Morvel.app/Contents/MacOS/Morvel"),
      sources(FolderLayout::Freedesktop, "/usr/bin/morvel"),
      sources(FolderLayout::Freedesktop, "/home/fuzz/build/src/morvel"),
  };

  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    check(is_absolute(p) == (!p.empty() && p[0] == '/'));

    const std::string normal = normalize(p);
    // Dot pieces are tolerated only when they are the entire result; "../a" would abort.
    if (normal != "." && normal != "..") check_no_dot_components(normal);

    // A parent must be strictly shorter, so an empty part may not have one.
    if (auto parent = dirname(p)) check(parent->size() < p.size() && p.starts_with(*parent));
    if (auto ext = extname(p))
      check(ext->find('/') == std::string::npos && ext->find('.') == std::string::npos);
    // The following part doubles as the second argument of `basename`; the last part gets an empty
    // one.
    const std::string_view next = i + 1 < parts.size() ? std::string_view(parts[i + 1]) : std::string_view();
    if (auto base = basename(p, next)) check(base->find('/') == std::string::npos);

    for (const auto& s : layouts) {
      const auto folder = resources_folder(s);
      check(folder.has_value());
      auto inside = resolve_directory(kResourcesCode, p, s);
      check(inside.ok());
      // However many ".." the part contains, the result may not leave the resources folder.
      check_inside(*inside, *folder);
      // Every other code answers or says "unknown path"; none fails otherwise.
      const std::uint32_t code = kFirstCode + static_cast<std::uint32_t>(p.size() % kLastCode);
      // The code is taken from the part's length, so one more character selects the next code
      // until the modulo wraps.
      auto other = resolve_directory(code, p, s);
      check(other.ok() || other.error().text == kUnknownPath);
    }
  }

  const std::string joined = join(parts);
  check(!joined.empty());
  // Stricter than for `normalize` above: a joined result of ".." aborts too.
  if (joined != ".") check_no_dot_components(joined);
  check(joined == "/" || !joined.ends_with('/'));

  for (std::string_view current : {"/", "/home/fuzz/work"}) {
    const std::string resolved = resolve(current, parts);
    check_clean_absolute(resolved);
    // Resolving a finished absolute path again must leave it unchanged.
    check(resolve("/", std::vector<std::string>{resolved}) == resolved);
  }
}

}  // namespace morvel::fuzz
