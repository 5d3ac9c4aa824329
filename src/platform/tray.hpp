#pragma once
// The tray part of the platform layer: notification-area icons with an optional pop-up menu.
// Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::platform {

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

enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Released, Pressed };

// Desktop pixels.
struct Position {
    double x = 0, y = 0;
};

struct Rect {
    Position position;
    double width = 0, height = 0;
};

// A double click arrives as Click pressed, Click released, Click pressed, DoubleClick, Click
// released: the double click adds to the clicks, it does not replace them.
struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::Click;
    std::string id;                                // the icon's id
    Position position;                             // the pointer
    Rect rect;                                     // the icon
    std::optional<MouseButton> button;             // Click and DoubleClick
    std::optional<MouseButtonState> button_state;  // Click only
};

struct TrayIconOptions {
    std::string id;
    IconImage image;  // scaled by the backend to the notification area's size
    std::optional<std::string> tooltip, title;
    std::vector<MenuItemOptions> menu;  // empty: the icon has no menu
    // The menu opens when the right button is pressed on the icon; with this set, also when the
    // left button is released. Opening it involves neither callback.
    bool menu_on_left_click = false;
    bool icon_as_template = false;  // for systems that tint template images; ignored elsewhere
    // A menu entry was chosen.
    std::function<void(const std::string& item_id)> on_menu_item;
    // A pointer event on the icon.
    std::function<void(const TrayIconEvent&)> on_event;
};

// Shown from creation until destroyed; no callback runs after destruction. The setters change the
// shown icon at once; they may run from inside the icon's own callbacks.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    [[nodiscard]] virtual const std::string& id() const = 0;
    // Fails, changing nothing, for an image without pixels or whose bytes do not fit its size.
    virtual std::expected<void, std::string> set_image(IconImage image) = 0;
    virtual void set_tooltip(std::optional<std::string> text) = 0;
    virtual void set_title(std::optional<std::string> text) = 0;
    // A hidden icon leaves the notification area and comes back where the host puts it.
    virtual void set_visible(bool visible) = 0;
    // Replaces the whole menu (empty: none); choices go to the icon's on_menu_item.
    virtual void set_menu(std::vector<MenuItemOptions> menu) = 0;
    virtual void set_menu_on_left_click(bool on) = 0;
};

// Where a pop-up menu opens: at the pointer, or at `position` (physical pixels of the client area
// of the window it pops up over).
struct MenuPopup {
    std::optional<Position> position;
};
// Why a pop-up menu did not open while another was open.
inline constexpr std::string_view popup_menu_open_error = "another pop-up menu is open";

}  // namespace kelvaro::platform
