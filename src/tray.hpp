#pragma once
// The program's own tray icon and its Vietnamese menu.
#include <expected>
#include <string>

#include "shell/app.hpp"
#include "shell/tray_icon.hpp"

namespace kelvaro {

// The setup hook's body: builds the tray icon with its menu and returns the first error met, in
// which case no icon exists. Main thread, once.
std::expected<void, std::string> setup_tray(shell::App& app);

// For a choice in any menu of the application: "show" and "study" bring the main window forward,
// "quit" asks the application to exit with code 0; any other id does nothing. Main thread.
void on_tray_menu_event(shell::AppHandle app, const shell::MenuEvent& event);

// For pointer events on the program's icon: releasing the left button brings the main window
// forward; nothing else does anything (the menu opens on a right press without this handler).
// Main thread.
void on_tray_icon_event(const shell::TrayIcon& icon, const shell::TrayIconEvent& event);

}  // namespace kelvaro
