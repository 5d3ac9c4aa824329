/*
 * Attributes a web view's messages to an origin with two states: while waiting, the next message
 * is used up to set the origin; after that, messages are named from that origin and their URL.
 */
#include "platform/windows_rules/document_announcement.hpp"

#include "platform/document_origin.hpp"

namespace kelvaro::platform::windows_rules {

namespace {

// A serialised origin: "null", or scheme "://" host [":" port], with nothing that could end it.
bool plausible_origin(std::string_view origin) {
    if (origin == "null") return true;
    const auto scheme_end = origin.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0 || scheme_end + 3 == origin.size()) return false;
    for (const char c : origin.substr(scheme_end + 3))
        if (c == '/' || c == '?' || c == '#' || c == '@' || static_cast<unsigned char>(c) <= ' ') return false;
    return true;
}

}  // namespace

void DocumentAnnouncements::document_started() {
    waiting_ = true;
    origin_ = "null";
}

std::optional<std::string> DocumentAnnouncements::source_of(std::string_view message, std::string_view url) {
    const bool announcement = message.starts_with(announcement_prefix);
    if (waiting_) {
        // Cleared whatever the message says, so each document gets a single chance to announce
        // itself.
        waiting_ = false;
        const auto origin = announcement ? message.substr(announcement_prefix.size()) : std::string_view("null");
        origin_ = plausible_origin(origin) ? std::string(origin) : "null";
        return std::nullopt;
    }
    if (announcement) return std::nullopt;
    return std::string(source_address(origin_, url));
}

}  // namespace kelvaro::platform::windows_rules
