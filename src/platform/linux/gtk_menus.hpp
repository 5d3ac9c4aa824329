#pragma once
// Pop-up menus over a window as GtkMenus (gtk_menu.hpp builds them).
#include "platform/menus.hpp"

namespace kelvaro::platform::linux_backend {

class GtkMenus final : public Menus {
public:
    std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                const MenuPopup& where, MenuChoiceHandler on_choice) override;

private:
    bool popup_open_ = false;  // main thread: a pop-up menu is shown
};

}  // namespace kelvaro::platform::linux_backend
