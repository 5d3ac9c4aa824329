#pragma once
// The menu group's parts, in files of their own; menu_group (menu_group.hpp) registers them all.
// Main thread.
#include <memory>

#include "bridge/commands.hpp"

namespace kelvaro::shell {
class App;
class PageMenus;
}  // namespace kelvaro::shell

namespace kelvaro::groups::menu {

// Where the page's menus show: pop-ups and window menu bars (menu_display_commands.cpp).
void add_display_commands(bridge::Commands& g, shell::App& app, std::shared_ptr<shell::PageMenus> menus);

}  // namespace kelvaro::groups::menu
