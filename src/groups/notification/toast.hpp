#pragma once
// From the page's notification options to what the system is handed: the host's record, the
// sound table, the identity decision and the toast document text. Pure functions, any thread.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "groups/notification/notification_data.hpp"
#include "platform/notifications.hpp"

namespace kelvaro::groups::notification {

// What the record takes from the program itself.
struct Program {
    std::string product_name;  // the title when the page gives none
    std::string identifier;    // the application identity
    char separator = '/';      // of the system's paths
};

// The sound table: "Default", the four notification sounds and the looping alarm and call sounds
// (matched exactly); anything else, and no name, is silent.
platform::NotificationSound sound_for(const std::optional<std::string>& name);

// The identity for a program at `executable_path`: none when it runs from a development build's
// folder (one ending in target/debug or target/release), else `identifier`.
std::optional<std::string> identity_for(std::string_view executable_path, char separator, std::string_view identifier);

// The record for `data`, given where the program runs from (or why that is unknown, which fails).
std::expected<platform::NotificationRecord, std::string> make_record(
    const NotificationData& data, const Program& program,
    const std::expected<std::string, std::string>& executable_path);

// `"`, `&`, `'`, `<` and `>` as XML entities; everything else as it is.
std::string escape_xml(std::string_view text);

// The toast document for `record`; its layout depends on the system's major version.
std::string toast_text(const platform::NotificationRecord& record, unsigned os_major_version);

}  // namespace kelvaro::groups::notification
