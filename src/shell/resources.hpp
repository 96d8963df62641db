#pragma once
// Resource tables: native objects a page holds by number. One table per web
// view, per window and for the application; each behind its own lock, held for
// one insertion, lookup or removal.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "util/result.hpp"

namespace morvel::shell {

class Resource {
 public:
  virtual ~Resource() = default;
};
using ResourceId = std::uint32_t;

class ResourceTable {
 public:
  // Ids come from the OS random source; a drawn id already in use is drawn
  // again, so an id never replaces another object.
  using RandomSource = std::function<Result<std::uint32_t>()>;
  ResourceTable();
  explicit ResourceTable(RandomSource random);

  [[nodiscard]] Result<ResourceId> add(std::shared_ptr<Resource> resource);
  [[nodiscard]] std::shared_ptr<Resource> get(ResourceId id) const;
  template <class T>
  [[nodiscard]] std::shared_ptr<T> get_as(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(get(id));
  }
  // The removed object, or nothing when the id is unknown.
  std::shared_ptr<Resource> take(ResourceId id);
  void clear();
  [[nodiscard]] std::size_t size() const;

 private:
  RandomSource random_;
  mutable std::mutex mutex_;
  std::unordered_map<ResourceId, std::shared_ptr<Resource>> objects_;
};

}  // namespace morvel::shell
