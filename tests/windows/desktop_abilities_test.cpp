// The program's hot keys, scheme registration and toasts on the real Win32 API (under Wine here):
// the whole program runs on the Windows backend; only its page is a stand-in, which sends the
// page's calls to the program's "ipc" scheme handler as the web view would and records what the
// program evaluates in it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "groups/deep_link/registration.hpp"
#include "lib.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/toast_events.hpp"
#include "platform/windows/win32_scheme_registry.hpp"
#include "platform/windows/windows_platform.hpp"
#include "platform/windows/winrt_notifications.hpp"
#include "platform/windows/winrt_toast_abi.hpp"

using namespace kelvaro;
using namespace kelvaro::platform;
using windows_backend::Win32EventLoop;
using windows_backend::WindowsPlatform;
using namespace std::chrono_literals;

namespace {

constexpr wchar_t holder_env[] = L"KELVARO_TEST_HOLD_HOTKEY";
constexpr wchar_t held_event[] = L"Local\\KelvaroTestHotKeyHeld";
constexpr wchar_t release_event[] = L"Local\\KelvaroTestHotKeyRelease";

// The other process: holds Ctrl+Shift+K until told to let go.
TEST(OtherProcess, HoldsCtrlShiftK) {
    if (!GetEnvironmentVariableW(holder_env, nullptr, 0)) GTEST_SKIP() << "run by the hot-key tests only";
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 'K'));
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, held_event);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, release_event);
    ASSERT_TRUE(held && release);
    SetEvent(held);
    WaitForSingleObject(release, 60000);
    UnregisterHotKey(nullptr, 1);
}

// Starts this test program again as the other process; it lets go when this object ends.
class OtherProcessHolding {
public:
    OtherProcessHolding() {
        held_ = CreateEventW(nullptr, TRUE, FALSE, held_event);
        release_ = CreateEventW(nullptr, TRUE, FALSE, release_event);
        wchar_t exe[MAX_PATH];
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring line = L"\"" + std::wstring(exe) + L"\" --gtest_filter=OtherProcess.HoldsCtrlShiftK";
        SetEnvironmentVariableW(holder_env, L"1");
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_);
        SetEnvironmentVariableW(holder_env, nullptr);
        holding_ = started_ && WaitForSingleObject(held_, 30000) == WAIT_OBJECT_0;
    }
    ~OtherProcessHolding() {
        SetEvent(release_);
        if (started_) {
            WaitForSingleObject(process_.hProcess, 30000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        CloseHandle(held_);
        CloseHandle(release_);
    }
    bool holding() const { return holding_; }

private:
    HANDLE held_ = nullptr, release_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false, holding_ = false;
};

// The page in the program's main window: alive, records evaluated scripts.
class PageStandIn final : public WebView {
public:
    explicit PageStandIn(WebViewOptions options) : options(std::move(options)) {}
    void evaluate_script(const std::string& script) override {
        std::lock_guard lock(mutex);
        evaluated.push_back(script);
        changed.notify_all();
    }
    std::string url() const override { return options.url; }
    void load_url(const std::string&) override {}
    void show_builtin_page(const std::string&) override {}
    bool is_alive() const override { return true; }
    std::expected<Bounds, std::string> bounds() const override { return Bounds{{0, 0}, {1280, 860}}; }

    WebViewOptions options;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> evaluated;  // guarded by mutex
};

// The web engine of the test: every web view is the stand-in page.
class StandInEngine final : public WebEngine {
public:
    CustomSchemeForm custom_scheme_form() const override { return CustomSchemeForm::HttpHost; }
    bool probe_webview_runtime() override { return true; }
    void show_missing_runtime_notice(const MissingRuntimeNotice&) override {}
    std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window&,
                                                                        const WebViewOptions& options) override {
        auto view = std::make_unique<PageStandIn>(options);
        page.set_value(view.get());
        return view;
    }

    std::promise<PageStandIn*> page;
};

