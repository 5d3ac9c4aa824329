#pragma once
// GTK menus built from menu entries: pop-up menus (GtkMenu) and menu bars (GtkMenuBar). Main
// thread only.
#include <gtk/gtk.h>

#include <memory>

#include "platform/linux/glib_handles.hpp"
#include "platform/menus.hpp"

namespace kelvaro::platform::linux_backend {

// Fills `shell` with `entries`; activating an entry calls `*on_choice` with its id. The shell keeps
// the handler alive as long as it lives.
void fill_menu_shell(GtkMenuShell* shell, const std::vector<MenuItemOptions>& entries, MenuChoiceHandler on_choice);

// Checks what GTK cannot show: images whose bytes do not fit their size, and key names it does not know.
std::expected<void, std::string> check_menu(const std::vector<MenuItemOptions>& entries);

// GDK's key value for an accelerator's key name (menus' MenuAccelerator::key); 0 for an unknown one.
guint accelerator_keyval(const std::string& key);

// A pixbuf copying `image`'s pixels, or null when they do not fit its size.
ObjectRef<GdkPixbuf> pixbuf_of(const IconImage& image);

}  // namespace kelvaro::platform::linux_backend
