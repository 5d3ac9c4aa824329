#pragma once
// Windows virtual keys as X key symbols: what the X11 grabs and the desktop portal's triggers name.
// Any thread.
#include <cstdint>

namespace kelvaro::platform::linux_backend {

// The X key symbol (a KeySym) for a Windows virtual key; 0 for keys without one.
unsigned long keysym_of(std::uint32_t vk);

}  // namespace kelvaro::platform::linux_backend
