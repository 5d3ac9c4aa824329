/*
 * Opens the session bus and asks it questions with GDBus's blocking calls, so the caller has its
 * answer or the failure when a function returns. Nothing is kept between calls, and GLib's errors
 * leave as plain text or as false.
 */
#include "platform/linux/session_bus.hpp"

#include "support/url/utf8.hpp"

namespace kelvaro::platform::linux_backend {

std::expected<ObjectRef<GDBusConnection>, std::string> open_session_bus() {
    OwnedError error;
    const OwnedText address{g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, put(error))};
    if (!address) return std::unexpected(error_text(error));
    // The flags make this a client that says Hello to a message bus, which must come before other
    // calls. The connection is not the shared one of g_bus_get_sync, so its owner may close it.
    ObjectRef<GDBusConnection> bus{
        g_dbus_connection_new_for_address_sync(address.get(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, put(error))};
    if (!bus) return std::unexpected(error_text(error));
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    return bus;
}

std::string utf8_text(std::string_view text) {
    std::string out;
    support::url::detail::append_valid_utf8(out, text);
    return out;
}

bool has_owner(GDBusConnection* bus, const char* name, int limit_ms) {
    const VariantRef reply{g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, limit_ms, nullptr, nullptr)};
    // A time-out, an error reply and a reply of another type than (b) all end here as null.
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

}  // namespace kelvaro::platform::linux_backend
