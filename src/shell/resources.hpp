#pragma once
// Resource tables: native objects a page holds by number. One table per web
// view, per window and for the application; each behind its own lock, held for
// one insertion, lookup or removal, and never while another table's lock is
// held. Each holds at most limits::kMaxResources objects and
// limits::kMaxResourceBytes of their bytes (util/page_limits.hpp).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "util/page_limits.hpp"
#include "util/result.hpp"

namespace morvel::shell {

class Resource {
 public:
  virtual ~Resource() = default;
  // The bytes it keeps that its owner chose (an image's pixels), counted
  // against its table's ceiling; fixed for its life.
  [[nodiscard]] virtual std::size_t bytes() const { return 0; }
};
using ResourceId = std::uint32_t;

// "The resource id {} is invalid.": the answer for a number that names no
// object of the wanted type.
[[nodiscard]] Error invalid_resource_id(ResourceId id);
// The answer for an object its table has no room for.
[[nodiscard]] Error too_many_resources();

// How much a resource table holds at most: objects, and their bytes.
struct ResourceCeiling {
  std::size_t objects = limits::kMaxResources;
  std::size_t bytes = limits::kMaxResourceBytes;
};

class ResourceTable {
 public:
  // Ids come from the OS random source; a drawn id already in use is drawn
  // again, so an id never replaces another object. Tests pass their own source.
  using RandomSource = std::function<Result<std::uint32_t>()>;
  // Draws in a row that may all hit taken ids before `add` gives up. With a
  // working source this never happens; it stops a stuck one from spinning.
  static constexpr int kMaxDraws = 64;

  ResourceTable();
  explicit ResourceTable(RandomSource random, ResourceCeiling ceiling = {});
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;

  // Stores the object under a new id. When the table has no room for it, or
  // the random source fails, nothing is stored and the failure's text says why.
  [[nodiscard]] Result<ResourceId> add(std::shared_ptr<Resource> resource);
  // The object under `id`, or nothing.
  [[nodiscard]] std::shared_ptr<Resource> get(ResourceId id) const;
  // The object under `id` if it is a T; otherwise the invalid-id error.
  template <class T>
  [[nodiscard]] Result<std::shared_ptr<T>> lookup(ResourceId id) const {
    if (auto found = std::dynamic_pointer_cast<T>(get(id))) return found;
    return invalid_resource_id(id);
  }
  // Removes and returns the object under `id`; nothing when the id is unknown.
  std::shared_ptr<Resource> take(ResourceId id);
  // Removes every object (they are destroyed outside the lock).
  void clear();
  [[nodiscard]] std::size_t size() const;
  // The bytes of the objects it holds.
  [[nodiscard]] std::size_t bytes() const;

 private:
  RandomSource random_;
  const ResourceCeiling ceiling_;
  mutable std::mutex mutex_;
  std::unordered_map<ResourceId, std::shared_ptr<Resource>> objects_;
  std::size_t bytes_ = 0;
};

}  // namespace morvel::shell
