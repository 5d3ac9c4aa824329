#pragma once
// The path group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/integration.hpp"

namespace kelvaro::groups::path {

std::unique_ptr<shell::Integration> path_group();

}  // namespace kelvaro::groups::path
