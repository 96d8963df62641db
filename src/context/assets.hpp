#pragma once
// Embedded web assets: the lookup interface the shell serves its own scheme
// from, and asset tables over embedded files or in-memory contents.
//
// Paths are relative to the asset root ("index.html", "css/app.css"). One
// leading "/" is ignored, in keys and in lookups, so the path of a request
// ("/index.html") can be looked up as it is. No other normalisation happens:
// no percent-decoding, no "." or ".." resolution, no directory index ("" and
// "/" find nothing unless a file has the empty key).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/embedded_file.hpp"

namespace morvel::context {

// Lookup of embedded web assets by page path ("index.html", "css/a.css").
class Assets {
 public:
  virtual ~Assets() = default;
  [[nodiscard]] virtual std::optional<std::span<const std::uint8_t>> get(std::string_view path) const = 0;
  // Content-security hashes of the page plus the global ones.
  [[nodiscard]] virtual std::vector<std::string> csp_hashes(std::string_view page_path) const = 0;
};

// The asset table baked in at build time (empty unless MORVEL_FRONTEND_DIR was set).
[[nodiscard]] std::unique_ptr<Assets> embedded_assets();

// A table over embedded files. The bytes are borrowed: they must outlive the
// table (embedded files are static data). Of two files with the same key the
// first is kept. The table carries no content-security hashes.
[[nodiscard]] std::unique_ptr<Assets> assets_from_files(std::span<const EmbeddedFile> files);

// A table that owns its contents: path -> bytes (test pages, generated pages).
[[nodiscard]] std::unique_ptr<Assets> assets_from_map(std::map<std::string, std::string, std::less<>> files);

}  // namespace morvel::context
