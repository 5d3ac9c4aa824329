#pragma once
// Hot keys on X11: passive key grabs on the root window of GDK's display.
#include <memory>

#include "platform/hotkeys.hpp"

namespace kelvaro::platform::linux_backend {

// Main thread, once GTK is initialised. On a display that is not X11 every registration fails.
std::unique_ptr<HotKeys> make_x11_hotkeys();

}  // namespace kelvaro::platform::linux_backend
