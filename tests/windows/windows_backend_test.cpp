// The Win32 backend against the real API: run it under Windows or Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform.hpp"

using namespace kelvaro::platform;
using windows_backend::Win32Window;
using windows_backend::WindowsPlatform;

namespace {

// Drives the Win32 backend against the running system and checks its answers with direct Win32
// calls: task order, nested waits, window geometry and state, close requests, the theme setting,
// monitors and known folders. Each fixture test gets its own WindowsPlatform with an initialised
// event loop; window tests create a window through it, take the HWND behind it and compare both
// views. Loop tests do their work inside the callback given to run() and need a quit() to get out
// again. Timer callbacks cannot capture, so those tests share state through static pointers set
// before the loop starts.
class Backend : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test goes on with a loop
    // that failed to initialise.
    void SetUp() override { ASSERT_TRUE(platform.event_loop().init_event_loop()); }
    WindowsPlatform platform;
};

// More tasks than a thread's message queue holds (10,000 by default), posted from another thread
// while the loop runs: every one runs, in posting order, and the loop ends on `quit`.
TEST_F(Backend, PostedTasksAreNeverDroppedAndKeepTheirOrder) {
    // Three times the default queue limit, so a loop that spent one queued message on each task
    // would lose some of them.
    constexpr int count = 30000;
    std::vector<int> order;
    order.reserve(count);
    // Declared outside the callback so that it outlives it: destroying a std::thread that is still
    // joinable terminates the program, hence the join after run() returns.
    std::thread poster;
    platform.event_loop().run([&] {
        poster = std::thread([&] {
            // The index is captured by value because the task runs later, when the loop variable
            // has moved on. The vector needs no lock as long as tasks run on the loop's thread;
            // the poster only queues them.
            for (int i = 0; i < count; ++i) platform.event_loop().post([&, i] { order.push_back(i); });
            // Quit is itself a task, queued last. If it overtook even one of the others, the size
            // check below would fail.
            platform.event_loop().post([&] { platform.event_loop().quit(); });
        });
    });
    poster.join();
    // Must be fatal: the next loop indexes up to count - 1 and would read past the end of a
    // shorter vector.
    ASSERT_EQ(order.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(order[i], i);
    EXPECT_FALSE(platform.event_loop().is_running());
    bool ran = false;
    platform.event_loop().post([&] { ran = true; });  // after the loop ended: dropped
    EXPECT_FALSE(ran);
}

// While a step of a web view's creation is awaited, window messages are handled but queued tasks
// wait: they run afterwards, in order, and a quit request made meanwhile still ends the loop.
TEST_F(Backend, TasksWaitWhileACreationStepIsAwaited) {
    // The wait starts from a window message (a timer), as creation may, so that the tasks' wake-up
    // message arrives during the wait.
    static WindowsPlatform* current;
    // SetTimer takes a plain function pointer, so its lambda may not capture; it can name statics
    // without capturing them.
    static std::vector<std::string>* order;
    static bool fired;
    std::vector<std::string> seen;
    // Assigned on each run, not by initialisers, because statics keep their values when the test
    // is repeated. A stale `fired` would end the wait at once, and the pointers would refer to
    // objects of the earlier run.
    current = &platform, order = &seen, fired = false;
    platform.event_loop().run([&] {
        // With no window the timer belongs to the thread, and its callback runs when the loop
        // dispatches WM_TIMER. Windows picks the id, which is why the callback uses the one it is
        // handed.
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Timers repeat. Left alive, this 10 ms timer would fire again during the 100 ms wait
            // below and start another wait inside it.
            KillTimer(nullptr, id);
            current->event_loop().post([] { order->push_back("first"); });
            current->event_loop().post([] { order->push_back("second"); });
            // Plays the part of the awaited step. It can fire only if the wait itself dispatches
            // window messages, so a wait that merely blocked would never end.
            const UINT_PTR step = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { fired = true; });
            // True means the condition was met; false, as in the second half of this test, means a
            // quit request cut the wait short.
            EXPECT_TRUE(current->event_loop().pump_until([] { return fired; }));
            KillTimer(nullptr, step);
            // Recorded straight after the wait, so a task that had run during it would stand
            // before this entry.
            order->push_back("awaited");
            // Queued behind the two tasks, so both still run before the loop ends.
            current->event_loop().post([] { current->event_loop().quit(); });
        });
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"awaited", "first", "second"}));

    // A quit request that arrives during the wait: the wait gives up and the outer loop ends.
    WindowsPlatform second;
    ASSERT_TRUE(second.event_loop().init_event_loop());
    bool gave_up = false;
    second.event_loop().run([&] {
        // Quit is requested before the wait starts, and the condition is never true, so the
        // request alone can bring pump_until back.
        second.event_loop().quit();
        gave_up = !second.event_loop().pump_until([] { return false; });
    });
    EXPECT_TRUE(gave_up);
    // The wait must pass the quit request on: had it used the request up for itself, the outer
    // run() would not have returned.
    EXPECT_FALSE(second.event_loop().is_running());
}

