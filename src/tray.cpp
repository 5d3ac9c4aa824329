/*
 * Builds the tray icon with its three-item menu and turns menu choices and clicks into application
 * actions. setup_tray hands the two handlers to the builder, and from then on the shell calls
 * them. The ids given to the items there are the strings on_tray_menu_event compares, so an id
 * changed in one place must change in the other.
 */
#include "tray.hpp"

#include "main_window.hpp"
#include "test_hooks.hpp"

namespace kelvaro {

std::expected<void, std::string> setup_tray(shell::App& app) {
    if (test_hooks::has_fault("setup-hook")) return std::unexpected("injected test fault");
    using shell::MenuItem;
    auto show = MenuItem::with_id("show", "Mở Kelvaro", true);
    if (!show) return std::unexpected(show.error());
    auto study = MenuItem::with_id("study", "Tiếp tục học", true);
    if (!study) return std::unexpected(study.error());
    auto quit = MenuItem::with_id("quit", "Thoát", true);
    if (!quit) return std::unexpected(quit.error());
    // The items are dereferenced here, so the error check after each of them must come first.
    auto menu = shell::Menu::with_items({*show, *study, *quit});
    if (!menu) return std::unexpected(menu.error());

    shell::TrayIconBuilder builder;
    auto image = shell::copy_image(app.manifest().default_window_icon);
    if (!image) return std::unexpected("no default window icon: " + image.error());
    builder.icon(std::move(*image))
        .menu(*menu)
        .menu_on_left_click(false)
        .on_menu_event(on_tray_menu_event)
        .on_tray_icon_event(on_tray_icon_event);
    if (auto icon = builder.build(app); !icon) return std::unexpected(icon.error());
    return {};
}

void on_tray_menu_event(shell::AppHandle app, const shell::MenuEvent& event) {
    if (event.id == "show" || event.id == "study") show_main_window(app);
    else if (event.id == "quit") app->request_exit(0);
}

void on_tray_icon_event(const shell::TrayIcon& icon, const shell::TrayIconEvent& event) {
    using namespace platform;
    // Without the test for Released, a click reported once for the press and once for the release
    // would act twice.
    if (event.kind == TrayIconEventKind::Click && event.button == MouseButton::Left &&
        event.button_state == MouseButtonState::Released)
        show_main_window(icon.app_handle());
}

}  // namespace kelvaro
