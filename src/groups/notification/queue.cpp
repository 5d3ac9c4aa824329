#include "groups/notification/queue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "groups/notification/toast.hpp"

namespace kelvaro::groups::notification {

namespace {

// The same notification, whoever hears of it.
bool same_notification(const platform::NotificationRecord& a, const platform::NotificationRecord& b) {
    auto unkeyed = b;
    unkeyed.key = a.key;
    return a == unkeyed;
}

}  // namespace

struct NotificationQueue::State {
    State(platform::Notifications& s, Limits l) : service(s), limits(l) {}

    platform::Notifications& service;
    const Limits limits;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<platform::NotificationRecord> waiting;
    bool stopping = false;
    bool finished = false;  // the thread has left its loop

    // The thread's loop: one notification at a time until stopped.
    void run() {
        for (;;) {
            platform::NotificationRecord record;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !waiting.empty(); });
                if (stopping) break;
                record = std::move(waiting.front());
                waiting.pop_front();
            }
            // What becomes of it is nobody's business any more: the page has had its answer.
            try {
                (void)service.show(record, toast_text(record, service.os_major_version()));
            } catch (...) {
            }
            std::unique_lock lock(mutex);
            if (changed.wait_for(lock, limits.pause, [this] { return stopping; })) break;
        }
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
    }
};

NotificationQueue::NotificationQueue(platform::Notifications& service, Limits limits)
    : state_(std::make_shared<State>(service, limits)) {
    thread_ = std::thread([state = state_] { state->run(); });
}

NotificationQueue::~NotificationQueue() { stop(); }

NotificationQueue::Pushed NotificationQueue::push(platform::NotificationRecord record) {
    Pushed pushed = Pushed::Queued;
    {
        std::lock_guard lock(state_->mutex);
        auto& waiting = state_->waiting;
        if (state_->stopping) return Pushed::Refused;
        if (!waiting.empty() && same_notification(waiting.back(), record)) return Pushed::Coalesced;
        if (waiting.size() >= state_->limits.capacity) {
            if (waiting.empty()) return Pushed::Refused;  // a queue of no places
            waiting.pop_front();
            pushed = Pushed::QueuedOverOldest;
        }
        waiting.push_back(std::move(record));
    }
    state_->changed.notify_all();
    return pushed;
}

void NotificationQueue::stop() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping && !thread_.joinable()) return;
        state_->stopping = true;
        state_->waiting.clear();
    }
    state_->changed.notify_all();
    state_->service.stop();
    if (!thread_.joinable()) return;
    bool finished = false;
    {
        std::unique_lock lock(state_->mutex);
        finished = state_->changed.wait_for(lock, state_->limits.stop_wait, [this] { return state_->finished; });
    }
    // A show the service cannot end holds the thread: it ends on its own, with the state it shares.
    if (finished) thread_.join();
    else thread_.detach();
}

}  // namespace kelvaro::groups::notification
