#pragma once
// The tray part of the platform layer: notification-area icons with an optional pop-up menu.
// Main thread only.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/menus.hpp"

namespace kelvaro::platform {

enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Released, Pressed };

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

class Tray {
public:
    virtual ~Tray() = default;
    // Shows a notification-area icon until the result is destroyed.
    virtual std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(const TrayIconOptions& options) = 0;
};

}  // namespace kelvaro::platform