TEST_F(Backend, SystemFacts) {
    // Both buffers start as zeros, so a fill that reported success without writing would leave
    // them equal. Two random 64-byte buffers do not match in practice.
    std::vector<std::byte> a(64), b(64);
    ASSERT_TRUE(platform.system().fill_random(a));
    ASSERT_TRUE(platform.system().fill_random(b));
    EXPECT_NE(a, b);
    // Nothing to fill counts as success, not as an error.
    EXPECT_TRUE(platform.system().fill_random({}));

    auto folder = platform.system().local_app_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_NE(folder->find(":\\"), std::string::npos) << *folder;
    EXPECT_FALSE(platform.system().user_ui_language().empty());  // "en-US" and the like

    auto path = windows_backend::program_path();
    ASSERT_TRUE(path);
    // Ties the test to the name of its executable; renaming the target also breaks the argument
    // and known-folder tests.
    EXPECT_TRUE(path->ends_with("windows_backend_tests.exe")) << *path;
    EXPECT_GE(windows_backend::windows_version().major, 10u);  // the prefix reports Windows 10
    EXPECT_EQ(platform.system().os_name(), "windows");
    EXPECT_TRUE(platform.scheme_registry().open_key(RegistryRoot::CurrentUser, "Software"));
    EXPECT_EQ(platform.notifications().os_major_version(), windows_backend::windows_version().major);
}

TEST(Arguments, TheCommandLineAsUtf8) {
    // With no argv to read from, the arguments have to come from the process's own command line.
    auto args = process_arguments(0, nullptr);
    ASSERT_FALSE(args.empty());
    EXPECT_NE(args[0].find("windows_backend_tests"), std::string::npos) << args[0];
}

// Keeps the kinds of the events in order of arrival. The handler holds a pointer to this object,
// so it must outlive the window: tests declare it first, and it is then destroyed last, after any
// event the window reports while going away.
struct Recorder {
    std::vector<WindowEventKind> kinds;
    WindowEventHandler handler() {
        return [this](const WindowEvent& e) { kinds.push_back(e.kind); };
    }
    bool saw(WindowEventKind k) const { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); }
};

WindowOptions main_window_options() {
    WindowOptions o;
    // The letters outside ASCII make the title comparisons a check of the conversion between UTF-8
    // and Windows' UTF-16 as well.
    o.title = "Kelvaro - Học tiếng Đức";
    o.width = 1280, o.height = 860;
    o.min_width = 900, o.min_height = 600;
    o.center = true;
    return o;
}

