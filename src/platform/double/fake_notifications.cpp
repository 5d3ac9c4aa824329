#include "platform/double/fake_notifications.hpp"

namespace kelvaro::platform::testing {

std::expected<std::string, std::string> FakeNotifications::executable_path() { return path; }

unsigned FakeNotifications::os_major_version() { return major_version; }

std::expected<void, std::string> FakeNotifications::show(const NotificationRecord& record, std::string_view toast) {
    std::lock_guard lock(mutex_);
    shown_.push_back({record, std::string(toast)});
    if (fail_show) return std::unexpected("the notification service refused it");
    return {};
}

std::vector<FakeNotifications::Shown> FakeNotifications::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace kelvaro::platform::testing
