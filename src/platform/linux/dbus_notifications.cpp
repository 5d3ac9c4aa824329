#include "platform/linux/dbus_notifications.hpp"

#include <gio/gio.h>

#include <system_error>

#include "platform/linux/linux_platform.hpp"
#include "platform/linux_rules/freedesktop_sound.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// How long the server shows a notification, and how long a call may wait for it.
constexpr int expire_ms = 7000;
constexpr int call_timeout_ms = 5000;

std::string take_error(GError* error) {
    std::string text = error && error->message ? error->message : "unknown failure";
    if (error) g_error_free(error);
    return text;
}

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

DbusNotifications::~DbusNotifications() {
    if (connection_) g_object_unref(connection_);
}

std::expected<std::string, std::string> DbusNotifications::executable_path() {
    auto path = program_path();
    if (!path)
        return std::unexpected("cannot read the program's path: " + std::generic_category().message(path.error()));
    return valid_utf8(*path);
}

std::expected<GDBusConnection*, std::string> DbusNotifications::connection() {
    std::lock_guard lock(mutex_);
    if (connection_ && g_dbus_connection_is_closed(connection_)) {
        g_object_unref(connection_);
        connection_ = nullptr;
    }
    if (!connection_) {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!address) return std::unexpected(take_error(error));
        // A connection of its own: the shared one ends the process when the bus goes away.
        connection_ =
            g_dbus_connection_new_for_address_sync(address,
                                                   GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                   nullptr, nullptr, &error);
        g_free(address);
        if (!connection_) return std::unexpected(take_error(error));
    }
    return static_cast<GDBusConnection*>(g_object_ref(connection_));
}

std::expected<void, std::string> DbusNotifications::show(const NotificationRecord& record, std::string_view) {
    auto bus = connection();
    if (!bus) return std::unexpected(bus.error());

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
    const gchar* const no_actions[] = {nullptr};
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        *bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susss^asa{sv}i)", app.c_str(), guint32(0), "", summary.c_str(), body.c_str(), no_actions,
                      &hints, record.long_duration ? 0 : expire_ms),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, &error);
    g_object_unref(*bus);
    if (!reply) return std::unexpected(take_error(error));
    g_variant_unref(reply);
    return {};
}

}  // namespace kelvaro::platform::linux_backend
