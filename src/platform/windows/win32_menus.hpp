#pragma once
// Pop-up menus over a window (win32_menu.hpp builds them), each opened by a task of the main loop.
#include "platform/menus.hpp"

namespace kelvaro::platform::windows_backend {

class Win32EventLoop;

class Win32Menus final : public Menus {
public:
    explicit Win32Menus(Win32EventLoop& loop) : loop_(loop) {}
    std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                const MenuPopup& where, MenuChoiceHandler on_choice) override;

private:
    Win32EventLoop& loop_;
    bool popup_open_ = false;  // main thread: a pop-up menu is posted or shown
};

}  // namespace kelvaro::platform::windows_backend
