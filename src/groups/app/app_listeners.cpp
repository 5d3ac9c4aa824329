/*
 * Keeps page channels in lists keyed by web view and event, next to a total per web view that the
 * budget check reads. One mutex covers both maps, and each change to a list must be matched in the
 * total. Channels taken out are moved to a local declared before the lock guard, so they are
 * destroyed after the mutex is released.
 */
#include "groups/app/app_listeners.hpp"

#include <algorithm>

#include "bridge/events.hpp"

namespace kelvaro::groups::app {

std::expected<void, std::string> AppListeners::add(const std::string& webview, const std::string& event,
                                                   std::shared_ptr<bridge::PageChannel> channel) {
    std::shared_ptr<bridge::PageChannel> replaced;  // released outside the lock
    std::lock_guard lock(mutex_);
    auto it = channels_.find({webview, event});
    if (it != channels_.end()) {
        auto same = std::ranges::find_if(it->second, [&](const auto& c) { return c->id() == channel->id(); });
        if (same != it->second.end()) {
            // Replacing leaves the total alone and skips the budget check, so a page at its limit
            // can still register the same channel again.
            replaced = std::exchange(*same, std::move(channel));
            return {};
        }
    }
    // `find` instead of `[]` keeps a refused first registration from leaving a zero entry.
    auto held = counts_.find(webview);
    if (auto over = bridge::listener_over_budget(held == counts_.end() ? 0 : held->second, event.size()))
        return std::unexpected(std::move(*over));
    channels_[{webview, event}].push_back(std::move(channel));
    ++counts_[webview];
    return {};
}

void AppListeners::remove(const std::string& webview, const std::string& event, std::uint32_t channel_id) {
    std::vector<std::shared_ptr<bridge::PageChannel>> removed;
    std::lock_guard lock(mutex_);
    auto it = channels_.find({webview, event});
    if (it == channels_.end()) return;
    auto& list = it->second;
    for (auto c = list.begin(); c != list.end();) {
        if ((*c)->id() == channel_id) {
            removed.push_back(std::move(*c));
            c = list.erase(c);
            // A total that reaches zero is erased, so `counts_` lists only web views that hold
            // channels.
            if (auto count = counts_.find(webview); count != counts_.end() && --count->second == 0)
                counts_.erase(count);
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
    // Every list of this web view is gone, so its total goes whole instead of being counted down.
    counts_.erase(webview);
}

std::size_t AppListeners::count(const std::string& webview, const std::string& event) {
    std::lock_guard lock(mutex_);
    auto it = channels_.find({webview, event});
    return it == channels_.end() ? 0 : it->second.size();
}

}  // namespace kelvaro::groups::app
