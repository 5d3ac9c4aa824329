#pragma once
// The window group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::window {

std::unique_ptr<shell::Group> window_group();

}  // namespace kelvaro::groups::window
