#pragma once
// The deep-link group's settings: {"desktop": <protocol entry> | [<protocol entry>, ...]},
// a protocol entry being {"schemes": [...], "domains": [...], "name": ..., "role": ...}.
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::groups::deep_link {

struct Settings {
    std::vector<std::string> schemes;  // of every desktop protocol entry, in order
};

// Null settings (no entry in the manifest) give no schemes.
std::expected<Settings, std::string> read_settings(const nlohmann::json& value);

}  // namespace kelvaro::groups::deep_link
