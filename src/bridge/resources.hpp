#pragma once
// Host objects a page holds by number (images now; menus, menu items and tray icons too): each
// belongs to the web view that made it, and only that web view can reach or close it.
// Safe from any thread. The table releases its reference to an object on `close`, on
// `drop_webview` and when the table goes; an object whose release must happen on the main thread
// (a native menu, a tray icon) is closed and dropped only there, which is where the bridge does it.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::bridge {

// What the table holds; a kind of resource derives from it.
class Resource {
public:
    virtual ~Resource() = default;
};

// Identifiers go up to 2^53 - 1, the largest a page's number holds exactly.
using ResourceId = std::uint64_t;

// What one document may hold at once: resources in the table, and pixels of the images it made
// (while anything holds them: a menu entry keeps its icon's pixels after the image is closed).
inline constexpr std::size_t max_document_resources = 10000;
inline constexpr std::uint64_t max_document_pixels = 16777216;  // 64 MiB of RGBA

// The pixels of one document's images. Any thread.
class PixelAccount {
public:
    // Counts `count` more pixels, or says why they do not fit.
    std::expected<void, std::string> reserve(std::uint64_t count);
    void release(std::uint64_t count);
    [[nodiscard]] std::uint64_t used() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t used_ = 0;
};

class ResourceTable {
public:
    // Files `resource` for web view `owner` under a new id: 1 first, never one used before in this
    // table's life. Fails when the owner holds max_document_resources already.
    std::expected<ResourceId, std::string> add(std::string owner, std::shared_ptr<Resource> resource);
    // The account of the pixels that web view `owner`'s document makes; its next document gets a
    // new one (take_all).
    std::shared_ptr<PixelAccount> pixels(const std::string& owner);
    // The resource `id` of web view `owner`, as a `T`; an id that names nothing, another web view's
    // resource or one of another kind gives the invalid-id text.
    template <typename T>
    std::expected<std::shared_ptr<T>, std::string> get(std::string_view owner, ResourceId id);
    // Removes and returns the resource so the caller decides where it is released.
    std::expected<std::shared_ptr<Resource>, std::string> take(std::string_view owner, ResourceId id);
    // Removes every resource of web view `owner`, and its pixel account; the caller releases them.
    std::vector<std::shared_ptr<Resource>> take_all(std::string_view owner);
    [[nodiscard]] std::size_t size();

    // "The resource id <id> is invalid."
    static std::string invalid_id(ResourceId id);

private:
    std::expected<std::shared_ptr<Resource>, std::string> find(std::string_view owner, ResourceId id);
    void uncount(const std::string& owner);  // with the lock held

    struct Entry {
        std::string owner;
        std::shared_ptr<Resource> resource;
    };
    std::mutex mutex_;
    ResourceId next_id_ = 1;
    std::map<ResourceId, Entry> entries_;
    std::map<std::string, std::size_t, std::less<>> counts_;  // entries per owner
    std::map<std::string, std::shared_ptr<PixelAccount>, std::less<>> pixels_;
};

template <typename T>
std::expected<std::shared_ptr<T>, std::string> ResourceTable::get(std::string_view owner, ResourceId id) {
    auto found = find(owner, id);
    if (!found) return std::unexpected(found.error());
    auto typed = std::dynamic_pointer_cast<T>(*found);
    if (!typed) return std::unexpected(invalid_id(id));
    return typed;
}

}  // namespace kelvaro::bridge
