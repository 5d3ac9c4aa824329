/*
 * Checks that the caller is on the main thread, then leaves validation and creation of the icon to
 * `Win32TrayIcon::create`.
 */
#include "platform/windows/win32_tray.hpp"

#include "platform/main_thread.hpp"
#include "platform/windows/win32_tray_icon.hpp"

namespace kelvaro::platform::windows_backend {

std::expected<std::unique_ptr<TrayIcon>, std::string> Win32Tray::create_tray_icon(const TrayIconOptions& options) {
    expect_main_thread();
    return Win32TrayIcon::create(options);
}

}  // namespace kelvaro::platform::windows_backend
