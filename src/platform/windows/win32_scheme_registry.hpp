#pragma once
// The Windows backend's URL-scheme registry: the registry itself.
#include <memory>

#include "platform/scheme_registry.hpp"

namespace kelvaro::platform::windows_backend {

// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT. Any thread.
std::unique_ptr<SchemeRegistry> make_win32_scheme_registry();

}  // namespace kelvaro::platform::windows_backend
