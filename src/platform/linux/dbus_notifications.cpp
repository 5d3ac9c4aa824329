#include "platform/linux/dbus_notifications.hpp"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/glib_system.hpp"
#include "platform/linux_rules/freedesktop_sound.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// How long the server shows a notification.
constexpr int expire_ms = 7000;
constexpr std::string_view ending = "the program is ending";
// Notifications remembered for their events: the newest ones; the oldest are forgotten first.
constexpr std::size_t remembered = 256;
constexpr const char* service_name = "org.freedesktop.Notifications";
constexpr const char* service_path = "/org/freedesktop/Notifications";

// Text for D-Bus strings, which must be UTF-8.
std::string valid_utf8(std::string_view text) {
    std::string out;
    support::url::detail::append_valid_utf8(out, text);
    return out;
}

}  // namespace

std::string escape_body_markup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

struct DbusNotifications::Bus {
    std::mutex mutex;
    std::condition_variable changed;
    ObjectRef<GDBusConnection> connection;
    bool setting_up = false;
    ObjectRef<GCancellable> set_up;  // of the set-up in progress, or of the last one
    std::string failure;             // why the last set-up made no connection
    bool given_up = false;           // it was cancelled by a caller that stopped waiting
    bool stopped = false;
    const ObjectRef<GCancellable> stopping{g_cancellable_new()};  // cancelled by stop(): ends the call in progress
    unsigned generation = 0;  // of the connection: one more for each connection made

    // What the server tells of the notifications it showed, on the connection of `listening`.
    std::mutex events_mutex;
    NotificationEventHandler handler;
    unsigned listening = 0;                 // the connection generation subscribed to; 0: none
    std::optional<bool> has_actions;        // that connection's server: whether it has the actions capability
    std::map<guint32, std::uint64_t> keys;  // the server's numbers of keyed notifications, to their keys

    Bus() = default;
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    Bus(Bus&&) = delete;
    Bus& operator=(Bus&&) = delete;
    ~Bus() = default;

    // The set-up's thread: finds the session bus and connects to it, as long as it takes or until
    // `cancellable` ends it; leaves the connection, or why there is none, for the callers.
    static void set_up_connection(const std::shared_ptr<Bus>& bus, const ObjectRef<GCancellable>& cancellable) {
        OwnedError error;
        ObjectRef<GDBusConnection> made;
        if (const OwnedText address{
                g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable.get(), put(error))}) {
            // A connection of its own: the shared one ends the process when the bus goes away.
            made.reset(g_dbus_connection_new_for_address_sync(
                address.get(),
                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, cancellable.get(), put(error)));
        }
        {
            std::lock_guard lock(bus->mutex);
            if (made && !bus->stopped && !bus->connection) {
                bus->connection = std::move(made);
                ++bus->generation;
            } else if (!made) {
                bus->failure = error_text(error);
                bus->given_up = g_cancellable_is_cancelled(cancellable.get());
            }
            bus->setting_up = false;
        }
        bus->changed.notify_all();
    }

    // A connection reference of the caller's, or why there is none within the time limit.
    std::expected<ObjectRef<GDBusConnection>, std::string> connect(const std::shared_ptr<Bus>& self,
                                                                   unsigned* made_as = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(set_up_limit_ms);
        std::unique_lock lock(mutex);
        for (bool waited = false;; waited = true) {
            if (stopped) return std::unexpected(std::string(ending));
            if (connection && g_dbus_connection_is_closed(connection.get())) connection.reset();
            if (connection) {
                if (made_as) *made_as = generation;
                return share_object(connection.get());
            }
            if (!setting_up) {
                // The set-up waited for failed: its reason, unless another caller gave it up.
                if (waited && !given_up) return std::unexpected(failure);
                if (auto started = start(self); !started) return std::unexpected(started.error());
            }
            // Waits without the lock: other callers wait beside this one, each up to its own limit.
            if (!changed.wait_until(lock, deadline, [this] { return stopped || connection || !setting_up; })) {
                // Given up: the set-up ends as soon as it can, and the next caller starts another.
                g_cancellable_cancel(set_up.get());
                return std::unexpected("the session bus did not answer within " + std::to_string(set_up_limit_ms) +
                                       " ms");
            }
        }
    }

    // With the lock held: a new set-up on a thread of its own.
    std::expected<void, std::string> start(const std::shared_ptr<Bus>& self) {
        set_up.reset(g_cancellable_new());
        // The thread's own reference.
        try {
            std::thread([self, theirs = share_object(set_up.get())] { set_up_connection(self, theirs); }).detach();
        } catch (const std::system_error& e) {
            return std::unexpected(std::string("cannot start the session bus's set-up: ") + e.what());
        }
        setting_up = true;
        return {};
    }

    // The main loop: a signal of the server's, through a subscription of `listening`.
    static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                          GVariant* parameters, gpointer data) {
        auto bus = static_cast<std::weak_ptr<Bus>*>(data)->lock();
        if (!bus) return;
        guint32 id = 0;
        NotificationEventKind kind{};
        if (g_str_equal(name, "ActionInvoked") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
            const gchar* action = nullptr;
            g_variant_get(parameters, "(u&s)", &id, &action);
            if (!g_str_equal(action, "default")) return;
            kind = NotificationEventKind::Clicked;
        } else if (g_str_equal(name, "NotificationClosed") &&
                   g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
            guint32 reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            kind = NotificationEventKind::Closed;
        } else {
            return;
        }
        NotificationEventHandler handler;
        NotificationEvent event{0, kind};
        {
            std::lock_guard lock(bus->events_mutex);
            auto it = bus->keys.find(id);
            if (it == bus->keys.end() || !bus->handler) return;
            event.key = it->second;
            if (kind == NotificationEventKind::Closed) bus->keys.erase(it);
            handler = bus->handler;
        }
        handler(event);
    }

    // Before a keyed notification: the server's signals on `connection` (generation `made_as`) come
    // to the main loop, and whether the server takes actions is known. Whatever fails leaves the
    // notification without events.
    void listen(const std::shared_ptr<Bus>& self, GDBusConnection* connection, unsigned made_as) {
        {
            std::lock_guard lock(events_mutex);
            if (listening == made_as) return;
        }
        // The subscriptions' callbacks run in the thread's default main context: the main loop's,
        // since no thread of this object's pushes one of its own.
        for (const char* member : {"ActionInvoked", "NotificationClosed"})
            g_dbus_connection_signal_subscribe(connection, service_name, service_name, member, service_path, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, on_signal, new std::weak_ptr<Bus>(self),
                                               [](gpointer data) { delete static_cast<std::weak_ptr<Bus>*>(data); });
        bool actions = false;
        if (const VariantRef reply{g_dbus_connection_call_sync(
                connection, service_name, service_path, service_name, "GetCapabilities", nullptr,
                G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, call_limit_ms, stopping.get(), nullptr)}) {
            GVariantIter* iter = nullptr;
            g_variant_get(reply.get(), "(as)", &iter);
            const OwnedVariantIter names(iter);
            const gchar* name = nullptr;
            while (g_variant_iter_loop(names.get(), "&s", &name)) actions = actions || g_str_equal(name, "actions");
        }
        std::lock_guard lock(events_mutex);
        listening = made_as;
        has_actions = actions;
        keys.clear();  // numbers of another connection's server
    }

    void remember(guint32 id, std::uint64_t key) {
        std::lock_guard lock(events_mutex);
        keys.insert_or_assign(id, key);
        while (keys.size() > remembered) keys.erase(keys.begin());
    }

    void stop() {
        {
            std::lock_guard lock(events_mutex);
            handler = nullptr;
        }
        {
            std::lock_guard lock(mutex);
            stopped = true;
            if (set_up) g_cancellable_cancel(set_up.get());
        }
        g_cancellable_cancel(stopping.get());
        changed.notify_all();
    }
};

