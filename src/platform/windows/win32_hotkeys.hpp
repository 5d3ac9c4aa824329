#pragma once
// The Windows backend's system hot keys.
#include <memory>

#include "platform/hotkeys.hpp"

namespace kelvaro::platform::windows_backend {

// Hot keys on a hidden window of the thread that first registers one (the main thread). Every
// member but `is_key_down` belongs to that thread; destroy it there too.
std::unique_ptr<HotKeys> make_win32_hotkeys();

}  // namespace kelvaro::platform::windows_backend
