// The webview group: the web views and where each sits in its window.
#include "groups/webview/webview_group.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"

namespace kelvaro::groups::webview {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;

namespace {

// The bounds of the web view the invocation names by `label` (absent: the calling one).
std::expected<platform::Bounds, Answer> target_bounds(App& app, const Invocation& c) {
    auto label = c.optional_arg<std::string>("label");
    if (!label) return std::unexpected(label.error());
    auto* view = app.find_webview(label->value_or(c.webview));
    if (!view) return std::unexpected(Answer::error("webview not found"));
    auto bounds = view->bounds();
    if (!bounds) return std::unexpected(Answer::error(bounds.error()));
    return *bounds;
}

}  // namespace

bridge::CommandGroup webview_commands(App& app) {
    bridge::CommandGroup g("webview");
    g.sync("get_all_webviews", [&app](Invocation&) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& label : app.window_labels())
            if (app.find_webview(label)) list.push_back({{"windowLabel", app.window_of(label)}, {"label", label}});
        return Answer::json(list);
    });
    g.sync("webview_position", [&app](Invocation& c) {
        auto bounds = target_bounds(app, c);
        if (!bounds) return bounds.error();
        return Answer::json(to_json(bounds->position));
    });
    g.sync("webview_size", [&app](Invocation& c) {
        auto bounds = target_bounds(app, c);
        if (!bounds) return bounds.error();
        return Answer::json(to_json(bounds->size));
    });
    return g;
}

std::unique_ptr<shell::Integration> webview_group() {
    return shell::make_group("webview", [](shell::IntegrationContext& context) -> std::expected<void, std::string> {
        context.add_command_group(webview_commands(context.app()));
        return {};
    });
}

}  // namespace kelvaro::groups::webview
