#pragma once
// The parts of the platform layer the Windows backend does not have yet: each answers a clear
// failure as a value and never crashes. Safe from any thread, as their interfaces require.
#include <memory>

#include "platform/platform.hpp"

namespace kelvaro::platform::windows_backend {

inline constexpr std::string_view not_available = "not available on this platform yet";

}  // namespace kelvaro::platform::windows_backend
