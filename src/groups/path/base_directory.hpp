#pragma once
// The folders a page names by number (BaseDirectory), and where each is on this desktop. Any thread
// the platform's known_folder allows.
#include <cstdint>
#include <expected>
#include <string>

#include "platform/known_folders.hpp"

namespace kelvaro::platform {
class Platform;
}

namespace kelvaro::groups::path {

enum class BaseDirectory : std::uint8_t {
    Audio = 1,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
};

// "Audio", "AppLog", ...; the number itself for one out of range.
std::string base_directory_name(std::uint64_t number);

// The folder `number` names: the platform's folder, with the application identifier below it for
// the App* ones (and "logs" below that for AppLog). Fails for a number that names no folder and for
// a folder this desktop does not have.
std::expected<std::string, std::string> resolve_base_directory(platform::Platform& platform, std::uint64_t number,
                                                               const std::string& identifier);

}  // namespace kelvaro::groups::path