// The Windows backend, with the stand-in page in place of the web view.
class ProgramPlatform final : public Platform {
public:
    Win32EventLoop& event_loop() override { return real.event_loop(); }
    Windows& windows() override { return real.windows(); }
    Menus& menus() override { return real.menus(); }
    Tray& tray() override { return real.tray(); }
    WebEngine& web_engine() override { return engine; }
    Screens& screens() override { return real.screens(); }
    System& system() override { return real.system(); }
    SchemeRegistry& scheme_registry() override { return real.scheme_registry(); }
    Notifications& notifications() override { return real.notifications(); }
    HotKeys& hotkeys() override { return real.hotkeys(); }

    WindowsPlatform real;
    StandInEngine engine;
};

struct Outcome {
    bool ok = false;
    nlohmann::json value;
};

// Calls the program as its page does, from the test's own thread.
class Page {
public:
    Page(ProgramPlatform& platform, PageStandIn& view) : platform_(platform), view_(view) {
        for (const auto& script : view.options.init_scripts) {
            constexpr std::string_view marker = "window.__kelvaroTestInvokeKey = ";
            if (auto at = script.find(marker); at != std::string::npos)
                key_ =
                    nlohmann::json::parse(script.substr(at + marker.size(), script.find(';', at) - at - marker.size()))
                        .get<std::string>();
        }
    }

    Outcome invoke(const std::string& group, const std::string& command, const nlohmann::json& payload) {
        HttpRequest request{"POST",
                            "http://ipc.localhost/plugin%3A" + group + "%7C" + command,
                            {{"Content-Type", "application/json"},
                             {"Origin", "http://localhost:9003"},
                             {"Sash-Invoke-Key", key_},
                             {"Sash-Callback", "11"},
                             {"Sash-Error", "22"}},
                            payload.dump()};
        auto answer = std::make_shared<std::promise<HttpResponse>>();
        auto future = answer->get_future();
        platform_.event_loop().post([this, request = std::move(request), answer]() mutable {
            for (auto& [name, handler] : view_.options.schemes)
                if (name == "ipc")
                    handler(std::move(request), [answer](HttpResponse r) { answer->set_value(std::move(r)); });
        });
        if (future.wait_for(30s) != std::future_status::ready) return {false, "no answer"};
        HttpResponse response = future.get();
        bool ok = false;
        for (const auto& [name, value] : response.headers)
            if (name == "Sash-Response") ok = value == "ok";
        return {ok, nlohmann::json::parse(response.body)};
    }

    // Waits until the page has been sent `count` scripts that contain `text`.
    bool wait_for_scripts(const std::string& text, std::size_t count) {
        std::unique_lock lock(view_.mutex);
        return view_.changed.wait_for(lock, 10s, [&] {
            std::size_t found = 0;
            for (const auto& s : view_.evaluated) found += s.find(text) != std::string::npos;
            return found >= count;
        });
    }
    std::vector<std::string> scripts_with(const std::string& text) {
        std::lock_guard lock(view_.mutex);
        std::vector<std::string> found;
        for (const auto& s : view_.evaluated)
            if (s.find(text) != std::string::npos) found.push_back(s);
        return found;
    }

private:
    ProgramPlatform& platform_;
    PageStandIn& view_;
    std::string key_;
};

// Key presses as the keyboard makes them, into the system's input queue.
void send_keys(std::initializer_list<WORD> keys, bool up) {
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::wstring read_string(HKEY root, const std::wstring& key, const wchar_t* name) {
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_ANY, &type, data, &size) != ERROR_SUCCESS) return L"<none>";
    if (type != REG_SZ) return L"<type " + std::to_wstring(type) + L">";
    return std::wstring(data);
}

