// The window group: what the page may read of a window, the monitors and the pointer, and the
// maximise toggle of its drag regions.
#include "groups/window/window_group.hpp"
#include "groups/window/monitors.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"

namespace kelvaro::scripts {
// Defined in another source file. `extern` is needed because a const at namespace scope is
// otherwise private to its own file.
extern const std::string_view drag_region_js;
}

namespace kelvaro::groups::window {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;
using nlohmann::json;
using platform::WindowInfo;

namespace {

// A command that answers from the named window's current state.
void add_reader(bridge::Commands& g, App& app, std::string name, std::function<json(const WindowInfo&)> read) {
    // The handler is stored in the command table, so it owns `read` and holds `app` by reference.
    g.sync<WindowLabel>(std::move(name), [&app, read = std::move(read)](Invocation& c, const WindowLabel& a) {
        auto w = target_window(app, c, a.label);
        if (!w) return w.error();
        // Queried afresh at each call, so an answer is not older than the request. If the query
        // fails its error is returned and `read` does not run, so readers can take a filled
        // WindowInfo for granted.
        auto info = (*w)->native->info();
        if (!info) return Answer::error(info.error());
        return Answer::json(read(*info));
    });
}

// A command that needs the named window to exist but answers from the desktop. `Args` has the
// window's `label` among its members.
template <typename Args = WindowLabel>
void add_desktop(bridge::Commands& g, App& app, std::string name,
                 std::type_identity_t<std::function<Answer(const Args&)>> run) {
    // `run` is kept out of template deduction in the signature, so a plain lambda can be passed
    // and converted. `Args` therefore comes from the default or is named by the caller.
    g.sync<Args>(std::move(name), [&app, run = std::move(run)](Invocation& c, const Args& a) {
        // The window is only checked for, then let go; `run` sees the arguments alone.
        if (auto w = target_window(app, c, a.label); !w) return w.error();
        return run(a);
    });
}

// `label` is here because add_desktop reads it from its argument type. The point is compared with
// the monitors' bounds as given, without scaling.
struct MonitorFromPoint {
    std::optional<std::string> label;
    bridge::Coordinate x;
    bridge::Coordinate y;
    static constexpr auto members =
        std::tuple{bridge::argument("label", &MonitorFromPoint::label), bridge::argument("x", &MonitorFromPoint::x),
                   bridge::argument("y", &MonitorFromPoint::y)};
};

}  // namespace

// Fills the table with the group's commands. The handlers keep a reference to `app`, which must
// outlive them.
bridge::Commands window_commands(App& app) {
    bridge::Commands g("window");
    g.sync("get_all_windows", [&app](Invocation&) { return Answer::json(app.window_labels()); });
    // The title is asked of the native window itself and is not part of WindowInfo, so add_reader
    // does not fit.
    g.sync<WindowLabel>("title", [&app](Invocation& c, const WindowLabel& a) {
        auto w = target_window(app, c, a.label);
        if (!w) return w.error();
        return Answer::json((*w)->native->title());
    });
    add_reader(g, app, "inner_size", [](const WindowInfo& i) { return to_json(i.inner.size); });
    add_reader(g, app, "outer_size", [](const WindowInfo& i) { return to_json(i.outer.size); });
    add_reader(g, app, "inner_position", [](const WindowInfo& i) { return to_json(i.inner.position); });
    add_reader(g, app, "outer_position", [](const WindowInfo& i) { return to_json(i.outer.position); });
    add_reader(g, app, "scale_factor", [](const WindowInfo& i) { return json(i.scale_factor); });
    // An unknown theme is null, so the page can tell it from light. Any known theme other than
    // Dark reads as "light".
    add_reader(g, app, "theme", [](const WindowInfo& i) {
        if (!i.theme) return json(nullptr);
        return json(*i.theme == platform::Theme::Dark ? "dark" : "light");
    });
    // Maps a command name to the WindowInfo flag it answers with: `is_focused` reads `focused`. A
    // new flag needs only a row here.
    const std::pair<const char*, bool WindowInfo::*> flags[] = {
        {"is_focused", &WindowInfo::focused},         {"is_maximized", &WindowInfo::maximized},
        {"is_minimized", &WindowInfo::minimized},     {"is_fullscreen", &WindowInfo::fullscreen},
        {"is_visible", &WindowInfo::visible},         {"is_decorated", &WindowInfo::decorated},
        {"is_resizable", &WindowInfo::resizable},     {"is_maximizable", &WindowInfo::maximizable},
        {"is_minimizable", &WindowInfo::minimizable}, {"is_closable", &WindowInfo::closable},
        {"is_enabled", &WindowInfo::enabled},         {"is_always_on_top", &WindowInfo::always_on_top},
    };
    // `flag` is captured by value, since the handlers outlive both the loop and the table.
    for (auto [name, flag] : flags) add_reader(g, app, name, [flag](const WindowInfo& i) { return json(i.*flag); });

    // Uses the outer bounds, so the frame counts towards the overlap. A window that no monitor
    // shows, or one with an empty area, gives null.
    add_reader(g, app, "current_monitor", [&app](const WindowInfo& i) {
        return monitor_json(monitor_of(app.platform().screens().monitors(), i.outer));
    });
    // Null when no monitor is flagged as primary.
    add_desktop(g, app, "primary_monitor", [&app](const WindowLabel&) {
        return Answer::json(monitor_json(primary_monitor(app.platform().screens().monitors())));
    });
    // Keeps the platform's order; without monitors the answer is an empty array, not null.
    add_desktop(g, app, "available_monitors", [&app](const WindowLabel&) {
        json list = json::array();
        for (const auto& m : app.platform().screens().monitors()) list.push_back(monitor_json(m));
        return Answer::json(list);
    });
    // The argument type has to be named, as it cannot be deduced from the lambda. A point in a gap
    // between monitors gives null.
    add_desktop<MonitorFromPoint>(g, app, "monitor_from_point", [&app](const MonitorFromPoint& a) {
        return Answer::json(monitor_json(monitor_at(app.platform().screens().monitors(), a.x.value, a.y.value)));
    });
    // Unlike the monitor commands, this can fail, and the platform's error is passed on.
    add_desktop(g, app, "cursor_position", [&app](const WindowLabel&) {
        auto p = app.platform().screens().cursor_position();
        if (!p) return Answer::error(p.error());
        return Answer::json(to_json(*p));
    });
    // Changes the window instead of reading it. The page gets null on success and has to ask
    // `is_maximized` for the new state.
    g.sync<WindowLabel>("internal_toggle_maximize", [&app](Invocation& c, const WindowLabel& a) {
        auto w = target_window(app, c, a.label);
        if (!w) return w.error();
        if (auto r = (*w)->native->toggle_maximize(); !r) return Answer::error(r.error());
        return Answer::json(nullptr);
    });
    return g;
}

std::unique_ptr<shell::Group> window_group() {
    return shell::make_group("window", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        context.add_commands(window_commands(context.app()));
        // Adds the drag-region script to the pages along with the commands; it is copied into a
        // string of its own.
        context.add_page_script(std::string(scripts::drag_region_js));
        return {};
    });
}

}  // namespace kelvaro::groups::window
