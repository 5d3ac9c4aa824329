#pragma once
// Menus: their entries (for pop-up menus, menu bars and tray icons alike), and pop-up menus over a
// window. Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::platform {

class Window;  // window.hpp

// A straight-alpha RGBA bitmap (4 bytes per pixel, rows top to bottom). Copies share the pixels,
// which never change: every menu entry and icon that shows one image holds it once.
struct IconImage {
    IconImage() = default;
    IconImage(std::vector<unsigned char> rgba, std::uint32_t width, std::uint32_t height)
        : pixels(std::make_shared<const std::vector<unsigned char>>(std::move(rgba))), width(width), height(height) {}
    IconImage(std::shared_ptr<const std::vector<unsigned char>> shared, std::uint32_t width, std::uint32_t height)
        : pixels(std::move(shared)), width(width), height(height) {}

    [[nodiscard]] const std::vector<unsigned char>& rgba() const {
        static const std::vector<unsigned char> none;
        return pixels ? *pixels : none;
    }

    std::shared_ptr<const std::vector<unsigned char>> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Any thread: why `image` cannot be shown (no pixels, a side over 4096, or bytes that do not match
// its size), or nothing when it can.
inline std::optional<std::string> icon_image_error(const IconImage& image) {
    if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096)
        return "the icon image is " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
    if (image.rgba().size() != std::size_t{image.width} * image.height * 4)
        return "the icon image holds " + std::to_string(image.rgba().size()) + " bytes, not " +
               std::to_string(std::size_t{image.width} * image.height * 4);
    return std::nullopt;
}

enum class MenuItemKind { Normal, Check, Icon, Separator, Submenu };

// A key combination shown beside a menu entry (menus show it; they do not listen for it).
struct MenuAccelerator {
    bool control = false, alt = false, shift = false, super = false;
    // "A".."Z", "0".."9", "F1".."F24", or one of Space, Enter, Tab, Escape, Backspace, Delete,
    // Insert, Home, End, PageUp, PageDown, Up, Down, Left, Right, Plus, Minus.
    std::string key;
};

// An entry of a menu. The id is what a choice reports; entries of one menu tree have distinct ids.
struct MenuItemOptions {
    std::string id;
    std::string text;  // UTF-8, shown as it stands (no mnemonics)
    bool enabled = true;
    MenuItemKind kind = MenuItemKind::Normal;
    bool checked = false;                        // Check: its state when the menu is shown
    std::optional<MenuAccelerator> accelerator;  // shown beside the text
    std::optional<IconImage> icon;               // Icon: shown before the text
    std::vector<MenuItemOptions> children;       // Submenu: its entries
};

// A choice in a menu: the chosen entry's id. A Check entry has flipped its own mark by then.
using MenuChoiceHandler = std::function<void(const std::string& item_id)>;

// Desktop pixels.
struct Position {
    double x = 0, y = 0;
};

// Where a pop-up menu opens: at the pointer, or at `position` (physical pixels of the client area
// of the window it pops up over).
struct MenuPopup {
    std::optional<Position> position;
};
// Why a pop-up menu did not open while another was open.
inline constexpr std::string_view popup_menu_open_error = "another pop-up menu is open";

class Menus {
public:
    virtual ~Menus() = default;
    // Opens `menu` over `window` and returns at once; `on_choice` runs if the user chooses an entry,
    // after the menu has closed. Fails for an empty menu, and with popup_menu_open_error while
    // another pop-up menu of this program is open (each takes the display's pointer and keyboard).
    virtual std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                        const MenuPopup& where, MenuChoiceHandler on_choice) = 0;
};

}  // namespace kelvaro::platform