TEST_F(Backend, WindowSizedAndCentredInLogicalUnits) {
    Recorder events;
    auto made = platform.windows().create_window(main_window_options(), events.handler());
    ASSERT_TRUE(made) << made.error();
    // The first dereference opens the result, the second the owning pointer. The cast reaches
    // hwnd(), which the tests need for asking Win32 directly.
    auto& window = static_cast<Win32Window&>(**made);
    HWND hwnd = window.hwnd();
    EXPECT_EQ(window.title(), "Kelvaro - Học tiếng Đức");

    const UINT dpi = GetDpiForWindow(hwnd);
    RECT client{}, outer{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &outer);
    // The requested size is that of the client area, in units of 1/96 inch. At 144 DPI, 1280 by
    // 860 becomes 1920 by 1290 pixels.
    EXPECT_EQ(client.right, MulDiv(1280, int(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(860, int(dpi), 96));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    // A frame wider than the work area has no equal margins to compare, so centring is then not
    // checked.
    if (work.right - work.left >= outer.right - outer.left) {
        // An odd remainder cannot be split evenly: a work area of 1921 pixels and a frame of 1296
        // leave 625, which gives margins of 312 and 313.
        EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1);
        EXPECT_LE(std::abs((outer.top - work.top) - (work.bottom - outer.bottom)), 1);
    }

    // Too small a size is held at the minimum, as a user's drag would be.
    SetWindowPos(hwnd, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // The minimum also applies to the client area and scales with the DPI: 900 by 600 at 96 DPI,
    // 1350 by 900 at 144.
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, MulDiv(900, int(dpi), 96));
    EXPECT_EQ(client.bottom, MulDiv(600, int(dpi), 96));
}

TEST_F(Backend, ShowAndFocusLeaveAMinimisedWindowMinimised) {
    Recorder events;
    auto made = platform.windows().create_window(main_window_options(), events.handler());
    ASSERT_TRUE(made);
    auto& window = **made;
    HWND hwnd = static_cast<Win32Window&>(window).hwnd();
    ShowWindow(hwnd, SW_MINIMIZE);
    ASSERT_TRUE(window.is_minimized());
    EXPECT_TRUE(window.show());
    EXPECT_TRUE(window.focus());
    EXPECT_TRUE(window.is_minimized());
    // Unlike show and focus, this does take the window out of the minimised state, straight to
    // maximised.
    ASSERT_TRUE(window.toggle_maximize());
    EXPECT_TRUE(IsZoomed(hwnd));
}

// Closing asks first; the window goes only when the program destroys it, and then says so once.
TEST_F(Backend, CloseAsksAndDestroyReports) {
    Recorder events;
    auto made = platform.windows().create_window(main_window_options(), events.handler());
    ASSERT_TRUE(made);
    auto& window = **made;
    HWND hwnd = static_cast<Win32Window&>(window).hwnd();
    // Sending calls the window procedure directly, so the event is recorded on return and no loop
    // has to run.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(events.saw(WindowEventKind::CloseRequested));
    EXPECT_TRUE(IsWindow(hwnd));
    window.destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(std::count(events.kinds.begin(), events.kinds.end(), WindowEventKind::Destroyed), 1);
    // The object outlives its native window: operations on it now fail, while the title can still
    // be read.
    EXPECT_FALSE(window.show());
    EXPECT_EQ(window.title(), "Kelvaro - Học tiếng Đức");
}

// Window events that arrive while a creation step is awaited reach the application only after it,
// behind the tasks held meanwhile, and not at all when their window object went first.
TEST_F(Backend, WindowEventsWaitWhileACreationStepIsAwaited) {
    static WindowsPlatform* current;
    static std::vector<std::string>* order;
    static HWND kept_hwnd, dropped_hwnd;
    // Points at the owning pointer itself, so that a task can release the window in the middle of
    // the loop.
    static std::unique_ptr<Window>* dropped;
    static bool fired;
    std::vector<std::string> seen;
    auto options = main_window_options();
    options.visible = false;
    auto kept = platform.windows().create_window(options, [&](const WindowEvent& e) {
        // Other kinds are ignored, or events such as the one for a destroyed window would mix into
        // the expected order.
        if (e.kind == WindowEventKind::CloseRequested) seen.push_back("kept: close");
    });
    auto gone = platform.windows().create_window(options, [&](const WindowEvent& e) {
        if (e.kind == WindowEventKind::CloseRequested) seen.push_back("gone: close");
    });
    ASSERT_TRUE(kept && gone);
    current = &platform, order = &seen, fired = false, dropped = &*gone;
    kept_hwnd = static_cast<Win32Window&>(**kept).hwnd(), dropped_hwnd = static_cast<Win32Window&>(**gone).hwnd();
    platform.event_loop().run([&] {
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            current->event_loop().post([] { order->push_back("task"); });
            // Queued ahead of the close messages, so this window object is gone by the time its
            // held event would be delivered.
            current->event_loop().post([] { dropped->reset(); });
            // Posted, not sent: a sent message would reach the window procedure here, before the
            // wait has begun.
            PostMessageW(kept_hwnd, WM_CLOSE, 0, 0);
            PostMessageW(dropped_hwnd, WM_CLOSE, 0, 0);
            const UINT_PTR step = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) { fired = true; });
            EXPECT_TRUE(current->event_loop().pump_until([] { return fired; }));
            KillTimer(nullptr, step);
            order->push_back("awaited");
            current->event_loop().post([] { current->event_loop().quit(); });
        });
    });
    // The wait ends first, then the held queue runs in order: the task, the release of the second
    // window, and the first window's close event. The second window's event has no receiver left
    // and leaves no entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"awaited", "task", "kept: close"}));
    EXPECT_TRUE(IsWindow(kept_hwnd));  // a close request only asks
}

