#pragma once
// Win32 menus built from menu entries: pop-up menus (the tray's, a window's pop-ups) and menu bars.
// Main thread only.
#include <windows.h>

#include <memory>

#include "platform/tray.hpp"
#include "platform/windows_rules/menu_plan.hpp"

namespace kelvaro::platform::windows_backend {

class Win32Menu {
public:
    enum class Form { Popup, Bar };
    // Fails, making nothing, for what menu_plan refuses or when Windows cannot make the menu.
    static std::expected<std::shared_ptr<Win32Menu>, std::string> create(const std::vector<MenuItemOptions>& entries,
                                                                         Form form);
    ~Win32Menu();
    Win32Menu(const Win32Menu&) = delete;
    Win32Menu& operator=(const Win32Menu&) = delete;

    HMENU handle() const { return menu_; }
    // A command of this menu was chosen: flips a check entry's mark and answers the entry's id, or
    // nothing for a number this menu does not have.
    std::optional<std::string> choose(unsigned command);
    // Leaves the menu to a window that destroys it with itself (a menu bar's window being destroyed).
    void release() { menu_ = nullptr; }

private:
    Win32Menu() = default;
    bool fill(HMENU menu, const std::vector<windows_rules::MenuPlanItem>& items);

    HMENU menu_ = nullptr;
    windows_rules::MenuPlan plan_;
    std::vector<HBITMAP> bitmaps_;  // entries' icons: menus do not destroy them
};

// A 32-bit top-down DIB section of `image` scaled to `width` x `height` (alpha premultiplied or
// straight), or null when Windows cannot make it. The caller owns it.
HBITMAP bgra_bitmap(const IconImage& image, int width, int height, bool premultiplied);

// Opens `menu` at `x`, `y` (screen pixels) for `owner` and returns the chosen command, or 0 when
// the menu was dismissed. Modal: the thread's messages are dispatched meanwhile.
unsigned track_popup_menu(HWND owner, HMENU menu, int x, int y);

}  // namespace kelvaro::platform::windows_backend
