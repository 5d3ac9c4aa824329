#pragma once
// What a shown toast tells the running program: its Activated and Dismissed events, each heard by a
// delegate object of ours that the toast holds. The delegates may be called on any thread, and may
// outlive the notification service (the toast keeps them): they reach the handler through a sink
// that the service empties when it stops.
#include <memory>
#include <mutex>

#include "platform/notifications.hpp"

namespace kelvaro::platform::windows_backend {

// Where the delegates' events go. Any thread.
class ToastEventSink {
public:
    void set(NotificationEventHandler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    void tell(const NotificationEvent& event) {
        NotificationEventHandler handler;
        {
            std::lock_guard lock(mutex_);
            handler = handler_;
        }
        if (handler) handler(event);
    }

private:
    std::mutex mutex_;
    NotificationEventHandler handler_;
};

// A new delegate for the toast of `key` (its reference, for the caller to release): for
// `kind` Clicked, of TypedEventHandler<ToastNotification, IInspectable>; for Closed, of
// TypedEventHandler<ToastNotification, ToastDismissedEventArgs>. Nothing when out of memory.
void* make_toast_handler(NotificationEventKind kind, std::uint64_t key, std::shared_ptr<ToastEventSink> sink);

}  // namespace kelvaro::platform::windows_backend
