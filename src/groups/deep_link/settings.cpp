/*
 * Turns the group's JSON settings into one flat list of schemes. read_settings settles the outer
 * shape and hands each protocol entry to read_entry, which appends to the list they share. The
 * first entry of a wrong shape ends the reading with an error, and the schemes gathered before it
 * go with the local Settings.
 */
#include "groups/deep_link/settings.hpp"

namespace kelvaro::groups::deep_link {
namespace {

constexpr const char* no_variant = "data did not match any variant of untagged enum DesktopProtocol";

// One protocol entry: an object whose optional `schemes` is a list of texts.
bool read_entry(const nlohmann::json& entry, std::vector<std::string>& schemes) {
    if (!entry.is_object()) return false;
    auto it = entry.find("schemes");
    // `{}` is a valid entry that adds nothing; other members of the object are not looked at.
    if (it == entry.end() || it->is_null()) return true;
    if (!it->is_array()) return false;
    for (const auto& s : *it) {
        if (!s.is_string()) return false;
    }
    // Appending waits until the loop above has passed the whole list, so a refused entry adds none
    // of its schemes.
    for (const auto& s : *it) schemes.push_back(s.get<std::string>());
    return true;
}

}  // namespace

std::expected<Settings, std::string> read_settings(const nlohmann::json& value) {
    Settings settings;
    if (value.is_null()) return settings;
    if (!value.is_object())
        return std::unexpected("invalid type: " + std::string(value.type_name()) + ", expected struct Config");
    auto desktop = value.find("desktop");
    if (desktop == value.end() || desktop->is_null()) return settings;
    if (desktop->is_array()) {
        for (const auto& entry : *desktop)
            if (!read_entry(entry, settings.schemes)) return std::unexpected(no_variant);
    } else if (!read_entry(*desktop, settings.schemes)) {
        return std::unexpected(no_variant);
    }
    return settings;
}

}  // namespace kelvaro::groups::deep_link
