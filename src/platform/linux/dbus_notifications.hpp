#pragma once
// Desktop notifications on Linux: the freedesktop notification service on the session bus.
#include <mutex>

#include "platform/notifications.hpp"

typedef struct _GDBusConnection GDBusConnection;

namespace kelvaro::platform::linux_backend {

// Any thread. Holds its own connection to the session bus, made on first use and made again after
// the bus went away; the program never ends because the bus did.
class DbusNotifications final : public Notifications {
public:
    DbusNotifications() = default;
    ~DbusNotifications() override;
    DbusNotifications(const DbusNotifications&) = delete;
    DbusNotifications& operator=(const DbusNotifications&) = delete;

    std::expected<std::string, std::string> executable_path() override;
    // There is no toast layout to pick here (the toast text is not shown): the current one's.
    unsigned os_major_version() override { return 10; }
    // One Notify call: the title as summary, the body as body (escaped for the server's markup),
    // the identity as desktop entry, the sound as hints; no icon, no actions, a short expiry.
    std::expected<void, std::string> show(const NotificationRecord& record, std::string_view toast) override;

private:
    // A connection reference for the caller to release, or why there is none.
    std::expected<GDBusConnection*, std::string> connection();

    std::mutex mutex_;
    GDBusConnection* connection_ = nullptr;
};

// `text` with "&", "<" and ">" written as entities, so the server's body markup shows it as it is.
std::string escape_body_markup(std::string_view text);

}  // namespace kelvaro::platform::linux_backend
