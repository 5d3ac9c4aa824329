#pragma once
// The Linux backend: GTK 3 on Wayland or X11, with the desktop's services on the session bus.
#include <atomic>

#include "platform/linux/dbus_notifications.hpp"
#include "platform/linux/xdg_scheme_registry.hpp"
#include "platform/platform.hpp"

namespace kelvaro::platform::linux_backend {

class LinuxPlatform final : public Platform {
public:
    LinuxPlatform() = default;
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;
    std::expected<void, std::string> init_event_loop() override;
    void run(Task on_ready) override;
    void quit() override;
    void post(Task task) override;
    void post_after(std::chrono::milliseconds delay, Task task) override;
    // GIO's network monitor: its report of the network available again.
    void watch_network(Task on_available) override;
    bool is_running() const override { return running_; }
    std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                      WindowEventHandler on_event) override;
    // session_services.cpp: on the session's tray host (StatusNotifierItem), else as an XEmbed icon
    // on X11, else (said once on the standard error stream) an icon that shows nowhere.
    std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(const TrayIconOptions& options) override;
    // gtk_popup_menu.cpp
    std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                const MenuPopup& where, MenuChoiceHandler on_choice) override;
    std::string_view os_name() const override { return "linux"; }
    // WebKitGTK serves custom schemes under their own name.
    CustomSchemeForm custom_scheme_form() const override { return CustomSchemeForm::OwnScheme; }
    bool probe_webview_runtime() override;
    void show_missing_runtime_notice(const MissingRuntimeNotice& notice) override;
    std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                        const WebViewOptions& options) override;
    std::optional<std::string> local_app_data_folder() override;
    std::string user_ui_language() override;
    // gdk_screen.cpp
    std::vector<Monitor> monitors() override;
    std::expected<Point, std::string> cursor_position() override;
    std::optional<std::string> known_folder(KnownFolder folder) override;
    std::expected<void, std::string> fill_random(std::span<std::byte> out) override;
    SchemeRegistry& scheme_registry() override { return scheme_registry_; }
    Notifications& notifications() override { return notifications_; }
    // session_services.cpp: the desktop portal's GlobalShortcuts where the session has it, else key
    // grabs on X11, else none (registrations fail, saying why).
    HotKeys& hotkeys() override;

private:
    XdgSchemeRegistry scheme_registry_;
    std::atomic<bool> running_{false};
    std::atomic<bool> quitting_{false};
    DbusNotifications notifications_;
    std::unique_ptr<HotKeys> hotkeys_;
    enum class TrayHost { StatusNotifier, XEmbed, Absent };
    std::optional<TrayHost> tray_host_;  // main thread: chosen with the first icon
    bool popup_open_ = false;            // main thread: a pop-up menu is shown
    Task network_back_;                  // main thread
    bool network_available_ = true;
    unsigned long network_signal_ = 0;
};

// Any thread: the running program's file, as /proc resolves it, or the errno of the failure.
std::expected<std::string, int> program_path();

}  // namespace kelvaro::platform::linux_backend
