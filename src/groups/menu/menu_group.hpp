#pragma once
// The menu group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/integration.hpp"

namespace kelvaro::groups::menu {

std::unique_ptr<shell::Integration> menu_group();

}  // namespace kelvaro::groups::menu
