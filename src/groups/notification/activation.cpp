/*
 * Remembers which webview owns a notification and turns a click on it into a token that can be
 * used once. A key from add leads click to the owner and files a pending token, which take_click
 * later spends; close ends the ownership. Both tables are guarded by one mutex, while new_token
 * touches neither.
 */
#include "groups/notification/activation.hpp"

#include <algorithm>
#include <array>
#include <random>

namespace kelvaro::groups::notification {

// A key is given out even without an owner; clicking it then yields BringForward and closing it
// yields nothing.
std::uint64_t Activations::add(std::optional<Owner> owner) {
    std::lock_guard lock(mutex_);
    const std::uint64_t key = next_key_++;
    if (owner) {
        owners_.emplace(key, std::move(*owner));
        while (owners_.size() > limits_.capacity) owners_.erase(owners_.begin());
    }
    return key;
}

void Activations::forget_webview(std::string_view webview) {
    std::lock_guard lock(mutex_);
    std::erase_if(owners_, [&](const auto& entry) { return entry.second.webview == webview; });
    std::erase_if(pending_, [&](const auto& entry) { return entry.second.webview == webview; });
}

std::variant<Activations::BringForward, Activations::Tell> Activations::click(std::uint64_t key, Clock::time_point now,
                                                                              std::string token) {
    std::lock_guard lock(mutex_);
    auto it = owners_.find(key);
    if (it == owners_.end()) return BringForward{};
    // Expired clicks go first, so a live one is dropped only when room is still short. With a
    // limit of 8 and 8 live clicks, the oldest goes and the new one makes 8 again.
    std::erase_if(pending_, [&](const auto& entry) { return now - entry.second.at > limits_.click_life; });
    while (!pending_.empty() && pending_.size() >= limits_.pending_clicks) {
        auto oldest = std::min_element(pending_.begin(), pending_.end(),
                                       [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        pending_.erase(oldest);
    }
    // The token is copied here because the next line moves it away.
    pending_.insert_or_assign(token, Pending{it->second.webview, now});
    return Tell{it->second, {{"event", "click"}, {"token", std::move(token)}}};
}

std::optional<Activations::Tell> Activations::close(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    auto it = owners_.find(key);
    if (it == owners_.end()) return std::nullopt;
    // Pending clicks stay, so a token from before the close can still be taken.
    Tell tell{std::move(it->second), {{"event", "close"}}};
    owners_.erase(it);
    return tell;
}

bool Activations::take_click(std::string_view webview, std::string_view token, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(std::string(token));
    // A webview that does not own the token leaves it in place for the one that does.
    if (it == pending_.end() || it->second.webview != webview) return false;
    const bool recent = now >= it->second.at && now - it->second.at <= limits_.click_life;
    // Spent even when too old.
    pending_.erase(it);
    return recent;
}

std::string Activations::new_token() {
    std::random_device source;
    std::array<std::uint32_t, 4> words{};
    // Four words of eight hex digits each, highest first, give 32 characters: 0x1A2B3C4D becomes
    // "1a2b3c4d".
    for (auto& word : words) word = source();
    std::string text;
    static constexpr char digits[] = "0123456789abcdef";
    for (auto word : words)
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(word >> shift) & 0xF];
    return text;
}

}  // namespace kelvaro::groups::notification
