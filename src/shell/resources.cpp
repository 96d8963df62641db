#include "shell/resources.hpp"

#include "util/random.hpp"

namespace morvel::shell {

Error invalid_resource_id(ResourceId id) {
  return err("The resource id " + std::to_string(id) + " is invalid.");
}

Error too_many_resources() {
  return err("too many resources: a web view may hold at most " + std::to_string(limits::kMaxResources) +
             " resources holding " + std::to_string(limits::kMaxResourceBytes) + " bytes");
}

ResourceTable::ResourceTable() : ResourceTable(util::os_random_u32) {}
ResourceTable::ResourceTable(RandomSource random, ResourceCeiling ceiling)
    : random_(std::move(random)), ceiling_(ceiling) {}

Result<ResourceId> ResourceTable::add(std::shared_ptr<Resource> resource) {
  const std::size_t bytes = resource->bytes();
  auto has_room = [&] { return objects_.size() < ceiling_.objects && bytes <= ceiling_.bytes - bytes_; };
  {
    std::lock_guard lock(mutex_);
    if (!has_room()) return too_many_resources();
  }
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    auto id = random_();
    if (!id) return err("could not draw a resource id: " + id.error().text);
    std::lock_guard lock(mutex_);
    // Asked again: another thread may have taken the room since.
    if (!has_room()) return too_many_resources();
    // try_emplace leaves `resource` untouched when the id is taken.
    if (objects_.try_emplace(*id, std::move(resource)).second) {
      bytes_ += bytes;
      return *id;
    }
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
    bytes_ -= taken->bytes();
  }
  return taken;  // destroyed outside the lock
}

void ResourceTable::clear() {
  std::unordered_map<ResourceId, std::shared_ptr<Resource>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(objects_);
    bytes_ = 0;
  }
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

std::size_t ResourceTable::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace morvel::shell
