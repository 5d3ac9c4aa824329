#pragma once
// The main thread's loop: the Win32 message loop, with a hidden message window for posted tasks and
// timers, and the system's notices of a changed network interface.
#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "platform/event_loop.hpp"

namespace kelvaro::platform::windows_backend {

class Win32EventLoop final : public EventLoop {
public:
    Win32EventLoop() = default;
    ~Win32EventLoop() override;
    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    // A timer of the message window, set on the main thread.
    void post_after(std::chrono::milliseconds delay, Task task) override;
    // The system's notice of a changed network interface (an address or a link come or gone).
    void watch_network(Task on_available) override;
    bool is_running() const override { return running_; }

    // Main thread: handles window messages until `done()` answers true, while the queued tasks wait
    // (a half-made object must not be reached by them). Answers false, leaving the quit request
    // for the outer loop, when the loop is asked to end first.
    bool pump_until(const std::function<bool()>& done);

    // Main thread: `call` (a call of one of the application's handlers: window, menu, tray, hot key
    // and web view events) runs now, or, while pump_until waits on this thread, is queued behind
    // the held tasks, so that nothing reaches the application while an object of its is half-made
    // (a window not yet registered, a web view without its scripts). A queued call checks that its
    // object still exists when it runs. Other threads' calls run now: they reach the application
    // through posted tasks anyway.
    static void to_application(Task call);

private:
    static LRESULT CALLBACK message_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Main thread: runs the queued tasks in posting order, one at a time, so that a task that
    // opens a modal loop (a dialog) lets the later ones run inside it, still in order.
    void run_tasks();

    HWND message_window_ = nullptr;
    DWORD main_thread_ = 0;
    bool com_initialised_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> quitting_{false};
    std::mutex mutex_;
    std::deque<Task> tasks_;            // guarded by mutex_
    bool wake_pending_ = false;         // guarded by mutex_: a wake-up message is on its way
    int holding_tasks_ = 0;             // main thread: pump_until levels running
    bool woken_while_holding_ = false;  // main thread: a wake-up arrived while tasks were held
    std::map<UINT_PTR, Task> timers_;   // main thread: by timer id
    UINT_PTR next_timer_ = 1;           // main thread
    Task network_back_;                 // main thread
    HANDLE network_notice_ = nullptr;   // main thread
};

}  // namespace kelvaro::platform::windows_backend
