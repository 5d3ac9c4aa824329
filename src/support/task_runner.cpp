/*
 * Workers share one queue, guarded by a mutex, and sleep on a condition variable until a task or
 * the stop flag wakes them.
 */
#include "support/task_runner.hpp"

namespace kelvaro::support {

TaskRunner::TaskRunner(unsigned threads) {
    for (unsigned i = 0; i < (threads ? threads : 1); ++i) workers_.emplace_back([this] { work(); });
}

TaskRunner::~TaskRunner() { stop(); }

void TaskRunner::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    // The joinable test lets the destructor call stop() again after an explicit stop.
    for (auto& w : workers_)
        if (w.joinable()) w.join();
}

bool TaskRunner::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    return true;
}

void TaskRunner::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not end a worker: it leaves only once the queue is empty too, so
            // accepted tasks still run.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // The lock is released by now, so a task may itself call post().
        try {
            task();
        } catch (...) {
            // The task's own failure; the worker goes on with the next one.
        }
    }
}

}  // namespace kelvaro::support
