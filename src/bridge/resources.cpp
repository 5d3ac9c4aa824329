/*
 * Keeps the objects a page holds through numeric ids, and a budget of image pixels per owner. add
 * counts a resource against its owner, take and take_all undo that, and find leaves it in place.
 * The table and each pixel account have a lock of their own, so charging pixels doesn't hold up
 * lookups.
 */
#include "bridge/resources.hpp"

#include <algorithm>

namespace kelvaro::bridge {
namespace {
// The end of the range in which a JavaScript number holds each integer exactly.
constexpr ResourceId max_id = (ResourceId{1} << 53) - 1;
}

std::expected<void, std::string> PixelAccount::reserve(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    // Subtracting avoids the overflow that `used_ + count` could reach, and relies on `used_`
    // never exceeding the limit. With 10 pixels left, 10 fit and 11 are refused with nothing
    // charged.
    if (count > max_document_pixels - used_)
        return std::unexpected("a page's images may hold at most " + std::to_string(max_document_pixels) +
                               " pixels at once; " + std::to_string(used_) + " are held and this image has " +
                               std::to_string(count));
    used_ += count;
    return {};
}

void PixelAccount::release(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    // Releasing more than is held stops at zero instead of wrapping round to a huge count.
    used_ -= std::min(count, used_);
}

std::uint64_t PixelAccount::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

// Callers with the same owner share one account until take_all drops it from the table; holders
// keep the old one, and the next call makes a fresh one.
std::shared_ptr<PixelAccount> ResourceTable::pixels(const std::string& owner) {
    std::lock_guard lock(mutex_);
    auto& account = pixels_[owner];
    if (!account) account = std::make_shared<PixelAccount>();
    return account;
}

std::string ResourceTable::invalid_id(ResourceId id) {
    return "The resource id " + std::to_string(id) + " is invalid.";
}

std::expected<ResourceId, std::string> ResourceTable::add(std::string owner, std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    if (next_id_ > max_id) return std::unexpected("no resource ids are left for this run of the program");
    auto& count = counts_[owner];
    if (count >= max_document_resources)
        return std::unexpected("a page may hold at most " + std::to_string(max_document_resources) +
                               " resources at once; close some first");
    ++count;
    const ResourceId id = next_id_++;
    entries_.emplace(id, Entry{std::move(owner), std::move(resource)});
    return id;
}

std::expected<std::shared_ptr<Resource>, std::string> ResourceTable::find(std::string_view owner, ResourceId id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    // Another owner's id gets the same error as an unknown one.
    if (it == entries_.end() || it->second.owner != owner) return std::unexpected(invalid_id(id));
    return it->second.resource;
}

std::expected<std::shared_ptr<Resource>, std::string> ResourceTable::take(std::string_view owner, ResourceId id) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return std::unexpected(invalid_id(id));
    auto resource = std::move(it->second.resource);
    // Must come before the erase, which destroys the owner string passed here.
    uncount(it->second.owner);
    entries_.erase(it);
    return resource;
}

std::vector<std::shared_ptr<Resource>> ResourceTable::take_all(std::string_view owner) {
    std::vector<std::shared_ptr<Resource>> taken;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner == owner) {
            // Moved out, so that dropping the last reference, with the destructor it runs, falls
            // to the caller after the lock is released.
            taken.push_back(std::move(it->second.resource));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    if (auto it = counts_.find(owner); it != counts_.end()) counts_.erase(it);
    if (auto it = pixels_.find(owner); it != pixels_.end()) pixels_.erase(it);
    return taken;
}

void ResourceTable::uncount(const std::string& owner) {
    // Needs the lock held by the caller. A count that reaches zero is erased, so the map doesn't
    // keep past owners.
    if (auto it = counts_.find(owner); it != counts_.end() && --it->second == 0) counts_.erase(it);
}

std::size_t ResourceTable::size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace kelvaro::bridge
