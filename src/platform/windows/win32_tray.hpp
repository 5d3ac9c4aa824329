#pragma once
// Tray icons as Win32 notification-area icons (win32_tray_icon.hpp).
#include "platform/tray.hpp"

namespace kelvaro::platform::windows_backend {

class Win32Tray final : public Tray {
public:
    std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(const TrayIconOptions& options) override;
};

}  // namespace kelvaro::platform::windows_backend
