#pragma once
// The image group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::image {

std::unique_ptr<shell::Group> image_group();

}  // namespace kelvaro::groups::image
