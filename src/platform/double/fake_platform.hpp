#pragma once
// An in-process platform for unit tests: windows are records, the loop is a task queue, and every
// request is written to `log` so tests can check what the program asked for and in which order.
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace kelvaro::platform::testing {

class FakePlatform;

class FakeWindow final : public Window {
public:
    FakeWindow(FakePlatform& platform, WindowOptions options, WindowEventHandler on_event);
    ~FakeWindow() override;
    std::expected<void, std::string> show() override;
    std::expected<void, std::string> focus() override;
    std::string title() const override { return options.title; }
    bool is_minimized() const override { return minimized; }
    void destroy() override;

    // Delivers an event as the OS would.
    void emit(const WindowEvent& event) { on_event(event); }

    FakePlatform& platform;
    WindowOptions options;
    WindowEventHandler on_event;
    bool visible, focused = false, minimized = false, destroyed = false;
    bool fail_show = false, fail_focus = false;
};

class FakePlatform final : public Platform {
public:
    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    bool is_running() const override { return running; }
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;

    // Runs queued tasks until the queue is empty (outside `run`, for tests that drive by hand).
    void drain();
    FakeWindow* window_titled(const std::string& title) const;

    std::vector<std::string> log;
    std::vector<FakeWindow*> windows;  // alive ones
    std::string fail_event_loop, fail_window;
    bool running = false;
    // Called inside `run` after on_ready's tasks have drained, while the loop still runs.
    std::function<void(FakePlatform&)> while_running;

private:
    std::mutex mutex_;
    std::deque<Task> queue_;
    bool quit_ = false;
};

}  // namespace kelvaro::platform::testing
