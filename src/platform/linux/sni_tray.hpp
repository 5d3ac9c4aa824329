#pragma once
// A notification-area icon for the desktop's tray hosts on the session bus (GNOME with its
// indicator extension, KDE Plasma, Cinnamon, XFCE and others, on Wayland and X11 alike): an
// org.kde.StatusNotifierItem with its menu as com.canonical.dbusmenu, registered with the session's
// org.kde.StatusNotifierWatcher.
//
// Each icon has a bus connection of its own, on which it owns the name
// "org.kde.StatusNotifierItem-<process id>-<n>"; its item's Id is "kelvaro-tray-<icon id>". The
// watcher forgets the icon when the connection closes: when the icon is hidden or destroyed. A
// watcher that starts later (the host restarted) is told again. Main thread only.
#include <memory>

#include "platform/tray.hpp"

namespace kelvaro::platform::linux_backend {

// Whether the session bus has a StatusNotifierWatcher now (asked within a time limit).
bool status_notifier_watcher_present();

// The icon, registering itself with the watcher; fails when the session bus cannot be reached.
std::expected<std::unique_ptr<TrayIcon>, std::string> make_sni_tray(TrayIconOptions options);

}  // namespace kelvaro::platform::linux_backend
