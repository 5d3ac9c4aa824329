// The app group: the application's names and version, and channels for application events.
#include "bridge/bridge.hpp"
#include "bridge/events.hpp"
#include "bridge/fixed_names.hpp"
#include "shell/app.hpp"
#include "shell/app_listeners.hpp"
#include "shell/core_commands.hpp"
#include "shell/core_groups.hpp"

namespace kelvaro::shell {

using bridge::Answer;
using bridge::Invocation;

bridge::CommandGroup app_group(App& app, std::shared_ptr<AppListeners> listeners) {
    bridge::CommandGroup g("app");
    g.sync("version", [&app](Invocation&) { return Answer::json(app.manifest().version.to_string()); });
    g.sync("name", [&app](Invocation&) { return Answer::json(app.manifest().product_name); });
    g.sync("identifier", [&app](Invocation&) { return Answer::json(app.manifest().identifier); });
    g.sync("sash_version", [](Invocation&) { return Answer::json(bridge::names::shell_version); });
    g.sync("bundle_type", [](Invocation&) {
        auto type = bundle_type();
        return type.empty() ? Answer::json(nullptr) : Answer::json(type);
    });
    auto event_arg = [](const Invocation& c) -> std::expected<std::string, Answer> {
        auto event = c.arg<std::string>("event");
        if (!event) return std::unexpected(event.error());
        if (!bridge::is_valid_event_name(*event))
            return std::unexpected(c.invalid("event", bridge::invalid_event_name_text));
        return event;
    };
    g.sync("register_listener", [listeners, event_arg](Invocation& c) {
        auto event = event_arg(c);
        if (!event) return event.error();
        auto channel = c.channel_arg("handler");
        if (!channel) return channel.error();
        if (auto added = listeners->add(c.webview, *event, std::move(*channel)); !added)
            return Answer::error(added.error());
        return Answer::json(nullptr);
    });
    g.sync("remove_listener", [listeners, event_arg](Invocation& c) {
        auto event = event_arg(c);
        if (!event) return event.error();
        auto id = c.arg<std::uint32_t>("channelId");
        if (!id) return id.error();
        listeners->remove(c.webview, *event, *id);
        return Answer::json(nullptr);
    });
    return g;
}

}  // namespace kelvaro::shell
