#pragma once
// The Windows backend's toast notifications.
#include <memory>

#include "platform/notifications.hpp"

namespace kelvaro::platform::windows_backend {

// Toasts through the Windows Runtime's toast notification manager. Any thread: each `show`
// activates the classes on its caller's thread, joining the process's multithreaded apartment
// when that thread has none.
std::unique_ptr<Notifications> make_winrt_notifications();

}  // namespace kelvaro::platform::windows_backend
