#pragma once
// What the Windows backend reads of the system: the user's folders (the shell's known-folder table
// and the temporary path) and language, the system's random source, the program's own path, the
// version, error texts.
#include <windows.h>

#include "platform/system.hpp"

namespace kelvaro::platform::windows_backend {

class Win32System final : public System {
public:
    std::string_view os_name() const override { return "windows"; }
    std::optional<std::string> local_app_data_folder() override;
    std::string user_ui_language() override;
    std::optional<std::string> known_folder(KnownFolder folder) override;
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;
};

// Any thread: the running program's full path (long paths included), or the Win32 error.
std::expected<std::string, unsigned long> program_path();
// Any thread: the Windows version as the system reports it (not as compatibility shims present it).
struct WindowsVersion {
    unsigned long major = 0, minor = 0, build = 0;
};
WindowsVersion windows_version();
// Any thread: the system's text for a Win32 error code or an HRESULT, without trailing line
// breaks; nothing when the system has none.
std::optional<std::string> system_error_text(unsigned long code);

}  // namespace kelvaro::platform::windows_backend
