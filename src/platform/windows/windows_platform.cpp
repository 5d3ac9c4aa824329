/*
 * Builds the Platform object for Windows from its native services, with the menus and the web
 * engine sharing one event loop, and supplies the process's arguments.
 */
#include "platform/windows/windows_platform.hpp"

#include "platform/windows/win32_hotkeys.hpp"
#include "platform/windows/win32_scheme_registry.hpp"
#include "platform/windows/winrt_notifications.hpp"
#include "platform/windows_rules/command_line.hpp"

namespace kelvaro::platform {

std::unique_ptr<Platform> create_native_platform() { return std::make_unique<windows_backend::WindowsPlatform>(); }

std::vector<std::string> process_arguments(int, char**) {
    // The narrow argv is in the process's code page; the command line itself is UTF-16.
    const wchar_t* line = GetCommandLineW();
    // The cast changes only the type: wchar_t is a 16-bit UTF-16 unit on Windows, the same size as
    // char16_t.
    return windows_rules::split_command_line(std::u16string_view(reinterpret_cast<const char16_t*>(line)));
}

namespace windows_backend {

WindowsPlatform::WindowsPlatform()
    : scheme_registry_(make_win32_scheme_registry()),
      notifications_(make_winrt_notifications()),
      hotkeys_(make_win32_hotkeys()),
      menus_(event_loop_),
      web_engine_(event_loop_) {}

WindowsPlatform::~WindowsPlatform() = default;

}  // namespace windows_backend
}  // namespace kelvaro::platform
