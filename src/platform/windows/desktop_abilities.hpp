#pragma once
// The Windows backend's system hot keys, URL-scheme registry and toast notifications.
#include <memory>
#include <optional>
#include <string>

#include "platform/hotkeys.hpp"
#include "platform/notifications.hpp"
#include "platform/scheme_registry.hpp"

namespace kelvaro::platform::windows_backend {

// Hot keys on a hidden window of the thread that first registers one (the main thread). Every
// member but `is_key_down` belongs to that thread; destroy it there too.
std::unique_ptr<HotKeys> make_win32_hotkeys();
// The registry itself: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT. Any thread.
std::unique_ptr<SchemeRegistry> make_win32_scheme_registry();
// Toasts through the Windows Runtime's toast notification manager. Any thread: each `show`
// activates the classes on its caller's thread, joining the process's multithreaded apartment
// when that thread has none.
std::unique_ptr<Notifications> make_winrt_notifications();

// Any thread: the system's text for a Win32 error code or an HRESULT, without trailing line
// breaks; nothing when the system has none.
std::optional<std::string> system_error_text(unsigned long code);

}  // namespace kelvaro::platform::windows_backend
