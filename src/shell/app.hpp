#pragma once
// The application object: owns the manifest, the command groups, the windows and the event loop
// for the life of the process. Main thread only, except where a member says otherwise.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/host.hpp"
#include "bridge/permission_table.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/platform.hpp"
#include "shell/group.hpp"
#include "shell/tray_icon.hpp"
#include "shell/window.hpp"

namespace kelvaro::bridge {
class Bridge;
}

namespace kelvaro::shell {

class App;
class PageMenus;

// Fails with a text the run sequence reports.
using SetupHook = std::function<std::expected<void, std::string>(App&)>;

enum class RunEvent { Ready, ExitRequested, Exit };

// What the handlers hold: a reference to the application, cheap to copy.
class AppHandle {
public:
    explicit AppHandle(App& app) : app_(&app) {}
    [[nodiscard]] App& app() const { return *app_; }
    App* operator->() const { return app_; }

private:
    App* app_;
};

class App final : public bridge::Host {
public:
    static constexpr int fatal_exit_status = 101;

    // Builds the page bridge over `permissions` (resolved from the manifest's permission data):
    // its scheme, message handler and scripts go to every web view made afterwards.
    App(platform::Platform& platform, manifest::AppManifest manifest, std::string invoke_key,
        bridge::PermissionTable permissions, std::vector<std::unique_ptr<Group>> groups, SetupHook setup);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    [[nodiscard]] AppHandle handle() { return AppHandle(*this); }
    // Any thread.
    [[nodiscard]] const manifest::AppManifest& manifest() const { return manifest_; }
    [[nodiscard]] platform::Platform& platform() { return platform_; }
    // Any thread.
    [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
    // The process arguments, the program path first, as UTF-8.
    [[nodiscard]] const std::vector<std::string>& arguments() const { return arguments_; }
    void set_arguments(std::vector<std::string> arguments) { arguments_ = std::move(arguments); }

    // What the bridge asks of its host.
    platform::WebView* find_webview(std::string_view label) override;
    std::string window_of(std::string_view webview) override;
    void post_to_main(std::function<void()> task) override { platform_.event_loop().post(std::move(task)); }

    // Initialises the groups in registration order; the first failure stops.
    std::expected<void, std::string> initialize_groups();
    [[nodiscard]] Group* group(std::string_view name) const;

    // Runs the event loop until an exit request goes through and returns the process exit status.
    int run(std::function<void(RunEvent)> on_event);

    // Asks the loop to end with `code` (none: 0). Takes effect after the current handler returns;
    // when the loop is not running the process ends at once. Nothing can prevent it.
    void request_exit(std::optional<int> code);

    [[nodiscard]] Window* window(std::string_view label);
    [[nodiscard]] std::vector<std::string> window_labels() const;
    std::expected<Window*, std::string> create_window(const manifest::WindowEntry& entry);

    // A close request on a window is cancelled when any guard returns true for its label.
    void add_close_guard(std::function<bool(const std::string& label)> guard);
    // Observers of every window's events, called after the guards have decided on a close request
    // and before the window is destroyed for it.
    using WindowEventHandler = std::function<void(const std::string& label, const platform::WindowEvent&)>;
    void add_window_event_handler(WindowEventHandler handler);
    // Observers of new windows, called once a window and its web view exist.
    void add_window_created_handler(std::function<void(const std::string& label)> handler);

    // The tray icons, held until the application exits, and the application's menu-event handlers.
    [[nodiscard]] TrayIcons& tray_icons() { return tray_icons_; }
    // Where the page's menus are shown (its tray icons, menu bars and pop-ups), shared by the
    // groups that make and show them.
    [[nodiscard]] const std::shared_ptr<PageMenus>& page_menus() const { return page_menus_; }

    // What every web view gets; registered before the windows exist.
    using SchemeHandler =
        std::function<void(const std::string& webview_label, platform::HttpRequest, platform::Responder)>;
    // Every handler sees every message; the one that answers it takes `reply` (see MessageReply).
    using MessageHandler = std::function<void(const std::string& webview_label, const std::string& message,
                                              const std::string& source_url, const platform::MessageReply& reply)>;
    using WebViewEventHandler = std::function<void(const std::string& webview_label, const platform::WebViewEvent&)>;
    void add_init_script(std::string script);
    // Scripts injected before the ones added with add_init_script, given the window and web view labels.
    using ScriptProvider =
        std::function<std::vector<std::string>(const std::string& window, const std::string& webview)>;
    void set_script_provider(ScriptProvider provider) { script_provider_ = std::move(provider); }
    // The page bridge, owned for the life of the application.
    [[nodiscard]] bridge::Bridge& bridge() { return *bridge_; }
    // A later registration of the same name replaces the earlier one.
    void register_scheme(std::string name, SchemeHandler handler);
    void unregister_scheme(std::string_view name);
    void add_message_handler(MessageHandler handler);
    void add_webview_event_handler(WebViewEventHandler handler);
    // Whether the web engine answered at start.
    [[nodiscard]] bool webview_runtime_present() const { return webview_runtime_present_; }
    void set_webview_runtime_present(bool present) { webview_runtime_present_ = present; }

private:
    void connect_bridge();
    // What the pages hold goes: the workers stop, then every web view's resources and channels go
    // while the web views are still there to be told. Again after the first time: nothing more.
    void release_pages();
    void on_ready();
    void on_window_event(const std::string& label, const platform::WindowEvent& event);
    void fail_setup(const std::string& message);
    std::expected<std::unique_ptr<platform::WebView>, std::string> create_webview(Window& window,
                                                                                  const manifest::WindowEntry& entry);

    platform::Platform& platform_;
    manifest::AppManifest manifest_;
    std::string invoke_key_;
    std::vector<std::string> arguments_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::unique_ptr<bridge::Bridge> bridge_;
    std::shared_ptr<PageMenus> page_menus_;
    SetupHook setup_;
    std::function<void(RunEvent)> on_event_;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    TrayIcons tray_icons_;
    std::vector<std::function<bool(const std::string&)>> close_guards_;
    std::vector<WindowEventHandler> window_event_handlers_;
    std::vector<std::function<void(const std::string&)>> window_created_handlers_;
    std::optional<int> exit_status_;
    bool webview_runtime_present_ = false;
    std::vector<std::string> init_scripts_;
    ScriptProvider script_provider_;
    std::vector<std::pair<std::string, SchemeHandler>> schemes_;
    std::vector<MessageHandler> message_handlers_;
    std::vector<WebViewEventHandler> webview_event_handlers_;
};

}  // namespace kelvaro::shell