// What the window reports of itself matches what Win32 says from outside, and follows its changes.
TEST_F(Backend, WindowInfo) {
    auto options = main_window_options();
    options.focus = true;
    auto made = platform.windows().create_window(options, {});
    ASSERT_TRUE(made) << made.error();
    auto& window = static_cast<Win32Window&>(**made);
    HWND hwnd = window.hwnd();
    const int dpi = int(GetDpiForWindow(hwnd));

    auto info = window.info();
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->inner.size, (Size{MulDiv(1280, dpi, 96), MulDiv(860, dpi, 96)}));
    EXPECT_DOUBLE_EQ(info->scale_factor, dpi / 96.0);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    // A RECT holds edges while Bounds holds a position and a size, so width and height are
    // differences.
    EXPECT_EQ(info->outer, (Bounds{{int(outer.left), int(outer.top)},
                                   {int(outer.right - outer.left), int(outer.bottom - outer.top)}}));
    // The client area sits inside the frame.
    EXPECT_GE(info->inner.position.x, info->outer.position.x);
    EXPECT_GT(info->inner.position.y, info->outer.position.y);  // below the caption
    EXPECT_LE(info->inner.position.x + info->inner.size.width, info->outer.position.x + info->outer.size.width);
    EXPECT_TRUE(info->visible);
    EXPECT_FALSE(info->maximized);
    EXPECT_FALSE(info->minimized);
    EXPECT_FALSE(info->fullscreen);
    EXPECT_TRUE(info->decorated && info->resizable && info->maximizable && info->minimizable && info->closable);
    EXPECT_TRUE(info->enabled);
    EXPECT_FALSE(info->always_on_top);

    ASSERT_TRUE(window.toggle_maximize());
    EXPECT_TRUE(window.info()->maximized);
    // Changed through Win32 behind the object's back, so info() has to ask the system and not
    // repeat what the object last did.
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(window.info()->minimized);
    EnableWindow(hwnd, FALSE);
    EXPECT_FALSE(window.info()->enabled);
    window.destroy();
    // A destroyed window gives an error, not its last known state.
    EXPECT_FALSE(window.info());
}

TEST_F(Backend, WindowInfoFlagsFromTheOptions) {
    auto options = main_window_options();
    options.visible = false;
    // Minimising is left on, to show that each flag is carried over separately.
    options.resizable = options.maximizable = options.closable = false;
    options.always_on_top = true;
    auto made = platform.windows().create_window(options, {});
    ASSERT_TRUE(made) << made.error();
    auto info = (*made)->info();
    ASSERT_TRUE(info) << info.error();
    EXPECT_FALSE(info->visible);
    EXPECT_FALSE(info->resizable);
    EXPECT_FALSE(info->maximizable);
    EXPECT_TRUE(info->minimizable);
    EXPECT_FALSE(info->closable);
    EXPECT_TRUE(info->always_on_top);
    EXPECT_FALSE(info->focused);

    options = main_window_options();
    options.decorations = false;
    auto frameless = platform.windows().create_window(options, {});
    ASSERT_TRUE(frameless);
    info = (*frameless)->info();
    EXPECT_FALSE(info->decorated);
    // Without decorations there is no frame, so the client area covers the whole window.
    EXPECT_EQ(info->inner, info->outer);
}

