// The menu group's commands that show a menu: as a pop-up, as the bar of a window or of every
// window.
#include <chrono>
#include <tuple>

#include "groups/menu/menu_commands.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"
#include "shell/menu_args.hpp"
#include "shell/page_menus.hpp"

namespace kelvaro::groups::menu {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;

namespace {

// How recent the person's click or key press must be for a pop-up menu to open.
constexpr auto popup_after_input = std::chrono::seconds(5);

// Where a pop-up opens: {x, y} in the window's client area, each a screen coordinate (a point far
// outside is clamped; the window system moves the menu onto the screen anyway). A refused
// coordinate is named as `<key>.x` or `<key>.y`.
struct PopupPoint {
    platform::Position value;
    static std::expected<PopupPoint, Answer> read(const Invocation& c, std::string_view key) {
        auto at = c.arg<nlohmann::json>(key);
        if (!at) return std::unexpected(at.error());
        if (!at->is_object() || !at->contains("x") || !at->contains("y"))
            return std::unexpected(c.invalid(key, "expected a position {x, y}"));
        auto x = support::read_screen_coordinate(at->at("x"));
        if (!x) return std::unexpected(c.invalid(std::string(key) + ".x", x.error()));
        auto y = support::read_screen_coordinate(at->at("y"));
        if (!y) return std::unexpected(c.invalid(std::string(key) + ".y", y.error()));
        return PopupPoint{{double(*x), double(*y)}};
    }
};

struct MenuPopup {
    MenuRef rid;
    std::optional<std::string> label;  // the window; none: the calling one
    std::optional<PopupPoint> at;      // none: at the pointer
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &MenuPopup::rid), bridge::argument("label", &MenuPopup::label),
                   bridge::argument("at", &MenuPopup::at)};
};

// The menu a bar shows; none takes the bar away.
struct AppMenuBar {
    std::optional<MenuRef> rid;
    static constexpr auto members = std::tuple{bridge::argument("rid", &AppMenuBar::rid)};
};

struct WindowMenuBar {
    std::optional<MenuRef> rid;
    std::optional<std::string> label;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &WindowMenuBar::rid), bridge::argument("label", &WindowMenuBar::label)};
};

Answer popup(Invocation& c, App& app, PageMenus& menus, const MenuPopup& a) {
    auto menu = menu_of(c, a.rid);
    if (!menu) return menu.error();
    auto w = target_window(app, c, a.label);
    if (!w) return w.error();
    // A pop-up menu takes the display's pointer and keyboard: it opens for a person who has just
    // clicked or pressed a key in the calling page, never on the page's word alone. One input
    // opens one menu.
    const platform::WebView* view = app.find_webview(c.webview);
    const auto input = view ? view->last_input() : std::nullopt;
    if (!input || std::chrono::steady_clock::now() - *input > popup_after_input ||
        (menus.popup_input && *input <= *menus.popup_input))
        return Answer::error("a pop-up menu opens only just after a click or a key press in the page");
    platform::MenuPopup where;
    if (a.at) where.position = a.at->value;
    auto shown = app.platform().menus().popup_menu(*(*w)->native, platform_entries(**menu), where,
                                                   menus.chooser(*menu, (*w)->label));
    if (!shown) return Answer::error(shown.error());
    menus.popup_input = input;
    menus.keep_popup(*menu, c.webview);
    return Answer::json(nullptr);
}

}  // namespace

void add_display_commands(bridge::Commands& g, App& app, std::shared_ptr<PageMenus> menus) {
    g.sync<MenuPopup>("popup", [&app, menus](Invocation& c, const MenuPopup& a) { return popup(c, app, *menus, a); });
    // This desktop has no application-wide menu bar: the application's menu is every window's bar.
    g.sync<AppMenuBar>("set_as_app_menu", [&app, menus](Invocation& c, const AppMenuBar& a) {
        auto menu = menu_of(c, a.rid);
        if (!menu) return menu.error();
        for (const auto& label : app.window_labels())
            if (auto set = menus->set_window_menu(label, *menu); !set) return Answer::error(set.error());
        return Answer::json(nullptr);
    });
    g.sync<WindowMenuBar>("set_as_window_menu", [&app, menus](Invocation& c, const WindowMenuBar& a) {
        auto menu = menu_of(c, a.rid);
        if (!menu) return menu.error();
        auto w = target_window(app, c, a.label);
        if (!w) return w.error();
        if (auto set = menus->set_window_menu((*w)->label, *menu); !set) return Answer::error(set.error());
        return Answer::json(nullptr);
    });
    for (const char* name : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"})
        g.sync(name,
               [name](Invocation&) { return Answer::error(std::string(name) + " is not supported on this platform"); });
}

}  // namespace kelvaro::groups::menu
