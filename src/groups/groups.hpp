#pragma once
// Every core command group, and the builder every program of this application starts from.
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "shell/builder.hpp"
#include "shell/group.hpp"

namespace kelvaro::groups {

// The core groups in the order they plug in (which orders their page scripts).
std::vector<std::unique_ptr<shell::Group>> core_groups();

// A builder with the core groups registered first (shell::Builder::create).
std::expected<shell::Builder, std::string> builder(platform::Platform& platform);

}  // namespace kelvaro::groups
