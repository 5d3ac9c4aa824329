/*
 * Shows toasts by calling the Windows Runtime through hand-declared vtables. `show` loads the
 * toast's XML into a document, makes a toast from it, attaches event handlers when the record has
 * a key, and hands it to a notifier for the record's identity; the first failing step ends the
 * call with a message naming it. Clicks and dismissals reach the program through one
 * `ToastEventSink`, given to each handler. One mutex guards the stop flag and the list of kept
 * toasts, and `stop` is final: handlers set after it are ignored.
 */
#include <windows.h>
#include <objbase.h>
#include <roapi.h>
#include <winstring.h>

#include <deque>
#include <mutex>

#include "platform/windows/text.hpp"
#include "platform/windows/toast_events.hpp"
#include "platform/windows/win32_system.hpp"
#include "platform/windows/winrt_notifications.hpp"
#include "platform/windows/winrt_toast_abi.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

using namespace winrt_abi;

// The identity under which a development build's toasts appear: the system's own shell, which
// every desktop has registered.
constexpr wchar_t system_identity[] =
    L"{1AC14E77-02E7-4E5D-B744-2EB1AE5198B7}\\WindowsPowerShell\\v1.0\\powershell.exe";

// An owned interface pointer.
template <typename Slots>
class Ref {
public:
    Ref() = default;
    ~Ref() {
        // The pointer stays null until a call fills it, so a step that failed leaves nothing to
        // release.
        if (object_) unknown().Release(object_);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Object<Slots>* get() const { return object_; }
    // Hands out the address without releasing what is held, so fill each Ref only once: a second
    // fill would leak the first object.
    Object<Slots>** put() { return &object_; }
    void** put_void() { return reinterpret_cast<void**>(&object_); }
    // Reads through the pointer, as `unknown` does, so use either only after the call that filled
    // the Ref has succeeded.
    const Slots& operator*() const { return *object_->vtbl; }
    // Every table starts with IUnknown's three slots.
    const UnknownSlots& unknown() const { return *reinterpret_cast<const UnknownSlots*>(object_->vtbl); }

private:
    Object<Slots>* object_ = nullptr;
};

// An owned HSTRING. The runtime represents the empty string by a null handle, so null alone does
// not mean failure: `valid` accepts it when the text was empty too.
class HString {
public:
    explicit HString(std::wstring_view text) {
        if (FAILED(WindowsCreateString(text.data(), UINT32(text.size()), &handle_))) handle_ = nullptr;
    }
    ~HString() {
        if (handle_) WindowsDeleteString(handle_);
    }
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    HSTRING get() const { return handle_; }
    bool valid(std::wstring_view text) const { return handle_ || text.empty(); }

private:
    HSTRING handle_ = nullptr;
};

std::string failure(const char* step, HRESULT hr) {
    return std::string(step) + " failed: " + system_message(static_cast<unsigned long>(hr));
}

// Runs an activation; on a thread without an apartment the process's multithreaded apartment is
// kept alive for good (the toast classes live there) and the activation runs once more.
template <typename Activate>
HRESULT activate(Activate&& attempt) {
    HRESULT hr = attempt();
    // Success and every other failure go straight back; only the missing apartment is worth a
    // second attempt.
    if (hr != CO_E_NOTINITIALIZED) return hr;
    // The cookie is what CoDecrementMTAUsage would need to end the apartment. It is dropped here
    // because the apartment is to last as long as the process.
    CO_MTA_USAGE_COOKIE cookie{};
    if (FAILED(CoIncrementMTAUsage(&cookie))) return hr;
    return attempt();
}

// The class names passed in are not empty, so a null handle here does mean that the string could
// not be made. `name` outlives both possible attempts of `activate`.
HRESULT get_factory(const wchar_t* class_name, const GUID& iid, void** factory) {
    HString name(class_name);
    if (!name.get()) return E_OUTOFMEMORY;
    return activate([&] { return RoGetActivationFactory(name.get(), iid, factory); });
}

// Toasts whose events the program still waits for; the newest ones are kept, the oldest let go.
constexpr std::size_t kept_toasts = 32;

class WinrtNotifications final : public Notifications {
public:
    ~WinrtNotifications() override {
        // The handler is cleared before the toasts are let go, so an event that arrives during the
        // release finds none to call.
        sink_->set({});
        std::lock_guard lock(mutex_);
        for (auto* toast : kept_) toast->vtbl->inspectable.unknown.Release(toast);
    }

    void set_event_handler(NotificationEventHandler handler) override {
        std::lock_guard lock(mutex_);
        // Checked and set under the same lock as in `stop`: a racing call either sets its handler
        // before `stop` clears it, or sees the flag and sets nothing.
        if (!stopped_) sink_->set(std::move(handler));
    }

    // Ends the delivery of events only. Kept toasts stay held until the destructor, and `show`
    // does not look at the flag.
    void stop() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        sink_->set({});
    }

    std::expected<std::string, std::string> executable_path() override {
        auto path = program_path();
        if (!path) return std::unexpected(system_message(path.error()));
        return *path;
    }

    unsigned os_major_version() override { return unsigned(windows_version().major); }

