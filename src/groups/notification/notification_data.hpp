#pragma once
// The options of one page notification, as the page's Notification hands them over, and their
// reader. Any thread.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::groups::notification {

struct Attachment {
    std::string id;
    std::string url;  // absolute
};

// The longest texts a notification carries, in bytes of UTF-8: what the desktop's notification
// servers show and more. A longer text is cut at a character boundary and ends in "…" (within the
// limit). The icon and the sound name are never shown; they are bounded all the same, so that no
// waiting notification holds much memory.
inline constexpr std::size_t title_limit = 1024;
inline constexpr std::size_t body_limit = 65536;
inline constexpr std::size_t icon_limit = 4096;
inline constexpr std::size_t sound_limit = 64;

// `text` itself when it has at most `limit` bytes (limit >= 3); else its longest start that ends at
// a character boundary and leaves room for the "…" that follows it. Only the kept bytes are copied.
std::string cut_text(std::string_view text, std::size_t limit);

// Every member is read and type-checked; only title, body, icon and sound are used here, and these
// four are cut to their limits above.
struct NotificationData {
    std::int32_t id = 0;  // a random number when absent
    std::optional<std::string> channel_id;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<nlohmann::json> schedule;  // {"at" | "interval" | "every": {...}}
    std::optional<std::string> large_body;
    std::optional<std::string> summary;
    std::optional<std::string> action_type_id;
    std::optional<std::string> group;
    bool group_summary = false;
    std::optional<std::string> sound;
    std::vector<std::string> inbox_lines;
    std::optional<std::string> icon;
    std::optional<std::string> large_icon;
    std::optional<std::string> icon_color;
    std::vector<Attachment> attachments;
    nlohmann::json extra = nlohmann::json::object();
    bool ongoing = false;
    bool auto_cancel = false;
    bool silent = false;

    // Reads an object of the members (unknown ones ignored; null is absent for the optional texts
    // and `schedule`) or an array of all 20 values in member order. Fails with the reader's detail,
    // e.g. "invalid type: null, expected a boolean" or
    // "invalid length 3, expected struct NotificationData with 20 elements".
    static std::expected<NotificationData, std::string> from_json(const nlohmann::json& value);
};

}  // namespace kelvaro::groups::notification
