// Main-thread-only platform calls made from another thread end the process in builds with
// assertions, naming the call, so that a test making such a call fails.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/double/fake_platform.hpp"
#include "platform/double/fake_tray.hpp"

using namespace kelvaro::platform;
using FakePlatform = kelvaro::platform::testing::FakePlatform;

namespace {

#if !defined(NDEBUG) && !defined(_WIN32)  // death tests re-run the binary; under Wine that is slow

TrayIconOptions tray_options() {
    TrayIconOptions options;
    options.id = "t";
    return options;
}

struct Objects {
    FakePlatform platform;
    std::unique_ptr<Window> window = platform.create_window({}, [](const WindowEvent&) {}).value();
    std::unique_ptr<WebView> view = platform.create_webview(*window, {}).value();
    std::unique_ptr<TrayIcon> tray = platform.create_tray_icon(tray_options()).value();
    HotKeys& hotkeys = platform.hotkeys();
};

TEST(MainThreadDeathTest, EachKindOfMainThreadCallFromAWorkerEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* call;  // as the message names it
        std::function<void(Objects&)> make;
    };
    const Case cases[] = {
        {"create_window", [](Objects& o) { (void)o.platform.create_window({}, [](const WindowEvent&) {}); }},
        {"show", [](Objects& o) { (void)o.window->show(); }},
        {"evaluate_script", [](Objects& o) { o.view->evaluate_script("1"); }},
        {"set_tooltip", [](Objects& o) { o.tray->set_tooltip("x"); }},
        {"register_hotkey", [](Objects& o) { (void)o.hotkeys.register_hotkey(0, 0x41, 1); }},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                Objects objects;
                std::thread([&] { c.make(objects); }).join();
            },
            std::string(c.call) + ".*is main-thread only, and was called from another thread")
            << c.call;
        Objects objects;  // the same calls on the main thread pass
        c.make(objects);
    }
}

#endif

}  // namespace
