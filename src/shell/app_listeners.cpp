/*
 * Keeps the page channels that listen for application events in one map, keyed by web view and
 * event name, with a single mutex around every access. A key stays only while its list holds a
 * channel: adding fills the list it creates, and removal erases the key along with its last
 * channel.
 */
#include "shell/app_listeners.hpp"

#include <algorithm>

namespace kelvaro::shell {

void AppListeners::add(const std::string& webview, const std::string& event,
                       std::shared_ptr<bridge::PageChannel> channel) {
    std::shared_ptr<bridge::PageChannel> replaced;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto& list = channels_[{webview, event}];
    // `channel` must not be null. With ids 3 and 5 stored, adding another 5 swaps the second entry
    // in place and the list stays at two.
    auto same = std::ranges::find_if(list, [&](const auto& c) { return c->id() == channel->id(); });
    if (same != list.end()) replaced = std::exchange(*same, std::move(channel));
    else list.push_back(std::move(channel));
}

void AppListeners::remove(const std::string& webview, const std::string& event, std::uint32_t channel_id) {
    // Declared before the lock and so destroyed after it: a channel whose last reference goes here
    // is destructed with the mutex free.
    std::vector<std::shared_ptr<bridge::PageChannel>> removed;
    std::lock_guard lock(mutex_);
    auto it = channels_.find({webview, event});
    if (it == channels_.end()) return;
    auto& list = it->second;
    for (auto c = list.begin(); c != list.end();) {
        if ((*c)->id() == channel_id) {
            removed.push_back(std::move(*c));
            // `erase` returns the next element, so only the other branch advances.
            c = list.erase(c);
        } else {
            ++c;
        }
    }
    if (list.empty()) channels_.erase(it);
}

void AppListeners::forget_webview(const std::string& webview) {
    std::vector<std::shared_ptr<bridge::PageChannel>> dropped;
    std::lock_guard lock(mutex_);
    for (auto it = channels_.begin(); it != channels_.end();) {
        if (it->first.first == webview) {
            for (auto& c : it->second) dropped.push_back(std::move(c));
            it = channels_.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t AppListeners::count(const std::string& webview, const std::string& event) {
    std::lock_guard lock(mutex_);
    // `find`, because `[]` would insert an empty list for an unknown pair.
    auto it = channels_.find({webview, event});
    return it == channels_.end() ? 0 : it->second.size();
}

}  // namespace kelvaro::shell
