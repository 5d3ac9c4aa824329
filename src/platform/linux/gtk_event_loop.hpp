#pragma once
// The main thread's loop: GTK's main loop, with GLib's idle and timeout sources for posted tasks and
// GIO's network monitor for the network's return.
#include <atomic>

#include "platform/event_loop.hpp"

namespace kelvaro::platform::linux_backend {

class GtkEventLoop final : public EventLoop {
public:
    GtkEventLoop() = default;
    ~GtkEventLoop() override;
    GtkEventLoop(const GtkEventLoop&) = delete;
    GtkEventLoop& operator=(const GtkEventLoop&) = delete;

    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    void post_after(std::chrono::milliseconds delay, Task task) override;
    // GIO's network monitor: its report of the network available again.
    void watch_network(Task on_available) override;
    bool is_running() const override { return running_; }

private:
    std::atomic<bool> running_{false};
    std::atomic<bool> quitting_{false};
    Task network_back_;  // main thread
    bool network_available_ = true;
    unsigned long network_signal_ = 0;
};

}  // namespace kelvaro::platform::linux_backend
