// The socket headers come before any other that includes <windows.h>, and the IP helper's after them.
#include <winsock2.h>
#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include "platform/windows/win32_network.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

struct Notices {
    void (*changed)(void*);
    void* context;
};

void CALLBACK on_change(PVOID context, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
    auto* notices = static_cast<Notices*>(context);
    notices->changed(notices->context);
}

// One watch per process: the platform's; its record lives as long as the process.
Notices* record = nullptr;

}  // namespace

HANDLE start_network_notices(void (*changed)(void* context), void* context) {
    if (!record) record = new Notices{changed, context};  // NOLINT(cppcoreguidelines-owning-memory): kept for good
    else *record = Notices{changed, context};
    HANDLE handle = nullptr;
    if (NotifyIpInterfaceChange(AF_UNSPEC, on_change, record, FALSE, &handle) != NO_ERROR) return nullptr;
    return handle;
}

void stop_network_notices(HANDLE notices) { CancelMibChangeNotify2(notices); }

}  // namespace kelvaro::platform::windows_backend
