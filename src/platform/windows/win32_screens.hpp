#pragma once
// Monitors and the pointer as Win32 reports them, in physical pixels: the program is per-monitor
// DPI aware (its manifest says so).
#include <windows.h>

#include "platform/screens.hpp"

namespace kelvaro::platform::windows_backend {

class Win32Screens final : public Screens {
public:
    std::vector<Monitor> monitors() override;
    std::expected<Point, std::string> cursor_position() override;
};

}  // namespace kelvaro::platform::windows_backend
