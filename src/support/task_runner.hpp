#pragma once
// A fixed pool of worker threads running tasks in submission order (per worker, first come first
// served). Safe from any thread. A task that throws ends only itself. Stopping (or destruction)
// finishes the queued tasks and joins the workers.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvaro::support {

class TaskRunner {
public:
    explicit TaskRunner(unsigned threads = 4);
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // False, and the task is dropped, once the runner is stopping.
    bool post(std::function<void()> task);
    // Finishes the queued tasks and joins the workers; later posts are refused. Not from a worker.
    void stop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kelvaro::support
