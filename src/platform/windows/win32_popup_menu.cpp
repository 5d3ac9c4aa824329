// Pop-up menus over a window, and a window's menu bar.
#include <cmath>

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/win32_menu.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform.hpp"

namespace kelvaro::platform::windows_backend {

std::expected<void, std::string> WindowsPlatform::popup_menu(Window& window, std::vector<MenuItemOptions> menu,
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
        at = {LONG(std::lround(where.position->x)), LONG(std::lround(where.position->y))};
        ClientToScreen(hwnd, &at);
    } else {
        GetCursorPos(&at);
    }
    // The menu's loop is modal: it runs once this call has returned, as a task of the main loop.
    popup_open_ = true;
    post([this, hwnd, menu = std::move(*made), at, on_choice = std::move(on_choice)] {
        unsigned command = 0;
        if (IsWindow(hwnd)) command = track_popup_menu(hwnd, menu->handle(), at.x, at.y);  // else destroyed meanwhile
        popup_open_ = false;
        if (command == 0) return;
        auto id = menu->choose(command);
        if (id && on_choice) on_choice(*id);
    });
    return {};
}

std::expected<void, std::string> Win32Window::set_menu(std::vector<MenuItemOptions> menu, MenuChoiceHandler on_choice) {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    std::shared_ptr<Win32Menu> bar;
    if (!menu.empty()) {
        auto made = Win32Menu::create(menu, Win32Menu::Form::Bar);
        if (!made) return std::unexpected(std::move(made.error()));
        bar = std::move(*made);
    }
    RECT before{};
    GetClientRect(hwnd_, &before);
    if (!SetMenu(hwnd_, bar ? bar->handle() : nullptr))
        return std::unexpected("cannot set the window's menu bar: " + system_message(GetLastError()));
    DrawMenuBar(hwnd_);
    // The old bar goes once no choice of it runs any more: the handler holds it while it runs.
    menu_bar_ = std::move(bar);
    on_menu_choice_ = std::move(on_choice);
    // The page keeps the client size it had: the window grows or shrinks by the bar's height
    // (however many lines the bar takes), unless the window's size is not its own to change.
    if (!IsZoomed(hwnd_) && !IsIconic(hwnd_) && !options_.fullscreen) {
        RECT after{}, outer{};
        GetClientRect(hwnd_, &after);
        GetWindowRect(hwnd_, &outer);
        const int grow = (before.bottom - before.top) - (after.bottom - after.top);
        if (grow != 0)
            SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return {};
}

HMENU Win32Window::menu_bar() const { return menu_bar_ ? menu_bar_->handle() : nullptr; }

void Win32Window::menu_command(unsigned command) {
    if (!menu_bar_ || !on_menu_choice_) return;
    auto id = menu_bar_->choose(command);
    if (!id) return;
    // The handler may replace the bar, or destroy the window.
    WindowsPlatform::to_application([alive = alive_, handler = on_menu_choice_, id = std::move(*id)] {
        if (*alive) handler(id);
    });
}

void Win32Window::detach_menu_bar() {
    if (hwnd_ && GetMenu(hwnd_)) SetMenu(hwnd_, nullptr);
}

}  // namespace kelvaro::platform::windows_backend
