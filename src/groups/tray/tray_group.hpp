#pragma once
// The tray group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::tray {

std::unique_ptr<shell::Group> tray_group();

}  // namespace kelvaro::groups::tray
