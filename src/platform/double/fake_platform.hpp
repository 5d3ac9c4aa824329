#pragma once
// An in-process platform for unit tests: windows are records, the loop is a task queue, and every
// request is written to `log` so tests can check what the program asked for and in which order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/double/fake_hotkeys.hpp"
#include "platform/double/fake_notifications.hpp"
#include "platform/double/fake_registry.hpp"
#include "platform/platform.hpp"

namespace kelvaro::platform::testing {

class FakePlatform;
class FakeTrayIcon;  // fake_tray.hpp

class FakeWindow final : public Window {
public:
    FakeWindow(FakePlatform& platform, WindowOptions options, WindowEventHandler on_event);
    ~FakeWindow() override;
    std::expected<void, std::string> show() override;
    std::expected<void, std::string> focus() override;
    std::string title() const override {
        expect_main_thread();
        return options.title;
    }
    bool is_minimized() const override {
        expect_main_thread();
        return minimized;
    }
    std::expected<void, std::string> unminimize() override;
    std::expected<void, std::string> toggle_maximize() override {
        expect_main_thread();
        maximized = !maximized;
        return {};
    }
    std::expected<void, std::string> set_menu(std::vector<MenuItemOptions> menu, MenuChoiceHandler on_choice) override;
    void destroy() override;
    // `state` with the flags this double keeps itself (visible, focused, minimised, maximised).
    std::expected<WindowInfo, std::string> info() const override;

    // Delivers an event as the OS would.
    void emit(const WindowEvent& event) { on_event(event); }

    FakePlatform& platform;
    WindowOptions options;
    WindowEventHandler on_event;
    bool visible, focused = false, minimized = false, maximized = false, destroyed = false;
    bool fail_show = false, fail_focus = false;
    WindowInfo state;  // geometry, scale, theme and the remaining flags, as a test sets them
    std::vector<MenuItemOptions> menu_bar;
    MenuChoiceHandler on_menu_bar;
};

// A menu as shown, with what a user's choice in it does: the entry `id` is looked up through the
// submenus; a disabled or missing entry, a separator or a submenu gives false; a check entry
// flips its mark first, as the OS does.
bool choose_in(std::vector<MenuItemOptions>& menu, const MenuChoiceHandler& on_choice, const std::string& id);

class FakeWebView final : public WebView {
public:
    FakeWebView(FakePlatform& platform, WebViewOptions options);
    ~FakeWebView() override;
    void evaluate_script(const std::string& script) override;
    std::string url() const override {
        expect_main_thread();
        return options.url;
    }
    bool is_alive() const override { return alive; }
    void load_url(const std::string& url) override { loads.push_back(url); }
    void show_builtin_page(const std::string& html) override { builtin_pages.push_back(html); }
    std::expected<Bounds, std::string> bounds() const override;
    std::optional<std::chrono::steady_clock::time_point> last_input() const override { return input; }

    FakePlatform& platform;
    WebViewOptions options;
    std::vector<std::string> evaluated;
    std::vector<std::string> loads;          // load_url's addresses, in order
    std::vector<std::string> builtin_pages;  // show_builtin_page's pages, in order
    bool alive = true;
    Bounds area{{0, 0}, {1280, 860}};
    std::optional<std::chrono::steady_clock::time_point> input;  // the person's last click or key
};

// One object implements every interface, so that tests set up and read back all of it in one place.
class FakePlatform final : public Platform,
                           public EventLoop,
                           public Windows,
                           public Menus,
                           public Tray,
                           public WebEngine,
                           public Screens,
                           public System {
public:
    EventLoop& event_loop() override { return *this; }
    Windows& windows() override { return *this; }
    Menus& menus() override { return *this; }
    Tray& tray() override { return *this; }
    WebEngine& web_engine() override { return *this; }
    Screens& screens() override { return *this; }
    System& system() override { return *this; }

    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    // Kept for the test to run (`delayed`); the loop never runs them by itself.
    void post_after(std::chrono::milliseconds delay, Task task) override {
        std::lock_guard lock(mutex_);
        delayed.emplace_back(delay, std::move(task));
    }
    void watch_network(Task on_available) override { network_back = std::move(on_available); }
    bool is_running() const override { return running; }
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
    std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(const TrayIconOptions& options) override;
    std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                const MenuPopup& where, MenuChoiceHandler on_choice) override;
    std::string_view os_name() const override { return os; }
    CustomSchemeForm custom_scheme_form() const override { return scheme_form; }
    bool probe_webview_runtime() override { return runtime_present; }
    void show_missing_runtime_notice(const MissingRuntimeNotice& notice) override;
    std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                        const WebViewOptions& options) override;
    std::optional<std::string> local_app_data_folder() override { return app_data_folder; }
    std::string user_ui_language() override { return ui_language; }
    std::vector<Monitor> monitors() override {
        expect_main_thread();
        return monitor_list;
    }
    std::expected<Point, std::string> cursor_position() override {
        expect_main_thread();
        return cursor;
    }
    std::optional<std::string> known_folder(KnownFolder folder) override;
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;
    // The services are logged as "service <name>" when they are asked for.
    SchemeRegistry& scheme_registry() override { return service("scheme registry"), registry; }
    Notifications& notifications() override { return service("notifications"), notices; }
    HotKeys& hotkeys() override {
        expect_main_thread();
        return service("hot keys"), hot_keys;
    }

    // Runs queued tasks until the queue is empty (outside `run`, for tests that drive by hand).
    void drain();
    // Any thread: waits until a task is queued (or the loop is quitting); false when none came
    // within `limit`.
    bool wait_posted(std::chrono::milliseconds limit);
    // Whether the loop was asked to quit.
    [[nodiscard]] bool quitting() const;
    FakeWindow* window_titled(const std::string& title) const;

    std::vector<std::string> log;
    std::vector<FakeWindow*> open_windows;  // alive ones
    std::vector<FakeWebView*> webviews;     // alive ones
    std::vector<FakeTrayIcon*> tray_icons;  // alive ones, in creation order
    std::string fail_tray_icon;
    struct Popup {
        Window* window;
        std::vector<MenuItemOptions> menu;
        MenuPopup where;
        MenuChoiceHandler on_choice;
    };
    std::vector<Popup> popups;  // every menu popped up, the last one last
    bool popup_open = false;    // a pop-up menu is shown: the next fails
    bool runtime_present = true;
    std::string os = "linux";
    CustomSchemeForm scheme_form = CustomSchemeForm::OwnScheme;
    std::optional<std::string> app_data_folder;  // none: no data folder is made
    std::string ui_language = "vi_VN.UTF-8";
    std::uint8_t random_seed = 0x5a;  // fill_random gives seed ^ (i * 37) for byte i
    std::string fail_event_loop, fail_window;
    bool running = false;
    FakeRegistry registry;
    // Called inside `run` after on_ready's tasks have drained, while the loop still runs.
    std::function<void(FakePlatform&)> while_running;
    FakeNotifications notices;
    FakeHotKeys hot_keys;
    std::vector<Monitor> monitor_list;
    Point cursor;
    std::vector<std::pair<std::chrono::milliseconds, Task>> delayed;  // post_after's, in order (under mutex_)
    Task network_back;                                                // watch_network's
    std::map<KnownFolder, std::string> folders;  // a folder not in the map is one the OS names none of

private:
    void service(const char* name) {
        std::lock_guard lock(mutex_);
        log.push_back(std::string("service ") + name);
    }

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> queue_;
    bool quit_ = false;
};

}  // namespace kelvaro::platform::testing
