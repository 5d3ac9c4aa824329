#pragma once
// Desktop notifications on Linux: the freedesktop notification service on the session bus.
#include <memory>

#include "platform/notifications.hpp"

namespace kelvaro::platform::linux_backend {

// Any thread. Holds its own connection to the session bus, made on first use and made again after
// the bus went away; the program never ends because the bus did. Every wait on the bus has a time
// limit: the connection's set-up (set_up_limit_ms, on a thread of its own, so that no caller waits
// for it behind a lock, and a caller that gives up leaves it to end on its own) and each call
// (call_limit_ms). stop() ends both at once.
class DbusNotifications final : public Notifications {
public:
    static constexpr int set_up_limit_ms = 2000;
    static constexpr int call_limit_ms = 3000;

    DbusNotifications();
    ~DbusNotifications() override;
    DbusNotifications(const DbusNotifications&) = delete;
    DbusNotifications& operator=(const DbusNotifications&) = delete;

    std::expected<std::string, std::string> executable_path() override;
    // There is no toast layout to pick here (the toast text is not shown): the current one's.
    unsigned os_major_version() override { return 10; }
    // One Notify call: the title as summary, the body as body (escaped for the server's markup),
    // the identity as desktop entry, the sound as hints; no icon, a short expiry; for a keyed one, the
    // default action (where the server has actions), and its clicks and closing are told to the event
    // handler from the main loop (the server's signals on this object's own connection).
    std::expected<void, std::string> show(const NotificationRecord& record, std::string_view toast) override;
    void stop() override;
    void set_event_handler(NotificationEventHandler handler) override;

private:
    struct Bus;  // the connection, its set-up (shared with the set-up's thread) and the stop
    std::shared_ptr<Bus> bus_;
};

// `text` with "&", "<" and ">" written as entities, so the server's body markup shows it as it is.
std::string escape_body_markup(std::string_view text);

}  // namespace kelvaro::platform::linux_backend
