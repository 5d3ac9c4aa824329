#pragma once
// Hot keys through the desktop portal's GlobalShortcuts interface on the session bus: the way a
// Wayland session (and some X11 ones) lends a program system-wide shortcuts. The desktop may let
// the user confirm or change each combination.
#include <memory>

#include "platform/hotkeys.hpp"

namespace kelvaro::platform::linux_backend {

// Main thread. The portal's hot keys when the session's portal offers GlobalShortcuts (asked once,
// within a time limit), else nothing. Presses and releases arrive from the main loop.
std::unique_ptr<HotKeys> make_portal_hotkeys();

// Main thread. Hot keys for a session that offers none: every registration fails, saying why.
std::unique_ptr<HotKeys> make_absent_hotkeys();

}  // namespace kelvaro::platform::linux_backend
