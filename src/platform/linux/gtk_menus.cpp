/*
 * Opens a pop-up menu over a window and allows one at a time. The entries and the window are
 * checked before any widget is made, so those failures leave nothing to undo. The menu is then
 * built, placed and shown, and an idle task destroys it after it closes. The call returns once the
 * menu is open; the choice arrives later through the handler.
 */
#include "platform/linux/gtk_menus.hpp"

#include "platform/linux/gtk_menu.hpp"
#include "platform/linux/gtk_window.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {

std::expected<void, std::string> GtkMenus::popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                      const MenuPopup& where, MenuChoiceHandler on_choice) {
    expect_main_thread();
    if (menu.empty()) return std::unexpected("the menu has no items");
    if (auto checked = check_menu(menu); !checked) return checked;
    GtkWidget* toplevel = static_cast<GtkWindowImpl&>(window).widget();
    GdkWindow* gdk_window = toplevel ? gtk_widget_get_window(toplevel) : nullptr;
    // Placing the menu needs the window's GDK counterpart, which exists only once the widget is
    // realized.
    if (!gdk_window) return std::unexpected("the window is not shown");
    if (popup_open_) return std::unexpected(std::string(popup_menu_open_error));

    GtkWidget* popup = gtk_menu_new();
    fill_menu_shell(GTK_MENU_SHELL(popup), menu, std::move(on_choice));
    gtk_menu_attach_to_widget(GTK_MENU(popup), toplevel, nullptr);
    // Item handlers run after the menu has deactivated; it goes once GTK is done with both.
    g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkWidget* m, gpointer self) {
                         // Cleared at once, not in the idle task, so an item's handler can already
                         // open another menu.
                         static_cast<GtkMenus*>(self)->popup_open_ = false;
                         g_idle_add(
                             [](gpointer m) {
                                 gtk_widget_destroy(GTK_WIDGET(m));
                                 return G_SOURCE_REMOVE;
                             },
                             m);
                     }),
                     this);

    // One pixel stands for the point to open at. With both gravities north-west, the menu's top
    // left corner is put on it.
    GdkRectangle rect{0, 0, 1, 1};
    GdkWindow* relative_to = gdk_window;
    if (where.position) {
        // The position comes in physical pixels and GTK wants logical ones: at scale 2, (301, 200)
        // becomes (150, 100), the fraction being cut off.
        const int scale = gtk_widget_get_scale_factor(toplevel);
        rect.x = int(where.position->x / scale);
        rect.y = int(where.position->y / scale);
    } else {
        // At the pointer, wherever on the screen it is.
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(gdk_window)));
        // The pointer may be outside the window, so it is measured against the root window, and
        // the menu must be placed relative to that same window.
        relative_to = gdk_screen_get_root_window(gdk_window_get_screen(gdk_window));
        gdk_window_get_device_position(relative_to, pointer, &rect.x, &rect.y, nullptr);
    }
    gtk_menu_popup_at_rect(GTK_MENU(popup), relative_to, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           nullptr);
    // The call above returns nothing, so whether the menu opened is read from its visibility.
    if (!gtk_widget_get_visible(popup)) {
        gtk_widget_destroy(popup);
        return std::unexpected("the menu could not be opened: another program holds the pointer");
    }
    // Set only after the menu is known to be visible, so a failed attempt does not block the next
    // one.
    popup_open_ = true;
    return {};
}

}  // namespace kelvaro::platform::linux_backend
