#pragma once
// The image group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/integration.hpp"

namespace kelvaro::groups::image {

std::unique_ptr<shell::Integration> image_group();

}  // namespace kelvaro::groups::image
