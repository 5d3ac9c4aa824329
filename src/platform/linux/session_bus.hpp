#pragma once
// A connection of the backend's own to the session bus, for the desktop's services. Main thread.
#include <gio/gio.h>

#include <expected>
#include <string>
#include <string_view>

#include "platform/linux/glib_handles.hpp"

namespace kelvaro::platform::linux_backend {

// A new private connection, which leaves the program running when the bus goes away; or why there
// is none.
std::expected<ObjectRef<GDBusConnection>, std::string> open_session_bus();

// Whether `name` has an owner on `bus` now, asked within `limit_ms`; false when the bus does not answer.
bool has_owner(GDBusConnection* bus, const char* name, int limit_ms);

// `text` as D-Bus strings must be: UTF-8, bytes that are not read as U+FFFD.
std::string utf8_text(std::string_view text);

}  // namespace kelvaro::platform::linux_backend
