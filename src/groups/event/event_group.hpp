#pragma once
// The event group ("event"): the page's listen, unlisten, emit and emit_to, with the page-side
// internals and the dispatcher of the bridge bundle.
#include <memory>

#include "shell/group.hpp"

namespace kelvaro::groups::event {

std::unique_ptr<shell::Group> event_group();

}  // namespace kelvaro::groups::event
