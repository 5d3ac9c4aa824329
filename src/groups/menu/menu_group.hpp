#pragma once
// The menu group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::menu {

std::unique_ptr<shell::Group> menu_group();

}  // namespace kelvaro::groups::menu
