#pragma once
// The double's notification service: a record of every notification shown, safe from any thread.
// It can also stand for a hung notification server: while held, every show waits.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/notifications.hpp"

namespace kelvaro::platform::testing {

class FakeNotifications final : public Notifications {
public:
    struct Shown {
        NotificationRecord record;
        std::string toast;
    };

    std::expected<std::string, std::string> executable_path() override;
    unsigned os_major_version() override;
    // Records the notification, then waits while the service is held (a stopped service does not
    // wait, unless `ignore_stop`).
    std::expected<void, std::string> show(const NotificationRecord& record, std::string_view toast) override;
    void stop() override;
    void set_event_handler(NotificationEventHandler handler) override;
    // A person's act on a shown notification, as the desktop tells it: false when no handler is set.
    bool tell(const NotificationEvent& event);

    // What was shown (also what was refused with `fail_show`), in order of the calls.
    std::vector<Shown> shown() const;
    // Forgets what was shown so far (a long run keeps no record of every call).
    void forget_shown();
    // Shows from now on wait until release(): what a server that never answers does.
    void hold();
    void release();
    // Waits until `count` shows have begun (or ended); false if that takes more than a minute,
    // which only a fault does.
    bool wait_begun(std::size_t count) const;
    bool wait_ended(std::size_t count) const;
    [[nodiscard]] bool stopped() const;

    // Set before the program runs.
    std::expected<std::string, std::string> path = std::string("/opt/kelvaro/kelvaro");
    unsigned major_version = 10;
    bool fail_show = false;    // show() records the notification and then fails
    bool ignore_stop = false;  // a held show goes on waiting after stop(), as a call nothing can end

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Shown> shown_;
    std::size_t ended_ = 0;
    bool held_ = false;
    bool stopped_ = false;
    NotificationEventHandler handler_;
};

}  // namespace kelvaro::platform::testing
