#pragma once
// Menus a page makes: menus, their items and submenus, held in the resource table. Each node may
// sit in several menus at once; a menu never holds itself, directly or through its submenus.
// Main thread only (the menu and tray groups run there).
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/delivery.hpp"
#include "bridge/resources.hpp"
#include "platform/tray.hpp"

namespace kelvaro::shell {

class App;

enum class MenuKind { Menu, MenuItem, Check, Icon, Predefined, Submenu };

// The items the system provides, with their own texts and actions.
enum class PredefinedItem { Separator, Copy, Cut, Paste, SelectAll, Undo, Redo, Maximize, Quit };

// Limits on what a page may build.
inline constexpr std::size_t max_menu_text = 4096;   // bytes of a text or an id
inline constexpr std::size_t max_menu_items = 1000;  // items of one menu
inline constexpr std::size_t max_menu_depth = 16;    // submenus inside submenus
// Entries of a menu with every submenu's entries counted, a shared submenu once per place it
// shows: what the desktop builds when it shows the menu.
inline constexpr std::size_t max_menu_entries = 10000;

struct MenuNode final : bridge::Resource, std::enable_shared_from_this<MenuNode> {
    MenuKind kind = MenuKind::MenuItem;
    std::uint64_t serial = 0;  // unique in the process; names the node to the platform
    std::string id;            // what a choice reports to the page
    std::string text;
    bool enabled = true;
    bool checked = false;  // Check
    std::optional<platform::MenuAccelerator> accelerator;
    std::string accelerator_text;             // as the page gave it
    std::optional<platform::IconImage> icon;  // Icon
    PredefinedItem predefined = PredefinedItem::Separator;
    std::vector<std::shared_ptr<MenuNode>> items;  // Menu, Submenu
    std::shared_ptr<bridge::PageChannel> handler;  // where choices of this node (or under it) go
    std::optional<bridge::ResourceId> rid;         // the id the page last got for it
    std::vector<std::weak_ptr<MenuNode>> holders;  // the menus holding it, once per place

    [[nodiscard]] bool holds_items() const { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
};

std::string_view kind_name(MenuKind kind);
std::optional<MenuKind> kind_from_name(std::string_view name);
std::optional<PredefinedItem> predefined_from_name(std::string_view name);
// The text a predefined item shows unless the page gives one (Vietnamese, as the program's own texts).
std::string_view predefined_text(PredefinedItem item);

// "CmdOrCtrl+Shift+K", "Alt+F4", "Ctrl+Plus": modifiers then one key; the error says what is wrong.
std::expected<platform::MenuAccelerator, std::string> parse_accelerator(std::string_view text);

// Puts `items` into `menu` before position `at` (at most its size), all or none: a Menu goes into no
// menu, a menu never holds itself, and every menu that ends up holding them stays within
// max_menu_items, max_menu_depth and max_menu_entries.
std::expected<void, std::string> insert_items(MenuNode& menu, const std::vector<std::shared_ptr<MenuNode>>& items,
                                              std::size_t at);
// Takes the item at `index` out of `menu`.
std::shared_ptr<MenuNode> remove_item_at(MenuNode& menu, std::size_t index);

// The entries the platform shows for `menu`'s items; each entry's id is its node's serial.
std::vector<platform::MenuItemOptions> platform_entries(const MenuNode& menu);

// The node under `root` (or `root` itself) with this serial, and the nodes on the way to it, root
// first; empty when there is none.
std::vector<MenuNode*> path_to(MenuNode& root, std::string_view serial);

// The first node under `root` (depth first, `root` excluded) whose page id is `id`.
std::shared_ptr<MenuNode> find_by_id(const MenuNode& root, std::string_view id);

// A fresh serial for a new node.
std::uint64_t next_menu_serial();

}  // namespace kelvaro::shell
