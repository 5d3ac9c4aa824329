#pragma once
// The event group ("event"): the page's listen, unlisten, emit and emit_to, with its page scripts.
#include "bridge/commands.hpp"

namespace kelvaro::bridge {

class Bridge;

CommandGroup event_group();

// Adds the group, its page-side internals and the dispatcher of the bridge bundle to `bridge`.
// Before any web view exists.
void install_event_group(Bridge& bridge);

}  // namespace kelvaro::bridge
