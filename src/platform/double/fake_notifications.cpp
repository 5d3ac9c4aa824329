/*
 * Records each notification and, while held, keeps the calling thread waiting inside show. One
 * mutex guards the record, the held and stopped flags and the handler, and one condition variable
 * announces a show beginning or ending, a release and a stop. A test holds the service, lets
 * another thread show, waits until that has begun, then releases or stops it.
 */
#include "platform/double/fake_notifications.hpp"

#include <chrono>

namespace kelvaro::platform::testing {

std::expected<std::string, std::string> FakeNotifications::executable_path() { return path; }

unsigned FakeNotifications::os_major_version() { return major_version; }

std::expected<void, std::string> FakeNotifications::show(const NotificationRecord& record, std::string_view toast) {
    std::unique_lock lock(mutex_);
    shown_.push_back({record, std::string(toast)});
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_ || (stopped_ && !ignore_stop); });
    ++ended_;
    changed_.notify_all();
    // A stop outranks fail_show and also fails shows that never waited; they are recorded all the
    // same.
    if (stopped_) return std::unexpected("the program is ending");
    if (fail_show) return std::unexpected("the notification service refused it");
    return {};
}

void FakeNotifications::stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    handler_ = nullptr;
    changed_.notify_all();
}

std::vector<FakeNotifications::Shown> FakeNotifications::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void FakeNotifications::forget_shown() {
    std::lock_guard lock(mutex_);
    shown_.clear();
}

void FakeNotifications::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeNotifications::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

bool FakeNotifications::wait_begun(std::size_t count) const {
    std::unique_lock lock(mutex_);
    // Counts the present record, so forget_shown lowers it, while ended_ keeps growing: after
    // three finished shows and a forget, the next one satisfies wait_begun(1) but wait_ended(4).
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return shown_.size() >= count; });
}

bool FakeNotifications::wait_ended(std::size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return ended_ >= count; });
}

bool FakeNotifications::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void FakeNotifications::set_event_handler(NotificationEventHandler handler) {
    std::lock_guard lock(mutex_);
    // Once stopped, a new handler is dropped, so tell keeps returning false.
    if (!stopped_) handler_ = std::move(handler);
}

bool FakeNotifications::tell(const NotificationEvent& event) {
    NotificationEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so the handler may call back into this
        // object; a copy taken just before stop can still run after it.
        handler = handler_;
    }
    if (!handler) return false;
    handler(event);
    return true;
}

}  // namespace kelvaro::platform::testing
