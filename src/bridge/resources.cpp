#include "bridge/resources.hpp"

namespace kelvaro::bridge {
namespace {
constexpr ResourceId max_id = (ResourceId{1} << 53) - 1;
}

std::string ResourceTable::invalid_id(ResourceId id) {
    return "The resource id " + std::to_string(id) + " is invalid.";
}

std::expected<ResourceId, std::string> ResourceTable::add(std::string owner, std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    if (next_id_ > max_id) return std::unexpected("no resource ids are left for this run of the program");
    const ResourceId id = next_id_++;
    entries_.emplace(id, Entry{std::move(owner), std::move(resource)});
    return id;
}

std::expected<std::shared_ptr<Resource>, std::string> ResourceTable::find(std::string_view owner, ResourceId id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return std::unexpected(invalid_id(id));
    return it->second.resource;
}

std::expected<std::shared_ptr<Resource>, std::string> ResourceTable::take(std::string_view owner, ResourceId id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return std::unexpected(invalid_id(id));
    auto resource = std::move(it->second.resource);
    entries_.erase(it);
    return resource;
}

std::vector<std::shared_ptr<Resource>> ResourceTable::take_all(std::string_view owner) {
    std::vector<std::shared_ptr<Resource>> taken;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner == owner) {
            taken.push_back(std::move(it->second.resource));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

std::size_t ResourceTable::size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kelvaro::bridge
