/*
 * Keeps the menu graph and translates names, accelerators and entries. An item may sit in several
 * menus: `items` owns downwards, `holders` points weakly upwards, and insert_items and
 * remove_item_at keep the two in step. The size limits depend on that, since they are checked from
 * the top menus found through `holders`. platform_entries labels each entry with its node's
 * serial, and path_to leads from such a serial back to the node.
 */
#include "shell/menu_node.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <map>

namespace kelvaro::shell {
namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::Menu, "Menu"},
    {MenuKind::MenuItem, "MenuItem"},
    {MenuKind::Check, "Check"},
    {MenuKind::Icon, "Icon"},
    {MenuKind::Predefined, "Predefined"},
    {MenuKind::Submenu, "Submenu"},
}};

struct PredefinedInfo {
    PredefinedItem item;
    std::string_view name, text;
};
// `name` is what predefined_from_name matches, `text` what predefined_text returns.
constexpr std::array<PredefinedInfo, 9> predefined_items{{
    {PredefinedItem::Separator, "Separator", ""},
    {PredefinedItem::Copy, "Copy", "Sao chép"},
    {PredefinedItem::Cut, "Cut", "Cắt"},
    {PredefinedItem::Paste, "Paste", "Dán"},
    {PredefinedItem::SelectAll, "SelectAll", "Chọn tất cả"},
    {PredefinedItem::Undo, "Undo", "Hoàn tác"},
    {PredefinedItem::Redo, "Redo", "Làm lại"},
    {PredefinedItem::Maximize, "Maximize", "Phóng to"},
    {PredefinedItem::Quit, "Quit", "Thoát"},
}};