DbusNotifications::DbusNotifications() : bus_(std::make_shared<Bus>()) {}

// The set-up's thread may hold the bus a little longer: it ends as soon as it can.
DbusNotifications::~DbusNotifications() { stop(); }

void DbusNotifications::stop() { bus_->stop(); }

void DbusNotifications::set_event_handler(NotificationEventHandler handler) {
    std::lock_guard lock(bus_->events_mutex);
    if (!g_cancellable_is_cancelled(bus_->stopping.get())) bus_->handler = std::move(handler);
}

std::expected<std::string, std::string> DbusNotifications::executable_path() {
    auto path = program_path();
    if (!path)
        return std::unexpected("cannot read the program's path: " + std::generic_category().message(path.error()));
    return valid_utf8(*path);
}

std::expected<void, std::string> DbusNotifications::show(const NotificationRecord& record, std::string_view) {
    if (g_cancellable_is_cancelled(bus_->stopping.get())) return std::unexpected(std::string(ending));
    unsigned made_as = 0;
    auto bus = bus_->connect(bus_, &made_as);
    if (!bus) return std::unexpected(bus.error());
    bool actions = false;
    if (record.key) {
        bus_->listen(bus_, bus->get(), made_as);
        std::lock_guard lock(bus_->events_mutex);
        actions = bus_->listening == made_as && bus_->has_actions.value_or(false);
    }

    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    if (record.identity)
        g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                              g_variant_new_string(valid_utf8(*record.identity).c_str()));
    if (record.sound.kind == NotificationSound::Kind::Silent)
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    else if (const char* name = linux_rules::freedesktop_sound_name(record.sound))
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(name));

    const std::string app = valid_utf8(record.application_name);
    const std::string summary = valid_utf8(record.title);
    const std::string body = escape_body_markup(valid_utf8(record.body));
    // The default action is the notification's body: no button of its own.
    const gchar* const default_action[] = {"default", "Mở", nullptr};
    const gchar* const no_actions[] = {nullptr};
    OwnedError error;
    const VariantRef reply{g_dbus_connection_call_sync(
        bus->get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susss^asa{sv}i)", app.c_str(), guint32(0), "", summary.c_str(), body.c_str(),
                      actions ? default_action : no_actions, &hints, record.long_duration ? 0 : expire_ms),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_limit_ms, bus_->stopping.get(), put(error))};
    bus->reset();
    if (!reply) return std::unexpected(error_text(error));
    guint32 id = 0;
    g_variant_get(reply.get(), "(u)", &id);
    if (record.key) bus_->remember(id, record.key);
    return {};
}

}  // namespace kelvaro::platform::linux_backend
