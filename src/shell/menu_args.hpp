#pragma once
// What the menu and tray groups read from a call: their texts, the resources their members name
// (menus, images for icons), and the lookups of those resources in the calling page's table. Main
// thread only (both groups run there).
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge.hpp"
#include "bridge/commands.hpp"
#include "platform/tray.hpp"
#include "shell/group_support.hpp"
#include "shell/menu_node.hpp"
#include "support/json_number.hpp"

namespace kelvaro::shell {

// A text a menu shows or reports (an item's text or id): UTF-8 without NUL, at most
// max_menu_text bytes.
struct MenuText {
    std::string value;
    static std::expected<MenuText, std::string> from_json(const nlohmann::json& v);
};

// A text of a tray icon (its id, tooltip, title, a folder's path): no NUL, at most max_menu_text
// bytes, refused with one text for both.
struct TrayText {
    std::string value;
    static std::expected<TrayText, std::string> from_json(const nlohmann::json& v);
};

class Image;
using ImageRef = ResourceRef<Image>;
using MenuRef = ResourceRef<MenuNode>;  // a menu or any of its items

// A menu kind by its name ("MenuItem", "Submenu", ...).
struct ItemKind {
    MenuKind value = MenuKind::MenuItem;
    static std::expected<ItemKind, std::string> from_json(const nlohmann::json& v);
};

// A predefined item by its name; one this platform lacks is refused with a plain error, not an
// argument error.
struct PredefinedName {
    PredefinedItem value = PredefinedItem::Separator;
    static std::expected<PredefinedName, bridge::Answer> read(const bridge::Invocation& c, std::string_view key);
};

// An item's accelerator as the page wrote it ("CmdOrCtrl+Shift+K"); absent or null: none. One that
// does not parse is refused with the parser's text, not as an argument error.
struct Accelerator {
    std::optional<platform::MenuAccelerator> keys;
    std::string text;  // as the page gave it
    static std::expected<Accelerator, bridge::Answer> read(const bridge::Invocation& c, std::string_view key);
    void apply_to(MenuNode& node) const;
};

// The items a menu takes: an array of resource ids, at most max_menu_items of them (more is a plain
// error, not an argument error).
struct ItemRids {
    std::vector<bridge::ResourceId> rids;
    static std::expected<ItemRids, bridge::Answer> read(const bridge::Invocation& c, std::string_view key);
};

// The node of `ref` when it holds items (a menu or a submenu).
std::expected<std::shared_ptr<MenuNode>, bridge::Answer> menu_of(const bridge::Invocation& c, MenuRef ref);
// As above; none gives none (null).
std::expected<std::shared_ptr<MenuNode>, bridge::Answer> menu_of(const bridge::Invocation& c,
                                                                 const std::optional<MenuRef>& ref);
// The nodes of `items`, in their order.
std::expected<std::vector<std::shared_ptr<MenuNode>>, bridge::Answer> nodes_of(const bridge::Invocation& c,
                                                                               const ItemRids& items);
// The pixels of the image of `ref`, as an icon.
std::expected<platform::IconImage, bridge::Answer> icon_of(const bridge::Invocation& c, ImageRef ref);

}  // namespace kelvaro::shell
