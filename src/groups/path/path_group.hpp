#pragma once
// The path group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::path {

std::unique_ptr<shell::Group> path_group();

}  // namespace kelvaro::groups::path
