/*
 * Lets C++ code call Windows Runtime objects, and lay out event handlers for them, without the
 * generated headers. Tables nest: IUnknown's three slots, then IInspectable's three, so an
 * interface's own methods begin at slot 6, while a delegate has no IInspectable part and its
 * Invoke is slot 3. `Object<Slots>` ties a pointer to its table. The identifiers at the end select
 * the interfaces when activating or querying, and must name the same interface as the table the
 * result is read through.
 */
#pragma once
// Our own binary declarations of the few Windows Runtime interfaces that show a toast: each one a
// table of function pointers in the order of its vtable, called as `object->vtbl->Method(object, ...)`.
// Only the slots this program calls are named; the slot offsets are pinned below, so a method out of
// place fails the build instead of calling the wrong function.
#include <windows.h>
#include <hstring.h>

#include <cstddef>
#include <cstdint>

namespace kelvaro::platform::windows_backend::winrt_abi {

// Any interface pointer can be read as `Object<UnknownSlots>` to count references, because every
// table here begins with these slots, directly or through `InspectableSlots`.
struct UnknownSlots {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, const GUID& iid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
    ULONG(STDMETHODCALLTYPE* Release)(void* self);
};

// Embedded as the first member of the runtime interfaces' tables, it takes up slots 0 to 5.
struct InspectableSlots {
    UnknownSlots unknown;
    HRESULT(STDMETHODCALLTYPE* GetIids)(void* self, ULONG* count, GUID** iids);
    HRESULT(STDMETHODCALLTYPE* GetRuntimeClassName)(void* self, HSTRING* name);
    HRESULT(STDMETHODCALLTYPE* GetTrustLevel)(void* self, int* level);
};

// An interface pointer: the object starts with its vtable.
template <typename Slots>
struct Object {
    // The only part of the object that is known here; what follows it belongs to the
    // implementation. Handle such objects by pointer, as a copy would hold nothing but the table's
    // address.
    const Slots* vtbl;
};

// Windows.Data.Xml.Dom.IXmlDocument, the default interface of XmlDocument: passed on, never called.
struct XmlDocumentSlots {
    InspectableSlots inspectable;
};
using XmlDocument = Object<XmlDocumentSlots>;

// Windows.Data.Xml.Dom.IXmlDocumentIO
struct XmlDocumentIOSlots {
    InspectableSlots inspectable;
    HRESULT(STDMETHODCALLTYPE* LoadXml)(void* self, HSTRING xml);
};
using XmlDocumentIO = Object<XmlDocumentIOSlots>;

// Windows.Foundation.EventRegistrationToken
struct EventToken {
    // Filled in by an `add_` method and passed by value to the matching `remove_` method, so its
    // 8-byte size is part of the call.
    std::int64_t value;
};

// Windows.UI.Notifications.IToastNotification, the default interface of ToastNotification.
struct ToastNotificationSlots {
    InspectableSlots inspectable;
    // These three are not called and have no signature, but they must stay: they fill slots 6 to 8
    // and so put add_Dismissed at slot 9.
    void* get_Content;
    void* put_ExpirationTime;
    void* get_ExpirationTime;
    // The handler is untyped, so the compiler cannot tell a Dismissed handler from an Activated
    // one; the caller must pass the kind that belongs to the event.
    HRESULT(STDMETHODCALLTYPE* add_Dismissed)(void* self, void* handler, EventToken* token);
    HRESULT(STDMETHODCALLTYPE* remove_Dismissed)(void* self, EventToken token);
    HRESULT(STDMETHODCALLTYPE* add_Activated)(void* self, void* handler, EventToken* token);
    HRESULT(STDMETHODCALLTYPE* remove_Activated)(void* self, EventToken token);
};

// Windows.UI.Notifications.IToastDismissedEventArgs
struct ToastDismissedEventArgsSlots {
    InspectableSlots inspectable;
    // The reason is an enumeration in the runtime, received here as its 32-bit integer.
    HRESULT(STDMETHODCALLTYPE* get_Reason)(void* self, std::int32_t* reason);
};

// A TypedEventHandler<ToastNotification, ...> delegate: IUnknown and Invoke(sender, args).
struct ToastHandlerSlots {
    UnknownSlots unknown;
    // One table serves both events, hence the untyped `args`: a dismissal passes its event
    // arguments object, an activation a plain IInspectable.
    HRESULT(STDMETHODCALLTYPE* Invoke)(void* self, void* sender, void* args);
};
using ToastNotification = Object<ToastNotificationSlots>;

// Windows.UI.Notifications.IToastNotificationFactory
struct ToastNotificationFactorySlots {
    InspectableSlots inspectable;
    // The new toast comes back with a reference that the caller must release.
    HRESULT(STDMETHODCALLTYPE* CreateToastNotification)(void* self, XmlDocument* content, ToastNotification** toast);
};
using ToastNotificationFactory = Object<ToastNotificationFactorySlots>;

// Windows.UI.Notifications.IToastNotifier
struct ToastNotifierSlots {
    InspectableSlots inspectable;
    HRESULT(STDMETHODCALLTYPE* Show)(void* self, ToastNotification* toast);
};
using ToastNotifier = Object<ToastNotifierSlots>;

// Windows.UI.Notifications.IToastNotificationManagerStatics
struct ToastNotificationManagerStaticsSlots {
    InspectableSlots inspectable;
    // Holds slot 6, so that the variant with an application id falls on slot 7.
    HRESULT(STDMETHODCALLTYPE* CreateToastNotifier)(void* self, ToastNotifier** notifier);
    HRESULT(STDMETHODCALLTYPE* CreateToastNotifierWithId)(void* self, HSTRING application_id, ToastNotifier** notifier);
};
using ToastNotificationManagerStatics = Object<ToastNotificationManagerStaticsSlots>;

// The byte offset of a slot, counted in pointers so that the checks hold for 32-bit and 64-bit
// builds: slot 9 is at byte 72 with 8-byte pointers and at 36 with 4-byte ones.
constexpr std::size_t slot(std::size_t index) { return index * sizeof(void*); }
// These checks pin positions only. A wrong parameter list would still compile, so compare
// signatures by hand when adding a method.
static_assert(offsetof(UnknownSlots, Release) == slot(2));
static_assert(offsetof(InspectableSlots, GetTrustLevel) == slot(5));
static_assert(offsetof(XmlDocumentIOSlots, LoadXml) == slot(6));
static_assert(offsetof(ToastNotificationFactorySlots, CreateToastNotification) == slot(6));
static_assert(offsetof(ToastNotifierSlots, Show) == slot(6));
static_assert(offsetof(ToastNotificationSlots, add_Dismissed) == slot(9));
static_assert(offsetof(ToastNotificationSlots, add_Activated) == slot(11));
static_assert(offsetof(ToastNotificationSlots, remove_Activated) == slot(12));
static_assert(offsetof(ToastDismissedEventArgsSlots, get_Reason) == slot(6));
static_assert(offsetof(ToastHandlerSlots, Invoke) == slot(3));
static_assert(offsetof(ToastNotificationManagerStaticsSlots, CreateToastNotifier) == slot(6));
static_assert(offsetof(ToastNotificationManagerStaticsSlots, CreateToastNotifierWithId) == slot(7));

// Interface identifiers.
inline constexpr GUID iid_xml_document{0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
inline constexpr GUID iid_xml_document_io{0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
inline constexpr GUID iid_toast_notification_factory{
    0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
inline constexpr GUID iid_toast_notification_manager_statics{
    0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};

// TypedEventHandler<ToastNotification, IInspectable> (Activated) and
// TypedEventHandler<ToastNotification, ToastDismissedEventArgs> (Dismissed).
inline constexpr GUID iid_toast_activated_handler{
    0xab54de2d, 0x97d9, 0x5528, {0xb6, 0xad, 0x10, 0x5a, 0xfe, 0x15, 0x65, 0x30}};
// The two handler identifiers differ although both handlers use `ToastHandlerSlots`: each
// instantiation of TypedEventHandler has its own.
inline constexpr GUID iid_toast_dismissed_handler{
    0x61c2402f, 0x0ed0, 0x5a18, {0xab, 0x69, 0x59, 0xf4, 0xaa, 0x99, 0xa3, 0x68}};
inline constexpr GUID iid_unknown{0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// IAgileObject has no methods of its own; an object that answers to it declares that it may be
// called from any apartment without marshalling.
inline constexpr GUID iid_agile_object{0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

// Runtime class names.
inline constexpr wchar_t xml_document_class[] = L"Windows.Data.Xml.Dom.XmlDocument";
// This class and the manager are reached through their activation factories, while the XML
// document is activated directly.
inline constexpr wchar_t toast_notification_class[] = L"Windows.UI.Notifications.ToastNotification";
inline constexpr wchar_t toast_notification_manager_class[] = L"Windows.UI.Notifications.ToastNotificationManager";

}  // namespace kelvaro::platform::windows_backend::winrt_abi
