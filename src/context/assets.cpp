// Asset tables: a map from path to bytes, borrowed from embedded files or
// owned, with no content-security hashes.
#include "context/assets.hpp"

#include <utility>

namespace morvel::context {

namespace generated {
// Defined by the source that the build generates from MORVEL_FRONTEND_DIR.
extern const EmbeddedFile frontend_assets[];
extern const std::size_t frontend_assets_count;
}  // namespace generated

namespace {

std::string_view strip_root(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  return path;
}

class AssetTable final : public Assets {
 public:
  // Keys are held as owned strings: callers' key views may be temporaries.
  void add(std::string_view key, std::span<const std::uint8_t> bytes) {
    entries_.emplace(std::string(strip_root(key)), bytes);
  }

  void own(std::map<std::string, std::string, std::less<>> files) {
    owned_ = std::move(files);  // node-based: the strings' buffers stay put
    for (const auto& [key, text] : owned_)
      add(key, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }

  [[nodiscard]] std::optional<std::span<const std::uint8_t>> get(std::string_view path) const override {
    auto it = entries_.find(strip_root(path));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }

  [[nodiscard]] std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> owned_;
  std::map<std::string, std::span<const std::uint8_t>, std::less<>> entries_;
};

}  // namespace

std::unique_ptr<Assets> assets_from_files(std::span<const EmbeddedFile> files) {
  auto table = std::make_unique<AssetTable>();
  for (const EmbeddedFile& f : files) table->add(f.key, f.bytes);
  return table;
}

std::unique_ptr<Assets> assets_from_map(std::map<std::string, std::string, std::less<>> files) {
  auto table = std::make_unique<AssetTable>();
  table->own(std::move(files));
  return table;
}

std::unique_ptr<Assets> embedded_assets() {
  return assets_from_files({generated::frontend_assets, generated::frontend_assets_count});
}

}  // namespace morvel::context
