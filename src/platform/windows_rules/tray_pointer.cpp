/*
 * Turns the shell's pointer messages for one icon into tray events and works out the missing
 * leave. on_message() translates a message and, on a move, marks the pointer as inside and asks
 * for polling; on_poll() then compares positions until it reports Leave and clears that mark. Both
 * share the inside flag and the last move's position, so they have to be called on the same object
 * and not at the same time.
 */
#include "platform/windows_rules/tray_pointer.hpp"

namespace kelvaro::platform::windows_rules {
namespace {

TrayIconEvent click(MouseButton button, MouseButtonState state) {
    TrayIconEvent e;
    e.kind = TrayIconEventKind::Click;
    e.button = button;
    e.button_state = state;
    return e;
}

TrayIconEvent double_click(MouseButton button) {
    TrayIconEvent e;
    e.kind = TrayIconEventKind::DoubleClick;
    e.button = button;
    return e;
}

TrayIconEvent plain(TrayIconEventKind kind) {
    TrayIconEvent e;
    e.kind = kind;
    return e;
}

}  // namespace

TrayReaction TrayPointer::on_message(unsigned message, Position pointer, bool menu_on_left_click) {
    namespace m = tray_message;
    TrayReaction r;
    // Taken and cleared on every message, so the flag speaks only of the message directly before
    // this one; the right-button cases set it again.
    const bool right_before = std::exchange(right_pressed_last_, false);
    switch (message) {
        case m::mouse_move:
            // Only a move sets inside_, so Enter comes once, ahead of the first Move, and again
            // only after a Leave.
            if (!inside_) {
                inside_ = true;
                r.events.push_back(plain(TrayIconEventKind::Enter));
            }
            moved_since_poll_ = true;
            last_move_ = pointer;
            r.events.push_back(plain(TrayIconEventKind::Move));
            r.watch_leave = true;
            break;
        case m::left_down: r.events.push_back(click(MouseButton::Left, MouseButtonState::Pressed)); break;
        case m::left_up:
            r.events.push_back(click(MouseButton::Left, MouseButtonState::Released));
            r.open_menu = menu_on_left_click;
            break;
        // The double message stands in for the second press, so Pressed is reported too and the
        // release that follows has its partner. The left menu waits for that release.
        case m::left_double:
            r.events.push_back(click(MouseButton::Left, MouseButtonState::Pressed));
            r.events.push_back(double_click(MouseButton::Left));
            break;
        case m::right_down:
        case m::right_double:
            r.events.push_back(click(MouseButton::Right, MouseButtonState::Pressed));
            if (message == m::right_double) r.events.push_back(double_click(MouseButton::Right));
            r.open_menu = true;
            right_pressed_last_ = true;
            break;
        case m::right_up:
            r.events.push_back(click(MouseButton::Right, MouseButtonState::Released));
            right_pressed_last_ = true;
            break;
        case m::middle_down: r.events.push_back(click(MouseButton::Middle, MouseButtonState::Pressed)); break;
        case m::middle_up: r.events.push_back(click(MouseButton::Middle, MouseButtonState::Released)); break;
        case m::middle_double:
            r.events.push_back(click(MouseButton::Middle, MouseButtonState::Pressed));
            r.events.push_back(double_click(MouseButton::Middle));
            break;
        case m::context_menu:
            // After a right click the shell asks for the menu the press already opened; asked for
            // otherwise, it is the keyboard's request.
            r.open_menu = !right_before;
            break;
        default: break;  // select and key_select: the clicks and keys already said it
    }
    return r;
}

std::optional<TrayIconEvent> TrayPointer::on_poll(Position pointer, std::optional<Rect> icon) {
    if (!inside_) return std::nullopt;
    bool left;
    if (icon) {
        // The right and bottom edges lie outside: an icon at x = 100 with width 24 covers 100 to
        // 123, and 124 has left.
        left = pointer.x < icon->position.x || pointer.y < icon->position.y ||
               pointer.x >= icon->position.x + icon->width || pointer.y >= icon->position.y + icon->height;
    } else {
        // A move since the last poll proves the pointer was on the icon, so the answer waits one
        // poll. After a move at (10, 10), a poll at (40, 10) only clears the flag; the next one,
        // with no move between, reports Leave.
        left = !moved_since_poll_ && (pointer.x != last_move_.x || pointer.y != last_move_.y);
    }
    moved_since_poll_ = false;
    if (!left) return std::nullopt;
    inside_ = false;
    return plain(TrayIconEventKind::Leave);
}

}  // namespace kelvaro::platform::windows_rules
