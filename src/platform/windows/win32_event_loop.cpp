#include "platform/windows/win32_event_loop.hpp"

#include <ole2.h>

#include <algorithm>

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/win32_network.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

constexpr wchar_t message_window_class[] = L"KelvaroMessages";
constexpr UINT wm_run_tasks = WM_APP + 1;
constexpr UINT wm_quit_loop = WM_APP + 2;
// The loop whose pump_until waits on this thread, if any.
thread_local Win32EventLoop* creating_on_this_thread = nullptr;

}  // namespace

Win32EventLoop::~Win32EventLoop() {
    if (network_notice_) stop_network_notices(network_notice_);
    if (message_window_) DestroyWindow(message_window_);
    if (com_initialised_) OleUninitialize();
}

std::expected<void, std::string> Win32EventLoop::init_event_loop() {
    expect_main_thread();
    main_thread_ = GetCurrentThreadId();
    // Web views, dialogs and the shell's open operation want a single-threaded apartment; drag and
    // drop wants OLE on top of it.
    const HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) return std::unexpected("cannot initialise OLE: " + system_message(static_cast<unsigned long>(hr)));
    com_initialised_ = true;

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = message_window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = message_window_class;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return std::unexpected("cannot register the message window: " + system_message(GetLastError()));
    message_window_ =
        CreateWindowExW(0, message_window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!message_window_) return std::unexpected("cannot create the message window: " + system_message(GetLastError()));
    SetWindowLongPtrW(message_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return {};
}

LRESULT CALLBACK Win32EventLoop::message_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == wm_run_tasks) {
        self->run_tasks();
        return 0;
    }
    if (self && message == WM_TIMER) {
        KillTimer(hwnd, wparam);
        auto it = self->timers_.find(wparam);
        if (it == self->timers_.end()) return 0;
        Task task = std::move(it->second);
        self->timers_.erase(it);
        if (!self->quitting_) task();
        return 0;
    }
    if (self && message == wm_quit_loop) {
        EndMenu();  // an open menu's loop would not end on WM_QUIT under Wine
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

void Win32EventLoop::run(Task on_ready) {
    expect_main_thread();
    running_ = true;
    post(std::move(on_ready));
    MSG msg;
    // Ends on WM_QUIT (0), or on a failure (-1) that would repeat forever.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    running_ = false;
}

void Win32EventLoop::quit() {
    expect_main_thread();
    if (quitting_.exchange(true)) return;
    if (GetCurrentThreadId() == main_thread_) {
        EndMenu();  // an open menu's loop would not end on WM_QUIT under Wine
        PostQuitMessage(0);
    } else if (message_window_) PostMessageW(message_window_, wm_quit_loop, 0, 0);
}

void Win32EventLoop::post(Task task) {
    if (quitting_) return;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        wake = !wake_pending_;
        wake_pending_ = true;
    }
    // One wake-up message however many tasks wait: a thread's message queue has a quota, and a
    // message that does not fit would be lost with its task.
    if (wake && !PostMessageW(message_window_, wm_run_tasks, 0, 0)) {
        std::lock_guard lock(mutex_);
        wake_pending_ = false;  // the next post tries again
    }
}

void Win32EventLoop::post_after(std::chrono::milliseconds delay, Task task) {
    post([this, delay, task = std::move(task)]() mutable {
        const UINT_PTR id = next_timer_++;
        const auto ms = static_cast<UINT>(
            std::clamp<std::chrono::milliseconds::rep>(delay.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
        if (SetTimer(message_window_, id, ms, nullptr)) timers_.emplace(id, std::move(task));
    });
}

void Win32EventLoop::watch_network(Task on_available) {
    expect_main_thread();
    network_back_ = std::move(on_available);
    if (network_notice_) return;
    // Told on a thread of the system's; handled on the main thread.
    network_notice_ = start_network_notices(
        [](void* context) {
            auto* self = static_cast<Win32EventLoop*>(context);
            self->post([self] {
                if (self->network_back_) self->network_back_();
            });
        },
        this);
}

void Win32EventLoop::run_tasks() {
    if (holding_tasks_) {
        woken_while_holding_ = true;  // wake_pending_ stays set: pump_until posts the wake-up
        return;
    }
    while (!quitting_) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                wake_pending_ = false;
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void Win32EventLoop::to_application(Task call) {
    if (auto* loop = creating_on_this_thread) loop->post(std::move(call));
    else call();
}

bool Win32EventLoop::pump_until(const std::function<bool()>& done) {
    ++holding_tasks_;
    Win32EventLoop* const outer = std::exchange(creating_on_this_thread, this);
    bool finished = true;
    MSG msg;
    while (!done()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(int(msg.wParam));  // the outer loop ends on it
            finished = false;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    creating_on_this_thread = outer;
    if (--holding_tasks_ == 0 && woken_while_holding_) {
        woken_while_holding_ = false;
        PostMessageW(message_window_, wm_run_tasks, 0, 0);
    }
    return finished;
}

}  // namespace kelvaro::platform::windows_backend
