#pragma once
// Pop-up menus: plain text entries, each with an id. A choice in any menu of the application goes
// to every menu-event handler of the application (TrayIcons::add_menu_event_handler).
// Values; any thread.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "platform/tray.hpp"

namespace kelvaro::shell {

class AppHandle;

struct MenuEvent {
    std::string id;  // the chosen entry's
};

using MenuEventHandler = std::function<void(AppHandle, const MenuEvent&)>;

class MenuItem {
public:
    // Fails when `text` is not UTF-8 or holds a NUL character: it is shown as it stands.
    static std::expected<MenuItem, std::string> with_id(std::string id, std::string text, bool enabled);

    [[nodiscard]] const platform::MenuItemOptions& options() const { return options_; }

private:
    explicit MenuItem(platform::MenuItemOptions options) : options_(std::move(options)) {}
    platform::MenuItemOptions options_;
};

class Menu {
public:
    // The entries in display order. Fails when two share an id: a choice could not tell them apart.
    static std::expected<Menu, std::string> with_items(const std::vector<MenuItem>& items);

    [[nodiscard]] const std::vector<platform::MenuItemOptions>& items() const { return items_; }

private:
    Menu() = default;
    std::vector<platform::MenuItemOptions> items_;
};

}  // namespace kelvaro::shell
