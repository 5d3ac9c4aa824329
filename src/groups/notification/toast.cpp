/*
 * Builds what the desktop is asked to show. When a page asks, its options become a platform
 * record, with gaps filled from the program's data and the sound name sorted into a kind; later,
 * when the queue's thread shows that record, it is written out as toast XML.
 */
#include "groups/notification/toast.hpp"

#include <array>

namespace kelvaro::groups::notification {

platform::NotificationSound sound_for(const std::optional<std::string>& name) {
    using Kind = platform::NotificationSound::Kind;
    if (!name) return {};
    if (*name == "Default") return {Kind::Default, {}};
    for (const char* event : {"IM", "Mail", "Reminder", "SMS"})
        if (*name == event) return {Kind::Event, *name};
    for (std::string_view family : {"Alarm", "Call"}) {
        if (!name->starts_with(family)) continue;
        // What follows the family name must match the list exactly: "Alarm" leaves "" and
        // "Alarm10" leaves "10", both looping, while "Alarm1" and "Alarm02" match nothing and end
        // as an unnamed sound does.
        const std::string_view number = std::string_view(*name).substr(family.size());
        static constexpr std::array<std::string_view, 10> numbers{"", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        for (auto n : numbers)
            if (number == n) return {Kind::Looping, *name};
    }
    return {};
}

std::optional<std::string> identity_for(std::string_view executable_path, char separator, std::string_view identifier) {
    const auto cut = executable_path.rfind(separator);
    const std::string_view folder = cut == std::string_view::npos ? std::string_view() : executable_path.substr(0, cut);
    for (std::string_view build : {"debug", "release"}) {
        // The tail begins with a separator so that only a folder named exactly "target" counts:
        // "/p/target/debug/app" gets no identity, "/p/mytarget/debug/app" gets the identifier.
        std::string tail;
        tail += separator;
        tail += "target";
        tail += separator;
        tail += build;
        if (folder.ends_with(tail)) return std::nullopt;
    }
    return std::string(identifier);
}

// Leaves `key` unset; the caller fills it in before queueing.
std::expected<platform::NotificationRecord, std::string> make_record(
    const NotificationData& data, const Program& program,
    const std::expected<std::string, std::string>& executable_path) {
    if (!executable_path) return std::unexpected(executable_path.error());
    platform::NotificationRecord record;
    record.application_name = program.product_name;
    record.identity = identity_for(*executable_path, program.separator, program.identifier);
    // The product name stands in only for a missing title; an empty one stays empty.
    record.title = data.title.value_or(program.product_name);
    record.body = data.body.value_or("");
    if (data.icon) {
        record.icon = *data.icon;
    } else {
        const auto cut = executable_path->rfind(program.separator);
        record.icon = cut == std::string::npos ? *executable_path : executable_path->substr(cut + 1);
    }
    record.sound_name = data.sound;
    record.sound = sound_for(data.sound);
    return record;
}

// Works byte by byte on UTF-8, since the five characters are ASCII and never occur inside a longer
// character. For example, a<b becomes a&lt;b.
std::string escape_xml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string toast_text(const platform::NotificationRecord& record, unsigned os_major_version) {
    using Kind = platform::NotificationSound::Kind;
    std::string t = "<toast ";
    t += record.long_duration ? "duration=\"long\"" : "duration=\"short\"";
    t += " >";
    t += "<visual><binding template=\"";
    // Version 10 gets ToastGeneric, version 6 the older ToastText04.
    t += os_major_version > 6 ? "ToastGeneric" : "ToastText04";
    t += "\">";
    t += "<text id=\"1\">" + escape_xml(record.title) + "</text>";
    t += "<text id=\"2\">" + escape_xml(record.subtitle) + "</text>";
    t += "<text id=\"3\">" + escape_xml(record.body) + "</text>";
    t += "</binding></visual>";
    switch (record.sound.kind) {
        case Kind::Silent: t += "<audio silent=\"true\" />"; break;
        case Kind::Default: break;
        // The name goes in unescaped, here and for looping sounds; `sound_for` only passes on
        // names that match its fixed lists.
        case Kind::Event: t += "<audio src=\"ms-winsoundevent:Notification." + record.sound.name + "\" />"; break;
        case Kind::Looping:
            t += "<audio src=\"ms-winsoundevent:Notification.Looping." + record.sound.name + "\" />";
            break;
    }
    t += "</toast>";
    return t;
}

}  // namespace kelvaro::groups::notification