bool key_exists(HKEY root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void set_string(HKEY root, const wchar_t* path, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Runs the program on the Windows backend and `drive` as its page on another thread; the program
// ends when `drive` is done.
void with_program(const std::function<void(Page&)>& drive) {
    _putenv_s("KELVARO_TEST_INSTRUMENTS", "1");
    ProgramPlatform platform;
    auto page_ready = platform.engine.page.get_future();
    std::thread driver([&] {
        if (page_ready.wait_for(60s) == std::future_status::ready) {
            Page page(platform, *page_ready.get());
            drive(page);
        } else {
            ADD_FAILURE() << "the program made no page";
        }
        platform.event_loop().post([&] { platform.event_loop().quit(); });
    });
    const int status = run_with(platform, {"kelvaro.exe"});
    driver.join();
    EXPECT_EQ(status, 0);
    _putenv_s("KELVARO_TEST_INSTRUMENTS", "");
}

TEST(Program, HotKeysTakenElsewhereRefusedAndPressesArriveOnTheChannel) {
    OtherProcessHolding other;
    ASSERT_TRUE(other.holding());
    with_program([](Page& page) {
        // Taken by the other process: the first text stays registered, the third is not tried.
        Outcome taken = page.invoke(
            "global-shortcut", "register",
            {{"shortcuts", {"Ctrl+Alt+F7", "CommandOrControl+Shift+K", "Ctrl+Alt+F8"}}, {"handler", "__CHANNEL__:7"}});
        EXPECT_FALSE(taken.ok);
        EXPECT_EQ(taken.value,
                  "HotKey already registered: HotKey { mods: Modifiers(CONTROL | SHIFT), key: KeyK, id: 34078749 }");
        EXPECT_EQ(page.invoke("global-shortcut", "is_registered", {{"shortcut", "Ctrl+Alt+F7"}}).value, true);
        EXPECT_EQ(page.invoke("global-shortcut", "is_registered", {{"shortcut", "Ctrl+Shift+K"}}).value, false);
        EXPECT_EQ(page.invoke("global-shortcut", "is_registered", {{"shortcut", "Ctrl+Alt+F8"}}).value, false);
        // A typing key alone would take typing from every program: refused, nothing asked of the system.
        Outcome letter =
            page.invoke("global-shortcut", "register", {{"shortcuts", {"Q"}}, {"handler", "__CHANNEL__:7"}});
        EXPECT_FALSE(letter.ok);
        EXPECT_TRUE(letter.value.get<std::string>().starts_with("Refused hotkey: \"Q\"")) << letter.value;
        EXPECT_EQ(page.invoke("global-shortcut", "is_registered", {{"shortcut", "Q"}}).value, false);
        // ENTER and NUMPADENTER ask for the same virtual key.
        EXPECT_TRUE(
            page.invoke("global-shortcut", "register", {{"shortcuts", {"Alt+Enter"}}, {"handler", "__CHANNEL__:8"}})
                .ok);
        EXPECT_EQ(page.invoke("global-shortcut", "register",
                              {{"shortcuts", {"Alt+NumpadEnter"}}, {"handler", "__CHANNEL__:8"}})
                      .value,
                  "HotKey already registered: HotKey { mods: Modifiers(ALT), key: NumpadEnter, id: 65637 }");
        EXPECT_EQ(page.invoke("global-shortcut", "unregister", {{"shortcuts", {"Ctrl+Alt+F8"}}}).value,
                  "Failed to unregister hotkey: HotKey { mods: Modifiers(ALT | CONTROL), key: F8, id: 589991 }");

        // A press: one "Pressed" at once, one "Released" once the key is up, in the normal form.
        ASSERT_TRUE(page.invoke("global-shortcut", "register",
                                {{"shortcuts", {"CmdOrCtrl+Shift+a"}}, {"handler", "__CHANNEL__:9"}})
                        .ok);
        send_keys({VK_CONTROL, VK_SHIFT, 'A'}, false);
        ASSERT_TRUE(page.wait_for_scripts("\"Pressed\"", 1));
        std::this_thread::sleep_for(100ms);  // held: nothing more
        EXPECT_EQ(page.scripts_with("\"Released\"").size(), 0u);
        send_keys({'A', VK_SHIFT, VK_CONTROL}, true);
        ASSERT_TRUE(page.wait_for_scripts("\"Released\"", 1));
        const auto pressed = page.scripts_with("\"Pressed\"");
        const auto released = page.scripts_with("\"Released\"");
        ASSERT_EQ(pressed.size(), 1u);
        ASSERT_EQ(released.size(), 1u);
        for (const auto& script : {pressed[0], released[0]}) {
            EXPECT_NE(script.find("deliver([9"), std::string::npos) << script;
            EXPECT_NE(script.find("\"shortcut\":\"shift+control+KeyA\",\"id\":34078739"), std::string::npos) << script;
        }
    });
    // The program let go of its hot keys when it ended: another registration of them succeeds.
    ASSERT_TRUE(RegisterHotKey(nullptr, 2, MOD_ALT | MOD_CONTROL | MOD_NOREPEAT, VK_F7));
    UnregisterHotKey(nullptr, 2);
}

TEST(Program, ToastsFailQuietlyAndNotifyAnswersNull) {
    with_program([](Page& page) {
        Outcome answer = page.invoke("notification", "notify",
                                     {{"options", {{"title", "Chào"}, {"body", "a < b & c"}, {"sound", "IM"}}}});
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.value, nullptr);
        std::this_thread::sleep_for(100ms);  // the toast's task runs and fails on a worker
    });
}

// A toast on a thread of its own, as the program's workers show them. Wine registers no toast
// classes: the activation fails for that reason, not for the thread's missing apartment.
TEST(Toasts, FailOnAThreadWithoutApartmentForTheMissingClassesOnly) {
    auto notifications = windows_backend::make_winrt_notifications();
    NotificationRecord record;
    record.title = "t";
    std::expected<void, std::string> shown;
    std::thread([&] {
        shown = notifications->show(record, "<toast><visual><binding template=\"ToastGeneric\"/></visual></toast>");
    }).join();
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().find("0x800401F0"), std::string::npos) << shown.error();  // CO_E_NOTINITIALIZED
    EXPECT_NE(shown.error().find("activating the XML document failed"), std::string::npos) << shown.error();
}

