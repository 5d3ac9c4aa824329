/*
 * Stores what the program sets on tray icons, window menus and popup menus, and lets a test act as
 * the user. An icon is listed in platform.tray_icons for as long as it lives. A choice goes
 * through choose_in, which finds the entry in the stored menu, updates it and runs the handler.
 */
#include "platform/double/fake_tray.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::testing {

FakeTrayIcon::FakeTrayIcon(FakePlatform& p, TrayIconOptions o) : platform(p), options(std::move(o)) {
    // The platform keeps the bare address, so it must outlive the icon, whose destructor takes the
    // address out again.
    platform.tray_icons.push_back(this);
}

FakeTrayIcon::~FakeTrayIcon() {
    expect_main_thread();
    std::erase(platform.tray_icons, this);
}

void FakeTrayIcon::emit(TrayIconEvent event) {
    event.id = options.id;
    if (options.on_event) options.on_event(event);
}

bool FakeTrayIcon::choose(const std::string& item_id) { return choose_in(options.menu, options.on_menu_item, item_id); }

std::expected<void, std::string> FakeTrayIcon::set_image(IconImage image) {
    expect_main_thread();
    // A refused image leaves the former one in place.
    if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
    options.image = std::move(image);
    return {};
}

namespace {

// Searches depth first and returns the first match. A submenu's own id is never matched, only
// those of its entries.
MenuItemOptions* find_entry(std::vector<MenuItemOptions>& menu, const std::string& id) {
    for (auto& item : menu) {
        if (item.kind == MenuItemKind::Submenu) {
            if (auto* found = find_entry(item.children, id)) return found;
        } else if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

bool choose_in(std::vector<MenuItemOptions>& menu, const MenuChoiceHandler& on_choice, const std::string& id) {
    auto* item = find_entry(menu, id);
    if (!item || !item->enabled || item->kind == MenuItemKind::Separator) return false;
    // Flipped before the handler runs, so the handler sees the new state. `item` must not be used
    // after that call, as the menu may be gone.
    if (item->kind == MenuItemKind::Check) item->checked = !item->checked;
    if (on_choice) {
        auto handler = on_choice;  // the handler may replace the menu
        handler(id);
    }
    return true;
}

std::expected<void, std::string> FakeWindow::set_menu(std::vector<MenuItemOptions> menu, MenuChoiceHandler on_choice) {
    expect_main_thread();
    platform.log.push_back("menu bar " + options.title + " " + std::to_string(menu.size()));
    menu_bar = std::move(menu);
    on_menu_bar = std::move(on_choice);
    return {};
}

std::expected<void, std::string> FakePlatform::popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                          const MenuPopup& where, MenuChoiceHandler on_choice) {
    expect_main_thread();
    if (menu.empty()) return std::unexpected("the menu has no items");
    // Refused popups are neither logged nor stored.
    if (popup_open) return std::unexpected(std::string(popup_menu_open_error));
    log.push_back("popup menu");
    popups.push_back({&window, std::move(menu), where, std::move(on_choice)});
    return {};
}

std::expected<std::unique_ptr<TrayIcon>, std::string> FakePlatform::create_tray_icon(const TrayIconOptions& options) {
    expect_main_thread();
    // Logged before the failure check, so a failed attempt shows too.
    log.push_back("create tray icon " + options.id);
    if (!fail_tray_icon.empty()) return std::unexpected(fail_tray_icon);
    return std::make_unique<FakeTrayIcon>(*this, options);
}

}  // namespace kelvaro::platform::testing
