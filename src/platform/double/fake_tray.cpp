#include "platform/double/fake_tray.hpp"

#include <algorithm>

namespace kelvaro::platform::testing {

FakeTrayIcon::FakeTrayIcon(FakePlatform& p, TrayIconOptions o) : platform(p), options(std::move(o)) {
    platform.tray_icons.push_back(this);
}

FakeTrayIcon::~FakeTrayIcon() { std::erase(platform.tray_icons, this); }

void FakeTrayIcon::emit(TrayIconEvent event) {
    event.id = options.id;
    if (options.on_event) options.on_event(event);
}

bool FakeTrayIcon::choose(const std::string& item_id) {
    const auto& menu = options.menu;
    auto it = std::find_if(menu.begin(), menu.end(), [&](const auto& item) { return item.id == item_id; });
    if (it == menu.end() || !it->enabled) return false;
    if (options.on_menu_item) options.on_menu_item(item_id);
    return true;
}

std::expected<std::unique_ptr<TrayIcon>, std::string> FakePlatform::create_tray_icon(const TrayIconOptions& options) {
    log.push_back("create tray icon " + options.id);
    if (!fail_tray_icon.empty()) return std::unexpected(fail_tray_icon);
    return std::make_unique<FakeTrayIcon>(*this, options);
}

}  // namespace kelvaro::platform::testing
