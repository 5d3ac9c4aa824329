#include "shell/core_commands.hpp"

#include "bridge/event_group.hpp"
#include "bridge/fixed_names.hpp"
#include "bridge/scripts.hpp"
#include "shell/app.hpp"
#include "shell/host_events.hpp"

namespace kelvaro::scripts {
extern const std::string_view drag_region_js;
}

namespace kelvaro::shell {
namespace {

using bridge::Answer;
using bridge::CommandGroup;
using bridge::Invocation;
using nlohmann::json;

// 27 bytes the installer builder overwrites in the executable with the package kind it produced.
// volatile: the mark must stay in the binary as written, and be read from there.
volatile const char bundle_mark[28] = "__SASH_BUNDLE_TYPE_VAR_NSS_";

// The window an invocation names by `label`, or the calling window.
std::expected<Window*, Answer> target_window(App& app, Invocation& call) {
    auto label = call.optional_arg<std::string>("label");
    if (!label) return std::unexpected(label.error());
    const std::string name = label->value_or(call.window);
    auto* w = app.window(name);
    if (!w) return std::unexpected(Answer::error("window not found"));
    return w;
}

CommandGroup app_group(App& app) {
    CommandGroup g("app");
    g.sync("version", [&app](Invocation&) { return Answer::json(app.manifest().version.to_string()); });
    g.sync("name", [&app](Invocation&) { return Answer::json(app.manifest().product_name); });
    g.sync("identifier", [&app](Invocation&) { return Answer::json(app.manifest().identifier); });
    g.sync("sash_version", [](Invocation&) { return Answer::json(bridge::names::shell_version); });
    g.sync("bundle_type", [](Invocation&) {
        auto type = bundle_type();
        return type.empty() ? Answer::json(nullptr) : Answer::json(type);
    });
    return g;
}

CommandGroup window_group(App& app) {
    CommandGroup g("window");
    g.sync("title", [&app](Invocation& c) {
        auto w = target_window(app, c);
        if (!w) return w.error();
        return Answer::json((*w)->native->title());
    });
    g.sync("internal_toggle_maximize", [&app](Invocation& c) {
        auto w = target_window(app, c);
        if (!w) return w.error();
        if (auto r = (*w)->native->toggle_maximize(); !r) return Answer::error(r.error());
        return Answer::json(nullptr);
    });
    return g;
}

CommandGroup webview_group(App& app) {
    CommandGroup g("webview");
    g.sync("get_all_webviews", [&app](Invocation&) {
        json list = json::array();
        for (const auto& label : app.window_labels())
            if (auto* w = app.window(label); w && w->webview) list.push_back({{"windowLabel", label}, {"label", label}});
        return Answer::json(list);
    });
    return g;
}

CommandGroup image_group() {
    CommandGroup g("image");
    g.sync("from_bytes", [](Invocation&) {
        return Answer::error("making an image from bytes needs ICO or PNG decoding support, which this program is built without");
    });
    g.sync("from_path", [](Invocation&) {
        return Answer::error("making an image from a path needs ICO or PNG decoding support, which this program is built without");
    });
    return g;
}

}  // namespace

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

void register_core_groups(App& app, bridge::Bridge& bridge) {
    bridge.add_group(app_group(app));
    bridge.add_group(window_group(app));
    bridge.add_group(webview_group(app));
    bridge.add_group(image_group());
    // Page scripts in order: the path group's constants, the event group's internals, the window
    // group's drag regions.
    bridge.add_page_script(bridge.info().os_name == "windows"
                               ? R"(Object.defineProperty(window.__SASH_BRIDGE__.plugins, 'path', {value: {sep: '\\', delimiter: ';'}});)"
                               : R"(Object.defineProperty(window.__SASH_BRIDGE__.plugins, 'path', {value: {sep: '/', delimiter: ':'}});)");
    bridge::install_event_group(bridge);
    bridge.add_page_script(std::string(scripts::drag_region_js));
    install_host_events(app, bridge.events());
}

}  // namespace kelvaro::shell