// The delegates a toast is given for its Activated and Dismissed events, called as the system calls
// them: each answers for its own delegate interface (and IUnknown, IAgileObject) only, tells its key
// and kind from any thread, and is freed with its last reference; a stopped sink tells nothing.
TEST(Toasts, DelegatesTellTheirToastsEvents) {
    using namespace windows_backend::winrt_abi;
    struct Case {
        NotificationEventKind kind;
        GUID own, other;
    };
    const Case cases[] = {
        {NotificationEventKind::Clicked, iid_toast_activated_handler, iid_toast_dismissed_handler},
        {NotificationEventKind::Closed, iid_toast_dismissed_handler, iid_toast_activated_handler},
    };
    for (const auto& c : cases) {
        auto sink = std::make_shared<windows_backend::ToastEventSink>();
        std::vector<std::pair<std::uint64_t, NotificationEventKind>> told;
        std::mutex mutex;
        sink->set([&](const NotificationEvent& e) {
            std::lock_guard lock(mutex);
            told.emplace_back(e.key, e.kind);
        });
        void* handler = windows_backend::make_toast_handler(c.kind, 42, sink);
        ASSERT_NE(handler, nullptr);
        const auto& slots = *static_cast<Object<ToastHandlerSlots>*>(handler)->vtbl;
        void* same = nullptr;
        for (const GUID& iid : {c.own, iid_unknown, iid_agile_object}) {
            ASSERT_EQ(slots.unknown.QueryInterface(handler, iid, &same), S_OK);
            EXPECT_EQ(same, handler);
            slots.unknown.Release(handler);
        }
        EXPECT_EQ(slots.unknown.QueryInterface(handler, c.other, &same), E_NOINTERFACE);
        EXPECT_EQ(same, nullptr);
        std::thread([&] { EXPECT_EQ(slots.Invoke(handler, nullptr, nullptr), S_OK); }).join();
        sink->set({});
        EXPECT_EQ(slots.Invoke(handler, nullptr, nullptr), S_OK);
        EXPECT_EQ(told, (std::vector<std::pair<std::uint64_t, NotificationEventKind>>{{42, c.kind}}));
        EXPECT_EQ(slots.unknown.Release(handler), 0U);
    }
}

