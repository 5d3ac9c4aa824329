/*
 * Turns a list of menu entries into a native menu and maps a chosen command number back to the
 * entry's id. `create` has `plan_menu` check and number the entries, then `fill` walks that plan
 * and inserts items recursively, one native menu per submenu level. The plan stays with the object
 * because `choose` needs it to look up ids and to know which commands are checks. The object owns
 * the menu handle and the icon bitmaps until `release` hands the handle to a window.
 * `track_popup_menu` shows a menu and yields the number to pass to `choose`.
 */
#include "platform/windows/win32_menu.hpp"

#include <cstring>

#include "platform/windows/text.hpp"

namespace kelvaro::platform::windows_backend {

HBITMAP bgra_bitmap(const IconImage& image, int width, int height, bool premultiplied) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    const auto pixels = windows_rules::bgra_pixels(image, std::uint32_t(width), std::uint32_t(height), premultiplied);
    // A row of 32-bit pixels needs no padding, so the pixels fit the section in one block: 16 x 16
    // takes 16 * 16 * 4 = 1024 bytes. The pixels must come in the same top-down order as the
    // negative height sets.
    std::memcpy(bits, pixels.data(), pixels.size());
    return bitmap;
}

namespace {

// A premultiplied 32-bit bitmap of the small-icon size, which menus draw with its alpha.
HBITMAP menu_bitmap(const IconImage& image) {
    const int size = GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16;
    return bgra_bitmap(image, size, size, true);
}

}  // namespace

std::expected<std::shared_ptr<Win32Menu>, std::string> Win32Menu::create(const std::vector<MenuItemOptions>& entries,
                                                                         Form form) {
    auto plan = windows_rules::plan_menu(entries);
    if (!plan) return std::unexpected(std::move(plan.error()));
    std::shared_ptr<Win32Menu> menu(new Win32Menu);
    menu->plan_ = std::move(*plan);
    menu->menu_ = form == Form::Bar ? CreateMenu() : CreatePopupMenu();
    // When this fails, the shared pointer's destructor frees the half-filled menu and the bitmaps
    // made so far.
    if (!menu->menu_ || !menu->fill(menu->menu_, menu->plan_.items))
        return std::unexpected("cannot make the menu: " + system_message(GetLastError()));
    // The icons are copied into bitmaps: nothing of the plan points into the entries any more.
    const auto forget_icons = [](auto& self, std::vector<windows_rules::MenuPlanItem>& items) -> void {
        for (auto& item : items) {
            item.icon = nullptr;
            self(self, item.children);
        }
    };
    forget_icons(forget_icons, menu->plan_.items);
    return menu;
}

Win32Menu::~Win32Menu() {
    // The menu goes before the bitmaps its items refer to. After `release` the handle is null, so
    // just the bitmaps are deleted here and the window destroys the menu.
    if (menu_) DestroyMenu(menu_);  // with its submenus
    for (HBITMAP b : bitmaps_) DeleteObject(b);
}

// Appends the items in order and stops at the first failure, leaving earlier items in `menu` for
// the caller to destroy.
bool Win32Menu::fill(HMENU menu, const std::vector<windows_rules::MenuPlanItem>& items) {
    using windows_rules::MenuPlanKind;
    for (const auto& item : items) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE;
        std::wstring label = wide(item.label);
        if (item.kind == MenuPlanKind::Separator) {
            mii.fType = MFT_SEPARATOR;
        } else {
            mii.fMask |= MIIM_STRING;
            mii.fType = MFT_STRING;
            mii.dwTypeData = label.data();
            mii.fState = (item.enabled ? 0 : MFS_DISABLED) | (item.checked ? MFS_CHECKED : 0);
        }
        // Separators and submenus get no command number, so choosing can answer only commands and
        // checks.
        if (item.kind == MenuPlanKind::Command || item.kind == MenuPlanKind::Check) {
            mii.fMask |= MIIM_ID;
            mii.wID = item.command;
        }
        if (item.icon) {
            if (HBITMAP bitmap = menu_bitmap(*item.icon)) {
                // Recorded before the item is inserted, so the destructor deletes the bitmap even
                // if the insertion fails. An icon whose bitmap cannot be made is left out and the
                // entry keeps its text.
                bitmaps_.push_back(bitmap);
                mii.fMask |= MIIM_BITMAP;
                mii.hbmpItem = bitmap;
            }
        }
        HMENU sub = nullptr;
        if (item.kind == MenuPlanKind::Submenu) {
            sub = CreatePopupMenu();
            if (!sub) return false;
            // Until it is inserted, the submenu belongs to no menu and must be destroyed by hand.
            // Once inserted, destroying the parent destroys it too.
            if (!fill(sub, item.children)) {
                DestroyMenu(sub);
                return false;
            }
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = sub;
        }
        // The current item count, taken as a position, puts the new item at the end.
        if (!InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &mii)) {
            if (sub) DestroyMenu(sub);
            return false;
        }
    }
    return true;
}

std::optional<std::string> Win32Menu::choose(unsigned command) {
    const std::string* id = plan_.id_of(command);
    if (!id || !menu_) return std::nullopt;
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    // By command: Windows searches the submenus too.
    if (plan_.is_check(command) && GetMenuItemInfoW(menu_, command, FALSE, &mii)) {
        // Flips the check bit alone: the state just read keeps its other bits, such as disabled,
        // when it is written back.
        mii.fState ^= MFS_CHECKED;
        SetMenuItemInfoW(menu_, command, FALSE, &mii);
    }
    return *id;
}

unsigned track_popup_menu(HWND owner, HMENU menu, int x, int y) {
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(owner);
    const UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    // TPM_RETURNCMD makes the call return the command number itself, and TPM_NONOTIFY keeps menu
    // notifications from the owner. The result is a number despite its BOOL type.
    const BOOL command =
        TrackPopupMenuEx(menu, align | TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, owner, nullptr);
    PostMessageW(owner, WM_NULL, 0, 0);  // lets the next click outside close a later menu at once
    return unsigned(command);
}

}  // namespace kelvaro::platform::windows_backend
