#pragma once
// The webview group: its commands, and what it plugs into the application.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::webview {

std::unique_ptr<shell::Group> webview_group();

}  // namespace kelvaro::groups::webview
