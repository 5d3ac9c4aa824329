#pragma once
// The system's notices of changed network interfaces (an address or a link come or gone).
#include <windows.h>

namespace kelvaro::platform::windows_backend {

// `changed(context)` runs on a thread of the system's at each change; the handle ends the notices
// (stop_network_notices, which waits for a call in progress). Null when the system refused.
HANDLE start_network_notices(void (*changed)(void* context), void* context);
void stop_network_notices(HANDLE notices);

}  // namespace kelvaro::platform::windows_backend
