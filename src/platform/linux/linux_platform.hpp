#pragma once
// The Linux backend: GTK 3 on Wayland or X11, with the desktop's services on the session bus. It
// holds one object of each interface and hands them out.
#include <memory>

#include "platform/linux/dbus_notifications.hpp"
#include "platform/linux/gdk_screens.hpp"
#include "platform/linux/glib_system.hpp"
#include "platform/linux/gtk_event_loop.hpp"
#include "platform/linux/gtk_menus.hpp"
#include "platform/linux/gtk_web_engine.hpp"
#include "platform/linux/gtk_windows.hpp"
#include "platform/linux/session_tray.hpp"
#include "platform/linux/xdg_scheme_registry.hpp"
#include "platform/platform.hpp"

namespace kelvaro::platform::linux_backend {

class LinuxPlatform final : public Platform {
public:
    LinuxPlatform() = default;
    EventLoop& event_loop() override { return event_loop_; }
    Windows& windows() override { return windows_; }
    Menus& menus() override { return menus_; }
    Tray& tray() override { return tray_; }
    WebEngine& web_engine() override { return web_engine_; }
    Screens& screens() override { return screens_; }
    System& system() override { return system_; }
    SchemeRegistry& scheme_registry() override { return scheme_registry_; }
    Notifications& notifications() override { return notifications_; }
    // The desktop portal's GlobalShortcuts where the session has it, else key grabs on X11, else
    // none (registrations fail, saying why); chosen on the first call.
    HotKeys& hotkeys() override;

private:
    GtkEventLoop event_loop_;
    GtkWindows windows_;
    GtkMenus menus_;
    SessionTray tray_;
    GtkWebEngine web_engine_;
    GdkScreens screens_;
    GlibSystem system_;
    XdgSchemeRegistry scheme_registry_;
    DbusNotifications notifications_;
    std::unique_ptr<HotKeys> hotkeys_;  // main thread: chosen on the first call
};

}  // namespace kelvaro::platform::linux_backend
