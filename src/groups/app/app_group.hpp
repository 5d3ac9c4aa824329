#pragma once
// The app group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::app {

std::unique_ptr<shell::Group> app_group();

}  // namespace kelvaro::groups::app
