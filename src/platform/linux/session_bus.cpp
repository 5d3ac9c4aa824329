#include "platform/linux/session_bus.hpp"

#include "support/url/utf8.hpp"

namespace kelvaro::platform::linux_backend {

std::string bus_error_text(GError* error) {
    std::string text = error && error->message ? error->message : "unknown failure";
    if (error) g_error_free(error);
    return text;
}

std::expected<GDBusConnection*, std::string> open_session_bus() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) return std::unexpected(bus_error_text(error));
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    g_free(address);
    if (!bus) return std::unexpected(bus_error_text(error));
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

std::string utf8_text(std::string_view text) {
    std::string out;
    support::url::detail::append_valid_utf8(out, text);
    return out;
}

bool has_owner(GDBusConnection* bus, const char* name, int limit_ms) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, limit_ms, nullptr, nullptr);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

}  // namespace kelvaro::platform::linux_backend
