#pragma once
// The menu group's parts, in files of their own; menu_group (core_groups.hpp) registers them all.
// Main thread.
#include <memory>

#include "bridge/commands.hpp"

namespace kelvaro::shell {

class App;
class PageMenus;

// Where the page's menus show: pop-ups and window menu bars (menu_display_commands.cpp).
void add_display_commands(bridge::CommandGroup& g, App& app, std::shared_ptr<PageMenus> menus);

}  // namespace kelvaro::shell
