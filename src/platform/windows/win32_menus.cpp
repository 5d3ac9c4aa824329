/*
 * Checks a pop-up request and builds its menu at once, so errors reach the caller directly, then
 * leaves showing it to a posted task. `popup_open_` is set before posting and cleared when the
 * menu closes, which refuses a second pop-up in between. The task holds the menu and the handler,
 * and uses this object, which must still exist when it runs.
 */
#include "platform/windows/win32_menus.hpp"

#include "platform/windows/win32_window.hpp"  // <windows.h> first

#include <cmath>

#include "platform/main_thread.hpp"
#include "platform/windows/win32_event_loop.hpp"
#include "platform/windows/win32_menu.hpp"

namespace kelvaro::platform::windows_backend {

std::expected<void, std::string> Win32Menus::popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                        const MenuPopup& where, MenuChoiceHandler on_choice) {
    expect_main_thread();
    if (menu.empty()) return std::unexpected("the menu has no items");
    HWND hwnd = static_cast<Win32Window&>(window).hwnd();
    if (!hwnd) return std::unexpected("the window is destroyed");
    if (popup_open_) return std::unexpected(std::string(popup_menu_open_error));
    auto made = Win32Menu::create(menu, Win32Menu::Form::Popup);
    if (!made) return std::unexpected(std::move(made.error()));
    POINT at{};
    if (where.position) {
        // A given position is in client coordinates, rounded to whole pixels (10.6 becomes 11)
        // before conversion to the screen. Without one, the pointer's position now is used, not
        // the one when the task runs.
        at = {LONG(std::lround(where.position->x)), LONG(std::lround(where.position->y))};
        ClientToScreen(hwnd, &at);
    } else {
        GetCursorPos(&at);
    }
    // The menu's loop is modal: it runs once this call has returned, as a task of the main loop.
    popup_open_ = true;
    loop_.post([this, hwnd, menu = std::move(*made), at, on_choice = std::move(on_choice)] {
        unsigned command = 0;
        if (IsWindow(hwnd)) command = track_popup_menu(hwnd, menu->handle(), at.x, at.y);  // else destroyed meanwhile
        // Cleared before the handler is called, so the handler can open another pop-up menu.
        popup_open_ = false;
        if (command == 0) return;
        auto id = menu->choose(command);
        if (id && on_choice) on_choice(*id);
    });
    return {};
}

}  // namespace kelvaro::platform::windows_backend
