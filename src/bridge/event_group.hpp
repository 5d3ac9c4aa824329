#pragma once
// The event group ("event"): the page's listen, unlisten, emit and emit_to, with its page scripts.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/commands.hpp"

namespace kelvaro::bridge {

class Bridge;

// A command's event name member (the event group's and the app group's listeners): a string that
// is_valid_event_name accepts.
struct EventName {
    std::string value;
    static std::expected<EventName, std::string> from_json(const nlohmann::json& value);
};

CommandGroup event_group();

// Adds the group, its page-side internals and the dispatcher of the bridge bundle to `bridge`.
// Before any web view exists.
void install_event_group(Bridge& bridge);

}  // namespace kelvaro::bridge