// The theme is the user's apps setting; without one the OS says nothing.
TEST_F(Backend, WindowThemeFromThePersonalisationSetting) {
    constexpr wchar_t key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD saved = 0, size = sizeof saved;
    // Remembers whether the value existed at all, so that the end of the test can either put it
    // back or leave it absent.
    const bool had = RegGetValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &saved,
                                  &size) == ERROR_SUCCESS;
    const auto set = [&](DWORD light) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &light, sizeof light),
                  ERROR_SUCCESS);
    };
    auto made = platform.windows().create_window(main_window_options(), {});
    ASSERT_TRUE(made);
    auto& window = **made;

    set(0);
    // No settings message is sent after the write, so info() must read the registry at the time of
    // the call: 0 is dark, 1 is light, a missing value is no theme.
    EXPECT_EQ(window.info()->theme, Theme::Dark);
    set(1);
    EXPECT_EQ(window.info()->theme, Theme::Light);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    EXPECT_EQ(window.info()->theme, std::nullopt);
    // If there was no value before, the deletion above has already brought back the initial state.
    if (had) set(saved);
}

TEST_F(Backend, MonitorsAndThePointer) {
    const auto monitors = platform.screens().monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(std::count_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; }), 1);
    for (const auto& m : monitors) {
        EXPECT_TRUE(m.name && !m.name->empty());  // "\\.\DISPLAY1"
        EXPECT_GT(m.bounds.size.width, 0);
        EXPECT_GE(m.scale_factor, 1.0);
        EXPECT_GE(m.work_area.position.x, m.bounds.position.x);
        EXPECT_GE(m.work_area.position.y, m.bounds.position.y);
        EXPECT_LE(m.work_area.size.width, m.bounds.size.width);
        EXPECT_LE(m.work_area.size.height, m.bounds.size.height);
    }
    const auto& primary = *std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // Win32 places the origin of the virtual desktop at the primary monitor's top left corner;
    // other monitors may have negative positions.
    EXPECT_EQ(primary.bounds.position, (Point{0, 0}));
    EXPECT_EQ(primary.bounds.size, (Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));

    // Moves the real pointer. The two coordinates differ, so swapping them would be noticed.
    ASSERT_TRUE(SetCursorPos(123, 234));
    auto cursor = platform.screens().cursor_position();
    ASSERT_TRUE(cursor) << cursor.error();
    EXPECT_EQ(*cursor, (Point{123, 234}));
}

TEST_F(Backend, KnownFolders) {
    const auto folder = [&](KnownFolder f) { return platform.system().known_folder(f).value_or("!"); };
    // Every folder the system has is a full path, without a trailing separator.
    for (const auto f : {KnownFolder::Audio, KnownFolder::Cache, KnownFolder::Config, KnownFolder::Data,
                         KnownFolder::LocalData, KnownFolder::Document, KnownFolder::Download, KnownFolder::Picture,
                         KnownFolder::Public, KnownFolder::Video, KnownFolder::Desktop, KnownFolder::Font,
                         KnownFolder::Home, KnownFolder::Template, KnownFolder::Temp, KnownFolder::ProgramFolder}) {
        const auto path = folder(f);
        EXPECT_EQ(path.substr(1, 2), ":\\") << int(f) << ": " << path;
        // A drive root such as "C:\" is three characters long and keeps its separator.
        EXPECT_FALSE(path.size() > 3 && path.ends_with("\\")) << int(f) << ": " << path;
    }
    EXPECT_EQ(folder(KnownFolder::Cache), *platform.system().local_app_data_folder());
    EXPECT_EQ(folder(KnownFolder::LocalData), folder(KnownFolder::Cache));
    EXPECT_EQ(folder(KnownFolder::Config), folder(KnownFolder::Data));
    EXPECT_NE(folder(KnownFolder::Data), folder(KnownFolder::LocalData));  // roaming, not local
    EXPECT_TRUE(folder(KnownFolder::Data).starts_with(folder(KnownFolder::Home))) << folder(KnownFolder::Data);
    const auto program = *windows_backend::program_path();
    // The program folder is the directory of the running executable, so adding the file name back
    // must give the full path.
    EXPECT_EQ(folder(KnownFolder::ProgramFolder) + "\\windows_backend_tests.exe", program);
    // These two have no folder on Windows, and the answer is an empty optional, not a substitute
    // path.
    EXPECT_EQ(platform.system().known_folder(KnownFolder::Executable), std::nullopt);
    EXPECT_EQ(platform.system().known_folder(KnownFolder::Runtime), std::nullopt);
}

}  // namespace
