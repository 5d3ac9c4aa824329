// The app group: the application's names and version, and channels for application events.
#include "groups/app/app_group.hpp"
#include "bridge/bridge.hpp"
#include "bridge/fixed_names.hpp"
#include "groups/app/app_listeners.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"

namespace kelvaro::groups::app {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;

namespace {

// 27 bytes the installer builder overwrites in the executable with the package kind it produced.
// volatile: the mark must stay in the binary as written, and be read from there.
volatile const char bundle_mark[28] = "__SASH_BUNDLE_TYPE_VAR_NSS_";

// The package kind the installer marked the executable with: "deb", "rpm", "appimage", "msi",
// "nsis", or empty when the mark names none of them.
std::string_view bundle_type() {
    char mark[28];
    for (int i = 0; i < 28; ++i) mark[i] = bundle_mark[i];
    const std::string_view m(mark, 27);
    if (m.ends_with("_DEB")) return "deb";
    if (m.ends_with("_RPM")) return "rpm";
    if (m.ends_with("_APP")) return "appimage";
    if (m.ends_with("_MSI")) return "msi";
    if (m.ends_with("_NSS_")) return "nsis";
    return {};
}

struct RegisterListener {
    bridge::EventName event;
    std::shared_ptr<bridge::PageChannel> handler;
    static constexpr auto members = std::tuple{bridge::argument("event", &RegisterListener::event),
                                               bridge::argument("handler", &RegisterListener::handler)};
};

struct RemoveListener {
    bridge::EventName event;
    std::uint32_t channel_id = 0;
    static constexpr auto members = std::tuple{bridge::argument("event", &RemoveListener::event),
                                               bridge::argument("channelId", &RemoveListener::channel_id)};
};

}  // namespace

bridge::Commands app_commands(App& app, std::shared_ptr<AppListeners> listeners) {
    bridge::Commands g("app");
    g.sync("version", [&app](Invocation&) { return Answer::json(app.manifest().version.to_string()); });
    g.sync("name", [&app](Invocation&) { return Answer::json(app.manifest().product_name); });
    g.sync("identifier", [&app](Invocation&) { return Answer::json(app.manifest().identifier); });
    g.sync("sash_version", [](Invocation&) { return Answer::json(bridge::names::shell_version); });
    g.sync("bundle_type", [](Invocation&) {
        auto type = bundle_type();
        return type.empty() ? Answer::json(nullptr) : Answer::json(type);
    });
    g.sync<RegisterListener>("register_listener", [listeners](Invocation& c, const RegisterListener& a) {
        if (auto added = listeners->add(c.webview, a.event.value, a.handler); !added)
            return Answer::error(added.error());
        return Answer::json(nullptr);
    });
    g.sync<RemoveListener>("remove_listener", [listeners](Invocation& c, const RemoveListener& a) {
        listeners->remove(c.webview, a.event.value, a.channel_id);
        return Answer::json(nullptr);
    });
    return g;
}

std::unique_ptr<shell::Group> app_group() {
    return shell::make_group("app", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        auto listeners = std::make_shared<AppListeners>();
        context.on_document_ended(
            [listeners](const std::string& webview, bool) { listeners->forget_webview(webview); });
        context.add_commands(app_commands(context.app(), listeners));
        return {};
    });
}

}  // namespace kelvaro::groups::app
