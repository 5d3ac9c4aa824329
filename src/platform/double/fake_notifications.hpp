#pragma once
// The double's notification service: a record of every notification shown, safe from any thread.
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
    std::expected<void, std::string> show(const NotificationRecord& record, std::string_view toast) override;

    // What was shown (also what was refused with `fail_show`), in order.
    std::vector<Shown> shown() const;

    // Set before the program runs.
    std::expected<std::string, std::string> path = std::string("/opt/kelvaro/kelvaro");
    unsigned major_version = 10;
    bool fail_show = false;  // show() records the notification and then fails

private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
};

}  // namespace kelvaro::platform::testing
