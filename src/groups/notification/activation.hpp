#pragma once
// What the person does with the page's notifications on screen, and whom it reaches: each
// notification the host shows gets a key; one made by a page's Notification object that listens
// also keeps its owner (the web view and the page callback of that document). A click on it:
//  - with no owner left (none was given, the document ended, or it was pushed out): the main
//    window comes forward at once;
//  - with an owner: the owner hears "click" with a one-time token, and the window comes forward
//    when the owner hands the token back unprevented (`take_click`) while the click is recent. A
//    token is good once, only for the web view it went to, and only for `click_life`: no page can
//    bring the window forward without a person's click.
// A closing reaches the owner as "close" and forgets the notification.
//
// Every member is safe from any thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace kelvaro::groups::notification {

class Activations {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::size_t capacity = 128;           // owned notifications kept; the oldest goes first
        std::chrono::seconds click_life{10};  // how long a click's token is good
        std::size_t pending_clicks = 16;      // tokens out at a time; the oldest goes first
    };
    struct Owner {
        std::string webview;
        std::uint32_t callback = 0;
    };
    // A message for the owner's callback.
    struct Tell {
        Owner owner;
        nlohmann::json message;
    };
    struct BringForward {};

    explicit Activations(Limits limits) : limits_(limits) {}

    // A new key, for a notification with `owner` or none.
    std::uint64_t add(std::optional<Owner> owner);
    // The documents of `webview` are gone: their notifications have no owner any more.
    void forget_webview(std::string_view webview);

    // A click on notification `key`, with the token for its owner drawn from `random`.
    std::variant<BringForward, Tell> click(std::uint64_t key, Clock::time_point now, std::string token);
    // Notification `key` left the screen: what its owner hears, if it has one.
    std::optional<Tell> close(std::uint64_t key);
    // The owner in `webview` hands back `token`: whether it was a click of that web view's, recent
    // and not handed back before.
    bool take_click(std::string_view webview, std::string_view token, Clock::time_point now);

    // A new token: 128 random bits, as hexadecimal.
    static std::string new_token();

private:
    struct Pending {
        std::string webview;
        Clock::time_point at;
    };
    const Limits limits_;
    std::mutex mutex_;
    std::uint64_t next_key_ = 1;
    std::map<std::uint64_t, Owner> owners_;   // by key; keys grow, so the oldest first
    std::map<std::string, Pending> pending_;  // by token
};

}  // namespace kelvaro::groups::notification
