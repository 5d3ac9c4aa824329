#pragma once
// The window group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/integration.hpp"

namespace kelvaro::groups::window {

std::unique_ptr<shell::Integration> window_group();

}  // namespace kelvaro::groups::window
