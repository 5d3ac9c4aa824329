#pragma once
// The program's own tray icon and its Vietnamese menu.
#include <expected>
#include <string>

#include "shell/app.hpp"

namespace kelvaro {

// The setup hook's body: builds the tray icon with its menu. Main thread, once.
std::expected<void, std::string> setup_tray(shell::App& app);

}  // namespace kelvaro