std::string upper(std::string_view s) {
    std::string out(s);
    // toupper is undefined for negative values, hence the cast.
    for (auto& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces only; a tab stays and makes the token unknown.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The key's name in the platform's form, or nothing.
std::optional<std::string> key_name(std::string_view token) {
    std::string u = upper(token);
    if (u.size() == 1 && std::isalnum(static_cast<unsigned char>(u[0]))) return u;
    if (u.size() >= 2 && u.size() <= 3 && u[0] == 'F' && std::isdigit(static_cast<unsigned char>(u[1])) &&
        (u.size() == 2 || std::isdigit(static_cast<unsigned char>(u[2])))) {
        // The digit tests above keep stoi from throwing.
        const int n = std::stoi(u.substr(1));
        // Accepts F1 to F24; F25 is out of range, and F0 and F05 fail on the leading zero.
        if (n >= 1 && n <= 24 && u[1] != '0') return u;
    }
    // Several spellings may give one key, as Enter and Return do. Plus needs a name because `+`
    // separates the tokens.
    static const std::array<std::pair<std::string_view, std::string_view>, 19> named{{
        {"SPACE", "Space"},
        {"ENTER", "Enter"},
        {"RETURN", "Enter"},
        {"TAB", "Tab"},
        {"ESCAPE", "Escape"},
        {"ESC", "Escape"},
        {"BACKSPACE", "Backspace"},
        {"DELETE", "Delete"},
        {"INSERT", "Insert"},
        {"HOME", "Home"},
        {"END", "End"},
        {"PAGEUP", "PageUp"},
        {"PAGEDOWN", "PageDown"},
        {"UP", "Up"},
        {"DOWN", "Down"},
        {"LEFT", "Left"},
        {"RIGHT", "Right"},
        {"PLUS", "Plus"},
        {"MINUS", "Minus"},
    }};
    for (const auto& [from, to] : named)
        if (u == from) return std::string(to);
    return std::nullopt;
}

}  // namespace

std::string_view kind_name(MenuKind kind) {
    for (const auto& [k, name] : kind_names)
        if (k == kind) return name;
    // An unlisted kind gives an empty name.
    return {};
}

// The match is exact: `menuitem` names no kind.
std::optional<MenuKind> kind_from_name(std::string_view name) {
    for (const auto& [k, n] : kind_names)
        if (n == name) return k;
    return std::nullopt;
}

std::optional<PredefinedItem> predefined_from_name(std::string_view name) {
    for (const auto& p : predefined_items)
        if (p.name == name) return p.item;
    return std::nullopt;
}

std::string_view predefined_text(PredefinedItem item) {
    for (const auto& p : predefined_items)
        if (p.item == item) return p.text;
    return {};
}

std::expected<platform::MenuAccelerator, std::string> parse_accelerator(std::string_view text) {
    platform::MenuAccelerator a;
    const auto fail = [&](const std::string& why) {
        return std::unexpected("invalid accelerator `" + std::string(text) + "`: " + why);
    };
    std::vector<std::string_view> tokens;
    // Splits at each `+` and adds at least one token, so back() below is valid. `Ctrl++` gives
    // `Ctrl` and two empty tokens, and fails on the empty modifier.
    for (std::size_t start = 0;;) {
        const auto plus = text.find('+', start);
        tokens.push_back(trim(text.substr(start, plus == std::string_view::npos ? text.npos : plus - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    // All tokens but the last are modifiers, in any order; repeats change nothing. A lone `Shift`
    // is therefore taken as a key and refused as unknown.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const std::string m = upper(tokens[i]);
        if (m == "CTRL" || m == "CONTROL" || m == "CMDORCTRL" || m == "COMMANDORCONTROL" || m == "CMD" ||
            m == "COMMAND")
            a.control = true;
        else if (m == "ALT" || m == "OPTION") a.alt = true;
        else if (m == "SHIFT") a.shift = true;
        else if (m == "SUPER" || m == "META") a.super = true;
        else return fail(m.empty() ? "an empty modifier" : "unknown modifier `" + std::string(tokens[i]) + "`");
    }
    if (tokens.back().empty()) return fail("no key");
    auto key = key_name(tokens.back());
    if (!key) return fail("unknown key `" + std::string(tokens.back()) + "`");
    a.key = std::move(*key);
    return a;
}

namespace {

// Compares nodes by identity at any depth. The walk ends only because insert_items refuses cycles.
bool holds(const MenuNode& outer, const MenuNode& inner) {
    for (const auto& child : outer.items)
        if (child.get() == &inner || holds(*child, inner)) return true;
    return false;
}

// The menus above `node` that nothing holds; `node` itself when nothing holds it.
void tops(MenuNode& node, std::vector<MenuNode*>& out) {
    bool held = false;
    // A holder that is gone fails to lock and does not count.
    for (const auto& weak : node.holders)
        if (auto holder = weak.lock()) {
            held = true;
            tops(*holder, out);
        }
    // A top menu can be reached by several ways: with a submenu in A and B, both inside M, M is
    // found twice but listed once.
    if (!held && std::find(out.begin(), out.end(), &node) == out.end()) out.push_back(&node);
}

struct Extent {
    std::size_t depth = 0, entries = 0;
};

// How deep the submenus under `node` go and how many entries showing it builds, each node
// measured once (shared submenus would otherwise be walked once per place).
Extent extent(const MenuNode& node, std::map<const MenuNode*, Extent>& seen) {
    // Results hold only while the graph stays unchanged, so insert_items starts with an empty map
    // each time.
    if (auto it = seen.find(&node); it != seen.end()) return it->second;
    Extent e;
    for (const auto& child : node.items) {
        const Extent c = extent(*child, seen);
        // Plain items add no depth: a submenu inside a submenu of a menu gives that menu depth 2.
        if (child->kind == MenuKind::Submenu) e.depth = std::max(e.depth, c.depth + 1);
        // A submenu with 3 plain items adds 4 entries, itself included. The count stops one past
        // the limit, which is enough to refuse it and keeps shared submenus from multiplying it
        // without bound.
        e.entries = std::min(max_menu_entries + 1, e.entries + 1 + c.entries);
    }
    seen.emplace(&node, e);
    return e;
}

void forget_holder(MenuNode& item, const MenuNode& menu) {
    // Removes one record only: an item placed twice in a menu has two, one for each place.
    auto it =
        std::find_if(item.holders.begin(), item.holders.end(), [&](const auto& w) { return w.lock().get() == &menu; });
    if (it != item.holders.end()) item.holders.erase(it);
}

}  // namespace

std::expected<void, std::string> insert_items(MenuNode& menu, const std::vector<std::shared_ptr<MenuNode>>& items,
                                              std::size_t at) {
    if (!menu.holds_items()) return std::unexpected("a " + std::string(kind_name(menu.kind)) + " holds no items");
    for (const auto& item : items) {
        if (item->kind == MenuKind::Menu) return std::unexpected("a menu cannot go into another menu: use a submenu");
        // If A holds B, putting A into B would close a cycle, and the recursive walks here would
        // never end.
        if (item.get() == &menu || holds(*item, menu)) return std::unexpected("a menu cannot hold itself");
    }
    if (menu.items.size() + items.size() > max_menu_items)
        return std::unexpected("a menu holds at most " + std::to_string(max_menu_items) + " items");
    // A position past the end appends.
    at = std::min(at, menu.items.size());
    menu.items.insert(menu.items.begin() + std::ptrdiff_t(at), items.begin(), items.end());
    // Measured with the items in place; taken out again when a menu would grow past the limits.
    std::vector<MenuNode*> roots;
    // Growing a nested submenu also grows the menus above it, so each top menu is measured, not
    // just this one.
    tops(menu, roots);
    std::map<const MenuNode*, Extent> seen;
    std::string refused;
    for (auto* root : roots) {
        const Extent e = extent(*root, seen);
        if (e.depth > max_menu_depth) refused = "submenus nest at most " + std::to_string(max_menu_depth) + " deep";
        else if (e.entries > max_menu_entries)
            refused = "a menu shows at most " + std::to_string(max_menu_entries) + " entries, its submenus' counted";
        if (!refused.empty()) break;
    }
    if (!refused.empty()) {
        // The new items still sit together at `at`, and no holders were recorded yet, so erasing
        // this range undoes the insertion fully.
        menu.items.erase(menu.items.begin() + std::ptrdiff_t(at),
                         menu.items.begin() + std::ptrdiff_t(at + items.size()));
        return std::unexpected(refused);
    }
    // Recorded only once accepted, one holder per place. weak_from_this needs `menu` to be owned
    // by a shared pointer; otherwise the record would be empty.
    for (const auto& item : items) item->holders.push_back(menu.weak_from_this());
    return {};
}

std::shared_ptr<MenuNode> remove_item_at(MenuNode& menu, std::size_t index) {
    // at() throws when the index is out of range. The copied pointer keeps the node alive through
    // the erase.
    auto item = menu.items.at(index);
    menu.items.erase(menu.items.begin() + std::ptrdiff_t(index));
    forget_holder(*item, menu);
    return item;
}

std::vector<platform::MenuItemOptions> platform_entries(const MenuNode& menu) {
    std::vector<platform::MenuItemOptions> entries;
    for (const auto& node : menu.items) {
        platform::MenuItemOptions e;
        // The serial, not the page's id, in the same decimal form path_to compares. A node shown
        // in two places gives two entries with one id.
        e.id = std::to_string(node->serial);
        e.text = node->text;
        e.enabled = node->enabled;
        e.accelerator = node->accelerator;
        switch (node->kind) {
            case MenuKind::Check:
                e.kind = platform::MenuItemKind::Check;
                e.checked = node->checked;
                break;
            case MenuKind::Icon:
                e.kind = platform::MenuItemKind::Icon;
                e.icon = node->icon;
                break;
            case MenuKind::Predefined:
                // Other predefined items keep the default kind and go out with their text.
                if (node->predefined == PredefinedItem::Separator) e.kind = platform::MenuItemKind::Separator;
                break;
            case MenuKind::Submenu:
                e.kind = platform::MenuItemKind::Submenu;
                // The entries are copies, so later changes to the nodes show only after building
                // them again.
                e.children = platform_entries(*node);
                break;
            default: break;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// Goes depth first and returns the nodes from the root down: with 7 inside submenu 4 of menu 1,
// `7` gives 1, 4, 7. A shared node yields its first place; an unknown serial yields an empty path.
std::vector<MenuNode*> path_to(MenuNode& root, std::string_view serial) {
    if (std::to_string(root.serial) == serial) return {&root};
    for (const auto& child : root.items) {
        auto path = path_to(*child, serial);
        if (!path.empty()) {
            path.insert(path.begin(), &root);
            return path;
        }
    }
    return {};
}

// The root's own id is not tested. A submenu's contents come before its next sibling, and the
// first match wins.
std::shared_ptr<MenuNode> find_by_id(const MenuNode& root, std::string_view id) {
    for (const auto& child : root.items) {
        if (child->id == id) return child;
        if (auto found = find_by_id(*child, id)) return found;
    }
    return nullptr;
}

std::uint64_t next_menu_serial() {
    static std::atomic<std::uint64_t> last{0};
    // Starts at 1; the atomic increment keeps two threads from getting the same serial.
    return ++last;
}

}  // namespace kelvaro::shell
