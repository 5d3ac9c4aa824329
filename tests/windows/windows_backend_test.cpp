// The Win32 backend against the real API: run it under Windows or Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/windows/windows_platform.hpp"
#include "platform/windows/win32_window.hpp"

using namespace kelvaro::platform;
using windows_backend::Win32Window;
using windows_backend::WindowsPlatform;

namespace {

class Backend : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform.init_event_loop()); }
    WindowsPlatform platform;
};

// More tasks than a thread's message queue holds (10,000 by default), posted from another thread
// while the loop runs: every one runs, in posting order, and the loop ends on `quit`.
TEST_F(Backend, PostedTasksAreNeverDroppedAndKeepTheirOrder) {
    constexpr int count = 30000;
    std::vector<int> order;
    order.reserve(count);
    std::thread poster;
    platform.run([&] {
        poster = std::thread([&] {
            for (int i = 0; i < count; ++i) platform.post([&, i] { order.push_back(i); });
            platform.post([&] { platform.quit(); });
        });
    });
    poster.join();
    ASSERT_EQ(order.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(order[i], i);
    EXPECT_FALSE(platform.is_running());
    bool ran = false;
    platform.post([&] { ran = true; });  // after the loop ended: dropped
    EXPECT_FALSE(ran);
}

TEST_F(Backend, SystemFacts) {
    std::vector<std::byte> a(64), b(64);
    ASSERT_TRUE(platform.fill_random(a));
    ASSERT_TRUE(platform.fill_random(b));
    EXPECT_NE(a, b);
    EXPECT_TRUE(platform.fill_random({}));

    auto folder = platform.local_app_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_NE(folder->find(":\\"), std::string::npos) << *folder;
    EXPECT_FALSE(platform.user_ui_language().empty());  // "en-US" and the like

    auto path = windows_backend::program_path();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->ends_with("windows_backend_tests.exe")) << *path;
    EXPECT_GE(windows_backend::windows_version().major, 10u);  // the prefix reports Windows 10
    EXPECT_EQ(platform.os_name(), "windows");
    // Not there yet, but answered as values.
    TrayIconOptions tray_options;
    tray_options.id = "t";
    auto tray = platform.create_tray_icon(tray_options);  // made, but not shown yet
    ASSERT_TRUE(tray);
    EXPECT_EQ((*tray)->id(), "t");
    EXPECT_FALSE(platform.hotkeys().register_hotkey(0, 0x41, 1));
    EXPECT_FALSE(platform.scheme_registry().open_key(RegistryRoot::CurrentUser, "Software"));
    EXPECT_EQ(platform.notifications().os_major_version(), windows_backend::windows_version().major);
}

TEST(Arguments, TheCommandLineAsUtf8) {
    auto args = process_arguments(0, nullptr);
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find("windows_backend_tests"), std::string::npos) << args[0];
}

struct Recorder {
    std::vector<WindowEventKind> kinds;
    WindowEventHandler handler() {
        return [this](const WindowEvent& e) { kinds.push_back(e.kind); };
    }
    bool saw(WindowEventKind k) const { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); }
};

WindowOptions main_window_options() {
    WindowOptions o;
    o.title = "Kelvaro - Học tiếng Đức";
    o.width = 1280, o.height = 860;
    o.min_width = 900, o.min_height = 600;
    o.center = true;
    return o;
}

TEST_F(Backend, WindowSizedAndCentredInLogicalUnits) {
    Recorder events;
    auto made = platform.create_window(main_window_options(), events.handler());
    ASSERT_TRUE(made) << made.error();
    auto& window = static_cast<Win32Window&>(**made);
    HWND hwnd = window.hwnd();
    EXPECT_EQ(window.title(), "Kelvaro - Học tiếng Đức");

    const UINT dpi = GetDpiForWindow(hwnd);
    RECT client{}, outer{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &outer);
    EXPECT_EQ(client.right, MulDiv(1280, int(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(860, int(dpi), 96));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    if (work.right - work.left >= outer.right - outer.left) {
        EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1);
        EXPECT_LE(std::abs((outer.top - work.top) - (work.bottom - outer.bottom)), 1);
    }

    // Too small a size is held at the minimum, as a user's drag would be.
    SetWindowPos(hwnd, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, MulDiv(900, int(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(600, int(dpi), 96));
}

TEST_F(Backend, ShowAndFocusLeaveAMinimisedWindowMinimised) {
    Recorder events;
    auto made = platform.create_window(main_window_options(), events.handler());
    ASSERT_TRUE(made);
    auto& window = **made;
    HWND hwnd = static_cast<Win32Window&>(window).hwnd();
    ShowWindow(hwnd, SW_MINIMIZE);
    ASSERT_TRUE(window.is_minimized());
    EXPECT_TRUE(window.show());
    EXPECT_TRUE(window.focus());
    EXPECT_TRUE(window.is_minimized());
    ASSERT_TRUE(window.toggle_maximize());
    EXPECT_TRUE(IsZoomed(hwnd));
}

// Closing asks first; the window goes only when the program destroys it, and then says so once.
TEST_F(Backend, CloseAsksAndDestroyReports) {
    Recorder events;
    auto made = platform.create_window(main_window_options(), events.handler());
    ASSERT_TRUE(made);
    auto& window = **made;
    HWND hwnd = static_cast<Win32Window&>(window).hwnd();
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(events.saw(WindowEventKind::CloseRequested));
    EXPECT_TRUE(IsWindow(hwnd));
    window.destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(std::count(events.kinds.begin(), events.kinds.end(), WindowEventKind::Destroyed), 1);
    EXPECT_FALSE(window.show());
    EXPECT_EQ(window.title(), "Kelvaro - Học tiếng Đức");
}

}  // namespace
