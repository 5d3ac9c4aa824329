/*
 * Builds menus out of checked entries. Text is checked when an item is made and ids when items are
 * put together, so the ids in a finished Menu are distinct.
 */
#include "shell/menu.hpp"

#include <algorithm>

#include "support/url/utf8.hpp"

namespace kelvaro::shell {

std::expected<MenuItem, std::string> MenuItem::with_id(std::string id, std::string text, bool enabled) {
    // Well-formed UTF-8 is exactly what the decoder leaves unchanged.
    std::string decoded;
    support::url::detail::append_valid_utf8(decoded, text);
    if (decoded != text) return std::unexpected("the text of menu item `" + id + "` is not UTF-8");
    // NUL is valid UTF-8, so the comparison above lets it through.
    if (text.find('\0') != std::string::npos)
        return std::unexpected("the text of menu item `" + id + "` holds a NUL character");
    platform::MenuItemOptions options;
    // Moved only after the checks, whose errors quote the id.
    options.id = std::move(id);
    options.text = std::move(text);
    options.enabled = enabled;
    return MenuItem(std::move(options));
}

std::expected<Menu, std::string> Menu::with_items(const std::vector<MenuItem>& items) {
    Menu menu;
    for (const auto& item : items) {
        const auto& id = item.options().id;
        const auto same = [&](const auto& other) { return other.id == id; };
        // Compares with the entries taken so far: for ids a, b, a the third one fails.
        if (std::any_of(menu.items_.begin(), menu.items_.end(), same))
            return std::unexpected("two menu items have the id `" + id + "`");
        menu.items_.push_back(item.options());
    }
    return menu;
}

}  // namespace kelvaro::shell