TEST(Program, SchemeRegistrationWritesAndReadsTheClassKeys) {
    const wchar_t* user_key = L"Software\\Classes\\kelvaro";
    RegDeleteTreeW(HKEY_CURRENT_USER, user_key);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, user_key);
    auto exe = windows_backend::program_path();
    ASSERT_TRUE(exe);
    const std::wstring path = windows_backend::wide(groups::deep_link::without_verbatim_prefix(*exe));
    const std::wstring command = L"\"" + path + L"\" \"%1\"";

    with_program([&](Page& page) {
        auto deep_link = [&](const std::string& command, const std::string& protocol) {
            return page.invoke("kelvaro-test", "deep_link", {{"command", command}, {"protocol", protocol}});
        };
        // The page itself may not register.
        EXPECT_FALSE(page.invoke("deep-link", "register", {{"protocol", "kelvaro"}}).ok);
        for (const char* bad : {"", "kel\\varo", "1kelvaro"}) {
            EXPECT_FALSE(deep_link("register", bad).ok) << bad;
            EXPECT_FALSE(deep_link("is_registered", bad).ok) << bad;
        }
        EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, user_key));

        ASSERT_EQ(deep_link("register", "kelvaro").value, nullptr);
        EXPECT_EQ(read_string(HKEY_CURRENT_USER, user_key, nullptr), L"URL:app.kelvaro.desktop protocol");
        EXPECT_EQ(read_string(HKEY_CURRENT_USER, user_key, L"URL Protocol"), L"");
        EXPECT_EQ(read_string(HKEY_CURRENT_USER, L"Software\\Classes\\kelvaro\\DefaultIcon", nullptr), path + L",0");
        EXPECT_EQ(read_string(HKEY_CURRENT_USER, L"Software\\Classes\\kelvaro\\shell\\open\\command", nullptr),
                  command);

        // HKEY_CLASSES_ROOT merges the user's classes over the machine's on Windows; Wine shows
        // the machine's only. The same data under the machine's classes makes both read alike.
        set_string(HKEY_LOCAL_MACHINE, L"Software\\Classes\\kelvaro\\shell\\open\\command",
                   read_string(HKEY_CURRENT_USER, L"Software\\Classes\\kelvaro\\shell\\open\\command", nullptr));
        EXPECT_EQ(deep_link("is_registered", "kelvaro").value, true);
        // The executable moved.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            set_string(root, L"Software\\Classes\\kelvaro\\shell\\open\\command",
                       L"\"C:\\elsewhere\\kelvaro.exe\" \"%1\"");
        EXPECT_EQ(deep_link("is_registered", "kelvaro").value, false);
        // Not a string.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            HKEY key = nullptr;
            RegCreateKeyExW(root, L"Software\\Classes\\kelvaro\\shell\\open\\command", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &key, nullptr);
            const DWORD number = 1;
            RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
            RegCloseKey(key);
        }
        Outcome invalid = deep_link("is_registered", "kelvaro");
        EXPECT_FALSE(invalid.ok);
        EXPECT_TRUE(invalid.value.get<std::string>().ends_with(" (0x0000000D)")) << invalid.value;

        // Both hives' keys go; a scheme without keys is no error.
        EXPECT_EQ(deep_link("unregister", "kelvaro").value, nullptr);
        EXPECT_FALSE(key_exists(HKEY_CURRENT_USER, user_key));
        EXPECT_FALSE(key_exists(HKEY_LOCAL_MACHINE, user_key));
        EXPECT_EQ(deep_link("is_registered", "kelvaro").value, false);
        EXPECT_EQ(deep_link("unregister", "kelvaro").value, nullptr);
    });
}

TEST(SchemeRegistry, SystemErrorsAsTextAndCode) {
    auto registry = windows_backend::make_win32_scheme_registry();
    auto missing = registry->delete_tree(RegistryRoot::CurrentUser, "Software\\Classes\\kelvaro-none");
    ASSERT_FALSE(missing);
    const std::string text = groups::deep_link::system_error_text(*registry, missing.error());
    EXPECT_TRUE(text.ends_with(" (0x00000002)") && text.size() > 13) << text;
    // No message for the code: the code alone.
    EXPECT_EQ(groups::deep_link::system_error_text(*registry, 0x2000ABCDu), "0x2000ABCD");
    // An empty path never names the whole root.
    EXPECT_FALSE(registry->delete_tree(RegistryRoot::CurrentUser, ""));
    EXPECT_TRUE(key_exists(HKEY_CURRENT_USER, L"Software"));
}

}  // namespace
