#pragma once
// What the command groups share: the window a call names, and geometry as the page reads it.
// Main thread.
#include <expected>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "bridge/commands.hpp"
#include "bridge/resources.hpp"
#include "platform/geometry.hpp"

namespace kelvaro::shell {

class App;
struct Window;

// The window named `label` (none: the calling window); "window not found" when there is none.
std::expected<Window*, bridge::Answer> target_window(App& app, const bridge::Invocation& call,
                                                     const std::optional<std::string>& label);
// A command's `label` member, which names its target window.
struct WindowLabel {
    std::optional<std::string> label;
    static constexpr auto members = std::tuple{bridge::argument("label", &WindowLabel::label)};
};

// A command's `rid` member: a resource named by its id.
struct Rid {
    bridge::ResourceId rid = 0;
    static constexpr auto members = std::tuple{bridge::argument("rid", &Rid::rid)};
};

// {x, y} and {width, height}, as the page reads them.
nlohmann::json to_json(const platform::Point& p);
nlohmann::json to_json(const platform::Size& s);

}  // namespace kelvaro::shell
