#pragma once
// A fixed pool of worker threads running tasks in submission order (per worker, first come first
// served). Safe from any thread. Destruction finishes the queued tasks and joins the workers.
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

    void post(std::function<void()> task);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kelvaro::support
