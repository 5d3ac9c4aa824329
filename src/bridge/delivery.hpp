#pragma once
// Answers and streams written as scripts for the page, and the cache for values too large for that.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::bridge {

// A value on its way to the page: JSON text or raw bytes.
struct Body {
    bool is_bytes = false;
    std::string data;
    static Body json(std::string text) { return {false, std::move(text)}; }
    static Body bytes(std::string data) { return {true, std::move(data)}; }
};

inline constexpr std::size_t json_parse_threshold = 10240;
inline constexpr std::size_t direct_json_limit = 8192;
inline constexpr std::size_t direct_bytes_limit = 1024;
inline constexpr std::size_t script_size_limit = 1073741822;  // 2^30 - 2

// The JSON text as script text: large objects and arrays as JSON.parse('...').
std::string write_value(std::string_view json);
// `new Uint8Array([..]).buffer`
std::string write_bytes(std::string_view bytes);
// The script that runs the page callback `id` with `value_script`.
std::string run_callback_script(std::uint32_t id, std::string_view value_script);
// The script that runs the page callback `id` with the JSON value `json` (written as write_value
// does) or with `bytes` as an array of numbers (from 1,024 bytes on, written in base64 for the page
// to turn into that array). Each takes its value's text and frees it before it
// returns, so a large answer is held at most twice while its script is written.
std::string callback_value_script(std::uint32_t id, std::string json);
std::string callback_byte_array_script(std::uint32_t id, std::string bytes);
// What a reply to the posted message carries in place of callback_value_script's script: the JSON
// text `[id, value]`, which the page parses and hands to the internals object's `deliver`.
std::string callback_value_reply(std::uint32_t id, std::string json);

// Bodies parked for the page to fetch, each for the web view it was made for. Process-wide; safe
// from any thread. All of them together hold at most a budget of bytes; one that is never fetched
// expires (the page fetches each as soon as it hears of it).
inline constexpr std::size_t max_cached_bytes = 268435456;  // 256 MiB
inline constexpr std::chrono::seconds cache_expiry{300};

class ChannelCache {
public:
    using Clock = std::chrono::steady_clock;
    // The program's cache.
    static ChannelCache& instance();
    explicit ChannelCache(std::size_t budget = max_cached_bytes) : budget_(budget) {}
    // Parks `body` (moved from only on success) for `expiry`; fails when it does not fit the budget.
    std::expected<std::uint32_t, std::string> store(std::string owner, Body&& body,
                                                    Clock::duration expiry = cache_expiry);
    // The entry `id`, removed, when web view `owner` made it and it has not expired; otherwise
    // nothing, and another web view's entry stays.
    std::optional<Body> take(std::string_view owner, std::uint32_t id);
    // Drops every entry of web view `owner`.
    void drop(std::string_view owner);
    // Entries and their bytes, expired ones dropped first.
    [[nodiscard]] std::size_t size();
    [[nodiscard]] std::size_t bytes();

private:
    struct Entry {
        std::string owner;
        Body body;
        Clock::time_point expires;
    };
    void drop_expired(Clock::time_point now);                 // with the lock held
    void erase(std::map<std::uint32_t, Entry>::iterator it);  // with the lock held
    const std::size_t budget_;
    std::atomic<std::uint32_t> next_id_{0};
    std::mutex mutex_;
    std::map<std::uint32_t, Entry> entries_;
    std::size_t bytes_ = 0;
    Clock::time_point next_expiry_ = Clock::time_point::max();  // the earliest of the entries'
};

// The script that answers callback `id` of web view `owner` with `body`: directly when small, else
// by caching it and having the page fetch it. Fails when the cache has no room for it.
std::expected<std::string, std::string> callback_channel_script(const std::string& owner, std::uint32_t id, Body body);

// A page function that receives a stream of messages, each with its index. Safe from any thread;
// `evaluate` must be too. Dropping the last reference sends the end message.
class PageChannel {
public:
    using Evaluate = std::function<void(std::string script)>;
    // `owner`: the web view whose page holds the function.
    PageChannel(std::string owner, std::uint32_t id, Evaluate evaluate)
        : owner_(std::move(owner)), id_(id), evaluate_(std::move(evaluate)) {}
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;

    // "__CHANNEL__:<u32>" to its callback identifier.
    static std::expected<std::uint32_t, std::string> parse(std::string_view value);
    [[nodiscard]] std::uint32_t id() const { return id_; }
    void send(Body body);

private:
    std::string owner_;
    std::uint32_t id_;
    Evaluate evaluate_;
    std::atomic<std::uint32_t> next_index_{0};
};

}  // namespace kelvaro::bridge
