/*
 * Hands out random numeric ids for shared objects and maps them back, with one mutex guarding the
 * map. Lookups copy the shared pointer, so an object stays alive for its caller even if another
 * thread removes it meanwhile. Removal moves ownership out of the map first, so a destructor it
 * triggers may call back into the table without deadlock.
 */
#include "shell/resources.hpp"

#include "util/random.hpp"

namespace morvel::shell {

Error invalid_resource_id(ResourceId id) {
  return err("The resource id " + std::to_string(id) + " is invalid.");
}

ResourceTable::ResourceTable() : ResourceTable(util::os_random_u32) {}
ResourceTable::ResourceTable(RandomSource random) : random_(std::move(random)) {}

Result<ResourceId> ResourceTable::add(std::shared_ptr<Resource> resource) {
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    // Drawn before locking, so concurrent adds may call the source at the same time.
    auto id = random_();
    if (!id) return err("could not draw a resource id: " + id.error().text);
    std::lock_guard lock(mutex_);
    // try_emplace leaves `resource` untouched when the id is taken.
    if (objects_.try_emplace(*id, std::move(resource)).second) return *id;
  }
  return err("could not draw a resource id: the random source keeps repeating ids already in use");
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ResourceTable::take(ResourceId id) {
  std::shared_ptr<Resource> taken;
  {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(id);
    if (it == objects_.end()) return nullptr;
    taken = std::move(it->second);
    objects_.erase(it);
  }
  return taken;  // destroyed outside the lock
}

void ResourceTable::clear() {
  // Declared outside the inner block so that it outlives the lock guard.
  std::unordered_map<ResourceId, std::shared_ptr<Resource>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(objects_);
  }
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

}  // namespace morvel::shell
