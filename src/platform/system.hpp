#pragma once
// What the program reads of the system it runs on: its name, the user's folders and language, and
// its random source. Main thread only, except where a member says otherwise.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/known_folders.hpp"

namespace kelvaro::platform {

class System {
public:
    virtual ~System() = default;
    // Any thread: the OS name pages are told ("linux", "windows").
    virtual std::string_view os_name() const = 0;
    // The user's local application data folder, if the OS has one.
    virtual std::optional<std::string> local_app_data_folder() = 0;
    // The user's interface language as the OS names it ("vi-VN", "vi_VN.UTF-8", ...); empty if unknown.
    virtual std::string user_ui_language() = 0;
    // The folder as the OS names it for this user, or nothing when it names none (a user folder
    // left unset, no session folder). Does not create it.
    virtual std::optional<std::string> known_folder(KnownFolder folder) = 0;
    // Any thread: fills `out` from the OS's cryptographic random source.
    virtual std::expected<void, std::string> fill_random(std::span<std::byte> out) = 0;
};

}  // namespace kelvaro::platform
