#pragma once
// The main thread's event loop, and the way to it from other threads.
// Main thread only, except where a member says otherwise. `post` is the one way from another thread
// to the main thread.
#include <chrono>
#include <expected>
#include <functional>
#include <string>

namespace kelvaro::platform {

using Task = std::function<void()>;

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Creates the event loop (connects to the display). Called once, before anything else.
    virtual std::expected<void, std::string> init_event_loop() = 0;
    // Runs the loop on the calling (main) thread: `on_ready` runs first inside the loop; returns
    // after `quit`.
    virtual void run(Task on_ready) = 0;
    // Ends `run` once the current handler returns.
    virtual void quit() = 0;
    // Any thread: runs `task` on the main thread, in posting order. Tasks posted after the loop
    // ended are dropped.
    virtual void post(Task task) = 0;
    // Any thread: runs `task` on the main thread once `delay` has passed; dropped when the loop has
    // ended by then.
    virtual void post_after(std::chrono::milliseconds delay, Task task) = 0;
    // `on_available` runs on the main thread each time the system reports the network available
    // again; empty: nothing runs. A backend that cannot tell never runs it.
    virtual void watch_network(Task on_available) = 0;
    // Any thread: whether `run` is executing.
    virtual bool is_running() const = 0;
};

}  // namespace kelvaro::platform
