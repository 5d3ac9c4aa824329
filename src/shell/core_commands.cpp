/*
 * Wires the core command groups, their clean-up handlers and their page scripts into the bridge,
 * and holds helpers the groups share: finding a command's target window, turning geometry into
 * JSON and reading the package kind. State shared between groups and clean-up handlers is held by
 * `shared_ptr` captures, so it lives as long as the last of them.
 */
#include "shell/core_commands.hpp"

#include "bridge/event_group.hpp"
#include "bridge/fixed_names.hpp"
#include "bridge/scripts.hpp"
#include "shell/app.hpp"
#include "shell/app_listeners.hpp"
#include "shell/core_groups.hpp"
#include "shell/host_events.hpp"
#include "shell/menu_host.hpp"

namespace kelvaro::scripts {
// A namespace-scope `const` has internal linkage by default; `extern` makes this a declaration,
// and the definition must have external linkage too.
extern const std::string_view drag_region_js;
}

namespace kelvaro::shell {
namespace {

// 27 bytes the installer builder overwrites in the executable with the package kind it produced.
// volatile: the mark must stay in the binary as written, and be read from there.
volatile const char bundle_mark[28] = "__SASH_BUNDLE_TYPE_VAR_NSS_";

}  // namespace

// Only an absent label falls back to the calling window; an empty string is looked up as given.
// The application owns the window, so callers must not delete the pointer.
std::expected<Window*, bridge::Answer> target_window(App& app, const bridge::Invocation& call,
                                                     const std::optional<std::string>& label) {
    const std::string name = label.value_or(call.window);
    auto* w = app.window(name);
    if (!w) return std::unexpected(bridge::Answer::error("window not found"));
    return w;
}

nlohmann::json to_json(const platform::Point& p) { return {{"x", p.x}, {"y", p.y}}; }
nlohmann::json to_json(const platform::Size& s) { return {{"width", s.width}, {"height", s.height}}; }

std::string_view bundle_type() {
    char mark[28];
    // Copied one `char` at a time because a `string_view` cannot refer to volatile storage.
    for (int i = 0; i < 28; ++i) mark[i] = bundle_mark[i];
    // 27 leaves out the terminating NUL, which would defeat every suffix test. The mark as
    // compiled in ends with `_NSS_` and so gives "nsis".
    const std::string_view m(mark, 27);
    if (m.ends_with("_DEB")) return "deb";
    if (m.ends_with("_RPM")) return "rpm";
    if (m.ends_with("_APP")) return "appimage";
    if (m.ends_with("_MSI")) return "msi";
    if (m.ends_with("_NSS_")) return "nsis";
    return {};
}

// `app` is captured or passed by reference and must outlive the bridge's groups. Listeners are
// dropped whenever a document ends, whatever the flag says, while the menus are told the flag. In
// the Windows path script the raw string passes both backslashes on, and JavaScript reads them as
// one.
void register_core_groups(App& app, bridge::Bridge& bridge) {
    auto listeners = std::make_shared<AppListeners>();
    bridge.add_document_ended_handler(
        [listeners](const std::string& webview, bool) { listeners->forget_webview(webview); });
    bridge.add_group(app_group(app, listeners));
    bridge.add_group(window_group(app));
    bridge.add_group(webview_group(app));
    bridge.add_group(image_group());
    bridge.add_group(path_group(app));
    bridge.add_group(resources_group());
    auto menus = std::make_shared<PageMenus>(app);
    bridge.add_document_ended_handler(
        [menus](const std::string& webview, bool gone) { menus->forget_webview(webview, gone); });
    bridge.add_group(menu_group(app, menus));
    bridge.add_group(tray_group(app, menus));
    // Page scripts in order: the path group's constants, the event group's internals, the window
    // group's drag regions.
    bridge.add_page_script(
        bridge.info().os_name == "windows"
            ? R"(Object.defineProperty(window.__SASH_BRIDGE__.plugins, 'path', {value: {sep: '\\', delimiter: ';'}});)"
            : R"(Object.defineProperty(window.__SASH_BRIDGE__.plugins, 'path', {value: {sep: '/', delimiter: ':'}});)");
    bridge::install_event_group(bridge);
    bridge.add_page_script(std::string(scripts::drag_region_js));
    install_host_events(app, bridge.events());
}

}  // namespace kelvaro::shell
