#pragma once
// The Windows backend: Win32 windows and their message loop on the main thread. It holds one object
// of each interface and hands them out.
#include <windows.h>

#include <memory>

#include "platform/platform.hpp"
#include "platform/windows/webview2_engine.hpp"
#include "platform/windows/win32_event_loop.hpp"
#include "platform/windows/win32_menus.hpp"
#include "platform/windows/win32_screens.hpp"
#include "platform/windows/win32_system.hpp"
#include "platform/windows/win32_tray.hpp"
#include "platform/windows/win32_windows.hpp"

namespace kelvaro::platform::windows_backend {

class WindowsPlatform final : public Platform {
public:
    WindowsPlatform();
    ~WindowsPlatform() override;

    // The backend's own loop, for what only it offers (pump_until).
    Win32EventLoop& event_loop() override { return event_loop_; }
    Windows& windows() override { return windows_; }
    Menus& menus() override { return menus_; }
    Tray& tray() override { return tray_; }
    WebEngine& web_engine() override { return web_engine_; }
    Screens& screens() override { return screens_; }
    System& system() override { return system_; }
    SchemeRegistry& scheme_registry() override { return *scheme_registry_; }
    Notifications& notifications() override { return *notifications_; }
    HotKeys& hotkeys() override { return *hotkeys_; }

private:
    std::unique_ptr<SchemeRegistry> scheme_registry_;
    std::unique_ptr<Notifications> notifications_;
    std::unique_ptr<HotKeys> hotkeys_;
    Win32Windows windows_;
    Win32Menus menus_;
    Win32Tray tray_;
    Webview2Engine web_engine_;
    Win32Screens screens_;
    Win32System system_;
    // Last: it goes first, ending the message window and OLE before the services above.
    Win32EventLoop event_loop_;
};

}  // namespace kelvaro::platform::windows_backend
