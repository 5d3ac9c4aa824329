// The resources group: what the page closes of what it holds.
#include "groups/resources/resources_group.hpp"
#include "bridge/bridge.hpp"
#include "shell/group_support.hpp"

namespace kelvaro::groups::resources {

using bridge::Answer;
using bridge::Invocation;
using shell::Rid;

namespace {

bridge::Commands resources_commands() {
    bridge::Commands g("resources");
    g.sync<Rid>("close", [](Invocation& c, const Rid& a) {
        // Released here, on the main thread.
        auto closed = c.bridge.resources().take(c.webview, a.rid);
        if (!closed) return Answer::error(closed.error());
        return Answer::json(nullptr);
    });
    return g;
}

}  // namespace

std::unique_ptr<shell::Group> resources_group() {
    return shell::make_group("resources", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        context.add_commands(resources_commands());
        return {};
    });
}

}  // namespace kelvaro::groups::resources
