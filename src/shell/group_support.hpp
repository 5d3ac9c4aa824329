#pragma once
// What the command groups share: the window a call names, and geometry as the page reads it.
// Main thread.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/commands.hpp"
#include "bridge/resources.hpp"
#include "platform/geometry.hpp"
#include "support/json_number.hpp"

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

// A resource of the calling page, of type T, named by its id; looking it up is the command's work
// (lookup below).
template <typename T>
struct ResourceRef {
    bridge::ResourceId rid = 0;
    static std::expected<ResourceRef, std::string> from_json(const nlohmann::json& v) {
        auto rid = support::read_integer<bridge::ResourceId>(v);
        if (!rid) return std::unexpected(rid.error());
        return ResourceRef{*rid};
    }
};

template <typename T>
std::expected<std::shared_ptr<T>, bridge::Answer> lookup(const bridge::Invocation& c, ResourceRef<T> ref) {
    auto found = c.bridge.resources().get<T>(c.webview, ref.rid);
    if (!found) return std::unexpected(bridge::Answer::error(found.error()));
    return *found;
}

// {x, y} and {width, height}, as the page reads them.
nlohmann::json to_json(const platform::Point& p);
nlohmann::json to_json(const platform::Size& s);

}  // namespace kelvaro::shell
