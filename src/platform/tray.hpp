#pragma once
// The tray part of the platform layer: notification-area icons with an optional pop-up menu.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::platform {

// An owned straight-alpha RGBA bitmap (4 bytes per pixel, rows top to bottom).
struct IconImage {
    std::vector<unsigned char> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A plain text entry of a pop-up menu.
struct MenuItemOptions {
    std::string id;
    std::string text;  // UTF-8, shown as it stands (no mnemonics)
    bool enabled = true;
};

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
    std::string id;     // the icon's id
    Position position;  // the pointer
    Rect rect;          // the icon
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

// Shown from creation until destroyed; no callback runs after destruction.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    [[nodiscard]] virtual const std::string& id() const = 0;
};

}  // namespace kelvaro::platform
