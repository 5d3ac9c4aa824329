#pragma once
// What a notification-area icon's messages mean for the icon's events: the shell reports pointer
// messages on the icon (NOTIFYICON_VERSION_4: the message in the low word of lParam, the pointer in
// wParam) and nothing when the pointer leaves, which is found by polling. Safe from any thread;
// one object per icon.
#include <optional>
#include <utility>
#include <vector>

#include "platform/tray.hpp"

namespace kelvaro::platform::windows_rules {

// The messages an icon's callback receives (the numbers Windows gives them).
namespace tray_message {
inline constexpr unsigned mouse_move = 0x0200, left_down = 0x0201, left_up = 0x0202, left_double = 0x0203,
                          right_down = 0x0204, right_up = 0x0205, right_double = 0x0206, middle_down = 0x0207,
                          middle_up = 0x0208, middle_double = 0x0209, context_menu = 0x007B, select = 0x0400,
                          key_select = 0x0401;
}  // namespace tray_message

struct TrayReaction {
    std::vector<TrayIconEvent> events;  // in order; id, position and rect are for the caller to fill
    bool open_menu = false;             // after the events, if the icon has a menu
    bool watch_leave = false;           // the pointer is on the icon: poll until it leaves
};

class TrayPointer {
public:
    // `message` arrived. A double click comes as down, up, double, up: the double is a press that
    // also reports DoubleClick. The menu opens on a right press, on a left release when
    // `menu_on_left_click`, and on the keyboard's context-menu request.
    TrayReaction on_message(unsigned message, Position pointer, bool menu_on_left_click);

    // A poll while the pointer was on the icon: Leave when it is outside `icon` (or, where the
    // shell does not say where the icon is, when it moved without a move message since the last
    // poll). Polls stop once this answers Leave.
    std::optional<TrayIconEvent> on_poll(Position pointer, std::optional<Rect> icon);

    bool inside() const { return inside_; }

private:
    bool inside_ = false;
    bool moved_since_poll_ = false;
    bool right_pressed_last_ = false;  // the last message was a right press or release
    Position last_move_;
};

}  // namespace kelvaro::platform::windows_rules
