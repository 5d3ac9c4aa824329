// The app group: the application's names and version, and channels for application events.
#include "bridge/bridge.hpp"
#include "bridge/event_group.hpp"
#include "bridge/fixed_names.hpp"
#include "shell/app.hpp"
#include "shell/app_listeners.hpp"
#include "shell/core_commands.hpp"
#include "shell/core_groups.hpp"

namespace kelvaro::shell {

using bridge::Answer;
using bridge::Invocation;

namespace {

// Arguments of `register_listener`: `members` ties each argument name in the call to the field it
// fills. The channel is shared, so the store can keep it after the call has returned.
struct RegisterListener {
    bridge::EventName event;
    std::shared_ptr<bridge::PageChannel> handler;
    static constexpr auto members = std::tuple{bridge::argument("event", &RegisterListener::event),
                                               bridge::argument("handler", &RegisterListener::handler)};
};

// The call's `channelId` fills `channel_id`, which is compared with the `id()` of the stored
// channels.
struct RemoveListener {
    bridge::EventName event;
    std::uint32_t channel_id = 0;
    static constexpr auto members = std::tuple{bridge::argument("event", &RemoveListener::event),
                                               bridge::argument("channelId", &RemoveListener::channel_id)};
};

}  // namespace

// `app` is captured by reference and must outlive the returned group; `listeners` is captured by
// value, so both listener commands hold the same store. They key it by the calling web view, taken
// from the invocation and not from an argument, so a page reaches only its own web view's entries.
bridge::CommandGroup app_group(App& app, std::shared_ptr<AppListeners> listeners) {
    bridge::CommandGroup g("app");
    g.sync("version", [&app](Invocation&) { return Answer::json(app.manifest().version.to_string()); });
    g.sync("name", [&app](Invocation&) { return Answer::json(app.manifest().product_name); });
    g.sync("identifier", [&app](Invocation&) { return Answer::json(app.manifest().identifier); });
    g.sync("sash_version", [](Invocation&) { return Answer::json(bridge::names::shell_version); });
    g.sync("bundle_type", [](Invocation&) {
        // An empty kind becomes JSON null, so the page has to test for null and not for an empty
        // string.
        auto type = bundle_type();
        return type.empty() ? Answer::json(nullptr) : Answer::json(type);
    });
    g.sync<RegisterListener>("register_listener", [listeners](Invocation& c, const RegisterListener& a) {
        if (auto added = listeners->add(c.webview, a.event.value, a.handler); !added)
            return Answer::error(added.error());
        return Answer::json(nullptr);
    });
    g.sync<RemoveListener>("remove_listener", [listeners](Invocation& c, const RemoveListener& a) {
        // An event or id with nothing stored is ignored, and the page still gets null.
        listeners->remove(c.webview, a.event.value, a.channel_id);
        return Answer::json(nullptr);
    });
    return g;
}

}  // namespace kelvaro::shell
