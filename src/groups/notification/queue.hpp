#pragma once
// The page's notifications on their way to the desktop: a bounded queue and one thread of its own
// that hands them to the platform's notification service one at a time. A slow or hung notification
// server holds only this thread: never the command workers, never the program's exit.
//
// When notifications come faster than the server takes them:
//  - at most `capacity` wait; one more pushes the oldest waiting one out (the newest news counts);
//  - one equal to the newest waiting one (every field but the key the same) is not queued
//    again: a burst of the same notification shows it once.
// Stopping drops what waits, asks the service to end the show in progress, and waits for the thread
// at most `stop_wait`; a thread the service still holds after that is left to end on its own, and
// touches nothing of the queue's owner when it does.
//
// push: any thread. stop and the destructor: one thread at a time, never the queue's own.
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

#include "platform/notifications.hpp"

namespace kelvaro::groups::notification {

class NotificationQueue {
public:
    struct Limits {
        std::size_t capacity = 32;                  // notifications waiting, beside the one shown
        std::chrono::milliseconds pause{10};        // the thread rests after each notification
        std::chrono::milliseconds stop_wait{1000};  // how long stop waits for a show in progress
    };

    enum class Pushed {
        Queued,
        QueuedOverOldest,  // queued; the oldest waiting one was dropped for it
        Coalesced,         // the newest waiting one is the same notification
        Refused,           // the queue has stopped
    };

    // `service` must outlive the queue's thread: it lives as long as the process.
    NotificationQueue(platform::Notifications& service, Limits limits);
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    Pushed push(platform::NotificationRecord record);
    // Idempotent; later pushes are refused.
    void stop();

private:
    struct State;  // shared with the thread, which may outlive the queue
    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace kelvaro::groups::notification