    std::expected<void, std::string> show(const NotificationRecord& record, std::string_view toast) override {
        // The document.
        Ref<InspectableSlots> instance;
        {
            HString name(xml_document_class);
            if (!name.get()) return std::unexpected(failure("creating a string", E_OUTOFMEMORY));
            // RoActivateInstance returns an IInspectable, whose table has the layout of
            // `InspectableSlots`; that is why the cast fits.
            const HRESULT hr = activate(
                [&] { return RoActivateInstance(name.get(), reinterpret_cast<IInspectable**>(instance.put())); });
            if (FAILED(hr)) return std::unexpected(failure("activating the XML document", hr));
        }
        Ref<XmlDocumentIOSlots> loader;
        // The document is used through two interfaces: this one parses the text, and IXmlDocument
        // below is what the toast factory takes. Each query adds a reference that its own Ref
        // releases.
        if (HRESULT hr = instance.unknown().QueryInterface(instance.get(), iid_xml_document_io, loader.put_void());
            FAILED(hr))
            return std::unexpected(failure("reading the XML document", hr));
        const std::wstring text = wide(toast);
        HString xml(text);
        // Empty text passes with a null handle and is left for LoadXml to judge.
        if (!xml.valid(text)) return std::unexpected(failure("creating a string", E_OUTOFMEMORY));
        if (HRESULT hr = (*loader).LoadXml(loader.get(), xml.get()); FAILED(hr))
            return std::unexpected(failure("loading the toast XML", hr));
        Ref<XmlDocumentSlots> document;
        if (HRESULT hr = instance.unknown().QueryInterface(instance.get(), iid_xml_document, document.put_void());
            FAILED(hr))
            return std::unexpected(failure("reading the XML document", hr));

        // The toast made from it.
        Ref<ToastNotificationFactorySlots> factory;
        if (HRESULT hr = get_factory(toast_notification_class, iid_toast_notification_factory, factory.put_void());
            FAILED(hr))
            return std::unexpected(failure("activating the toast notification factory", hr));
        Ref<ToastNotificationSlots> notification;
        if (HRESULT hr = (*factory).CreateToastNotification(factory.get(), document.get(), notification.put());
            FAILED(hr))
            return std::unexpected(failure("creating the toast", hr));

        // Handlers go on before Show, so that a quick click cannot come before them. Key 0 means
        // that nobody waits for events: such a toast is neither listened to nor kept.
        if (record.key) listen(notification.get(), record.key);

        // Shown by a notifier of the program's identity.
        Ref<ToastNotificationManagerStaticsSlots> manager;
        if (HRESULT hr = get_factory(toast_notification_manager_class, iid_toast_notification_manager_statics,
                                     manager.put_void());
            FAILED(hr))
            return std::unexpected(failure("activating the toast notification manager", hr));
        const std::wstring identity = record.identity ? wide(*record.identity) : std::wstring(system_identity);
        HString application_id(identity);
        if (!application_id.valid(identity)) return std::unexpected(failure("creating a string", E_OUTOFMEMORY));
        Ref<ToastNotifierSlots> notifier;
        if (HRESULT hr = (*manager).CreateToastNotifierWithId(manager.get(), application_id.get(), notifier.put());
            FAILED(hr))
            return std::unexpected(failure("creating the toast notifier", hr));
        if (HRESULT hr = (*notifier).Show(notifier.get(), notification.get()); FAILED(hr))
            return std::unexpected(failure("showing the toast", hr));
        // Reached only once the toast is shown; one that failed earlier is released by its Ref
        // alone.
        if (record.key) keep(notification.get());
        return {};
    }

private:
    // The toast's activation and dismissal reach the event handler with `key`. A toast that takes
    // no handler shows all the same.
    void listen(Object<ToastNotificationSlots>* toast, std::uint64_t key) {
        const auto& slots = *toast->vtbl;
        EventToken token{};
        // The toast takes its own reference to the handler in add_Activated, so the one received
        // here is released right after, whether or not that call succeeded. A null handler is
        // skipped.
        if (void* activated = make_toast_handler(NotificationEventKind::Clicked, key, sink_)) {
            (void)slots.add_Activated(toast, activated, &token);
            static_cast<Object<UnknownSlots>*>(activated)->vtbl->Release(activated);
        }
        // Reuses `token`, as neither registration is ever removed by hand: the handlers stay for
        // the toast's lifetime.
        if (void* dismissed = make_toast_handler(NotificationEventKind::Closed, key, sink_)) {
            (void)slots.add_Dismissed(toast, dismissed, &token);
            static_cast<Object<UnknownSlots>*>(dismissed)->vtbl->Release(dismissed);
        }
    }

    // The running program hears a toast's events while it holds the toast.
    void keep(Object<ToastNotificationSlots>* toast) {
        // The list needs its own reference, since the caller's Ref gives up its one when `show`
        // returns.
        toast->vtbl->inspectable.unknown.AddRef(toast);
        // Carried out of the locked block so that Release, which may destroy the toast and run
        // code outside this class, does not run under the mutex.
        Object<ToastNotificationSlots>* dropped = nullptr;
        {
            std::lock_guard lock(mutex_);
            kept_.push_back(toast);
            // Each call adds one toast, so dropping one is enough: the 33rd makes the size 33, and
            // the front one goes to bring it back to 32.
            if (kept_.size() > kept_toasts) {
                dropped = kept_.front();
                kept_.pop_front();
            }
        }
        if (dropped) dropped->vtbl->inspectable.unknown.Release(dropped);
    }

    // Shared, because a toast that the system still holds can keep its handlers after this object
    // is gone.
    std::shared_ptr<ToastEventSink> sink_ = std::make_shared<ToastEventSink>();
    std::mutex mutex_;
    bool stopped_ = false;
    // Oldest first; each entry owns one reference.
    std::deque<Object<ToastNotificationSlots>*> kept_;
};

}  // namespace

std::unique_ptr<Notifications> make_winrt_notifications() { return std::make_unique<WinrtNotifications>(); }

}  // namespace kelvaro::platform::windows_backend
