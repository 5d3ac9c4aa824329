#pragma once
// The Windows backend: Win32 windows and their message loop on the main thread.
#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/platform.hpp"

namespace kelvaro::platform::windows_backend {

class WindowsPlatform final : public Platform {
public:
    WindowsPlatform();
    ~WindowsPlatform() override;

    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    // A timer of the message window, set on the main thread.
    void post_after(std::chrono::milliseconds delay, Task task) override;
    // The system's notice of a changed network interface (an address or a link come or gone).
    void watch_network(Task on_available) override;
    bool is_running() const override { return running_; }
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
    std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(
        const TrayIconOptions& options) override;  // win32_tray.cpp
    std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                const MenuPopup& where,
                                                MenuChoiceHandler on_choice) override;  // win32_popup_menu.cpp
    std::string_view os_name() const override { return "windows"; }
    CustomSchemeForm custom_scheme_form() const override { return CustomSchemeForm::HttpHost; }
    bool probe_webview_runtime() override;                                          // runtime.cpp
    void show_missing_runtime_notice(const MissingRuntimeNotice& notice) override;  // notice.cpp
    std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                        const WebViewOptions& options) override;
    std::optional<std::string> local_app_data_folder() override;                      // system.cpp
    std::string user_ui_language() override;                                          // system.cpp
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;  // system.cpp
    std::vector<Monitor> monitors() override;                                         // win32_geometry.cpp
    std::expected<Point, std::string> cursor_position() override;                     // win32_geometry.cpp
    std::optional<std::string> known_folder(KnownFolder folder) override;             // known_folders.cpp
    SchemeRegistry& scheme_registry() override { return *scheme_registry_; }
    Notifications& notifications() override { return *notifications_; }
    HotKeys& hotkeys() override { return *hotkeys_; }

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
    bool popup_open_ = false;  // main thread: a pop-up menu is posted or shown
    std::atomic<bool> running_{false};
    std::atomic<bool> quitting_{false};
    std::mutex mutex_;
    std::deque<Task> tasks_;            // guarded by mutex_
    bool wake_pending_ = false;         // guarded by mutex_: a wake-up message is on its way
    int holding_tasks_ = 0;             // main thread: pump_until levels running
    bool woken_while_holding_ = false;  // main thread: a wake-up arrived while tasks were held
    std::unique_ptr<SchemeRegistry> scheme_registry_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<HotKeys> hotkeys_;
    std::map<UINT_PTR, Task> timers_;  // main thread: by timer id
    UINT_PTR next_timer_ = 1;          // main thread
    Task network_back_;                // main thread
    HANDLE network_notice_ = nullptr;  // main thread
};

// Any thread: the running program's full path (long paths included), or the Win32 error.
std::expected<std::string, unsigned long> program_path();
// Any thread: the Windows version as the system reports it (not as compatibility shims present it).
struct WindowsVersion {
    unsigned long major = 0, minor = 0, build = 0;
};
WindowsVersion windows_version();

// Test builds only (KELVARO_TEST_HOOKS): with KELVARO_TEST_SKIP_WEBVIEW set, the runtime counts as
// present and windows get no page, so that windows can be tested where no runtime is installed.
bool skip_webview();

}  // namespace kelvaro::platform::windows_backend
