#pragma once
// Monitors and the pointer as GDK reports them, in physical pixels.
#include "platform/screens.hpp"

namespace kelvaro::platform::linux_backend {

class GdkScreens final : public Screens {
public:
    std::vector<Monitor> monitors() override;
    std::expected<Point, std::string> cursor_position() override;
};

// Main thread: whether GDK's display is an X11 one.
bool x11_display();

}  // namespace kelvaro::platform::linux_backend
