#pragma once
// The parts of the platform layer the Windows backend does not have yet: each answers a clear
// failure as a value and never crashes. Safe from any thread, as their interfaces require.
#include <memory>

#include "platform/platform.hpp"

namespace kelvaro::platform::windows_backend {

inline constexpr std::string_view not_available = "not available on this platform yet";

// The registry's class keys fail with error_not_supported; executable_path and error_message work.
std::unique_ptr<SchemeRegistry> make_unavailable_scheme_registry();
// executable_path and os_major_version work; show fails.
std::unique_ptr<Notifications> make_unavailable_notifications();
// Registering fails; no key is ever down.
std::unique_ptr<HotKeys> make_unavailable_hotkeys();

}  // namespace kelvaro::platform::windows_backend
