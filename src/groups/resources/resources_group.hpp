#pragma once
// The resources group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::resources {

std::unique_ptr<shell::Group> resources_group();

}  // namespace kelvaro::groups::resources
