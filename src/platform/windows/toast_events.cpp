/*
 * Implements by hand the COM delegates through which a toast reports a click or its dismissal. One
 * struct serves both events: its kind selects the interface it answers to and is also what it
 * reports. make_toast_handler hands out an object holding one reference, the system takes and
 * drops further ones through the slot table, and the last release deletes the object. When the
 * event fires, the system calls invoke, which passes the stored key and kind to the shared sink,
 * on whatever thread the call came in.
 */
#include "platform/windows/toast_events.hpp"

#include <windows.h>

#include <atomic>
#include <new>

#include "platform/windows/winrt_toast_abi.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

using namespace winrt_abi;

// The system sees this object as a bare COM pointer and reads the slot table's address from its
// first bytes, so vtbl must stay the first member and the struct must have no virtual functions.
// make_toast_handler initialises the members by position, so their order matters there too.
struct ToastHandler {
    const ToastHandlerSlots* vtbl;
    // Starts at one, the reference that the caller of make_toast_handler receives. It is atomic
    // because references may be taken and dropped on different threads.
    std::atomic<ULONG> references{1};
    NotificationEventKind kind;
    std::uint64_t key;
    // Shared ownership keeps the sink alive for as long as the delegate, even after the service
    // that made it has gone.
    std::shared_ptr<ToastEventSink> sink;

    static ToastHandler* self(void* object) { return static_cast<ToastHandler*>(object); }

    // Recognises the delegate's own interface, IUnknown and the agile marker, all answered with
    // the same pointer because one slot table serves them.
    static HRESULT STDMETHODCALLTYPE query(void* object, const GUID& iid, void** out) {
        if (!out) return E_POINTER;
        // Any kind other than Clicked is taken as the dismissed delegate.
        const GUID& own = self(object)->kind == NotificationEventKind::Clicked ? iid_toast_activated_handler
                                                                               : iid_toast_dismissed_handler;
        // Answering to IAgileObject tells the system that the object may be called from any thread
        // directly, without a marshalling proxy.
        if (IsEqualGUID(iid, own) || IsEqualGUID(iid, iid_unknown) || IsEqualGUID(iid, iid_agile_object)) {
            // A successful query gives the caller a reference of its own, which it must release.
            add_ref(object);
            *out = object;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    static ULONG STDMETHODCALLTYPE add_ref(void* object) { return ++self(object)->references; }
    static ULONG STDMETHODCALLTYPE release(void* object) {
        // The decision uses the value this decrement produced. Reading the counter again could let
        // two threads both see zero, or touch an object that is already deleted.
        const ULONG left = --self(object)->references;
        if (left == 0) delete self(object);
        return left;
    }
    // Whatever the reason a toast was dismissed for (the person, the program, its time), it is gone
    // from the screen.
    static HRESULT STDMETHODCALLTYPE invoke(void* object, void*, void*) {
        try {
            // The two arguments of the event are not read: the key and kind stored at creation say
            // all that is reported. tell copies the handler under its lock and calls it outside,
            // so the handler may call back into the sink.
            self(object)->sink->tell(NotificationEvent{self(object)->key, self(object)->kind});
        } catch (...) {
            return E_FAIL;  // no exception crosses into the system's code
        }
        return S_OK;
    }
};

// One constant table serves every delegate of both kinds. It lives as long as the program's image,
// and the order is fixed by COM: the three IUnknown functions, then Invoke.
constexpr ToastHandlerSlots handler_slots{{ToastHandler::query, ToastHandler::add_ref, ToastHandler::release},
                                          ToastHandler::invoke};

}  // namespace

// The sink must not be null, because invoke uses it without a check. The result is untyped because
// callers handle it as a COM pointer and give it back through the release slot.
void* make_toast_handler(NotificationEventKind kind, std::uint64_t key, std::shared_ptr<ToastEventSink> sink) {
    // The non-throwing form of new turns a failed allocation into the null result; the {1} is the
    // caller's reference.
    auto* handler = new (std::nothrow) ToastHandler{&handler_slots, {1}, kind, key, std::move(sink)};
    return handler;
}

}  // namespace kelvaro::platform::windows_backend
