// The webview group: the web views and where each sits in its window.
#include "groups/webview/webview_group.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"

namespace kelvaro::groups::webview {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;

namespace {

// A command's `label` member, read as the window group reads its own, names its web view.
using WebviewLabel = WindowLabel;

// The bounds of the web view named `label` (absent: the calling one).
std::expected<platform::Bounds, Answer> target_bounds(App& app, const Invocation& c, const WebviewLabel& a) {
    auto* view = app.find_webview(a.label.value_or(c.webview));
    if (!view) return std::unexpected(Answer::error("webview not found"));
    auto bounds = view->bounds();
    if (!bounds) return std::unexpected(Answer::error(bounds.error()));
    return *bounds;
}

}  // namespace

bridge::Commands webview_commands(App& app) {
    bridge::Commands g("webview");
    g.sync("get_all_webviews", [&app](Invocation&) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& label : app.window_labels())
            if (app.find_webview(label)) list.push_back({{"windowLabel", app.window_of(label)}, {"label", label}});
        return Answer::json(list);
    });
    g.sync<WebviewLabel>("webview_position", [&app](Invocation& c, const WebviewLabel& a) {
        auto bounds = target_bounds(app, c, a);
        if (!bounds) return bounds.error();
        return Answer::json(to_json(bounds->position));
    });
    g.sync<WebviewLabel>("webview_size", [&app](Invocation& c, const WebviewLabel& a) {
        auto bounds = target_bounds(app, c, a);
        if (!bounds) return bounds.error();
        return Answer::json(to_json(bounds->size));
    });
    return g;
}

std::unique_ptr<shell::Group> webview_group() {
    return shell::make_group("webview", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        context.add_commands(webview_commands(context.app()));
        return {};
    });
}

}  // namespace kelvaro::groups::webview
