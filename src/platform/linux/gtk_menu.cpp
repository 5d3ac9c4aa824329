/*
 * Turns a tree of menu entries into GTK widgets and routes a chosen item's id back to one handler.
 * The handler is stored on the outermost shell and each choosable item carries its own id;
 * activation brings the two together. Callers should run the check first, because filling reports
 * no errors: a bad icon is left out and an unknown key becomes 0.
 */
#include "platform/linux/gtk_menu.hpp"

#include <cctype>
#include <map>

namespace kelvaro::platform::linux_backend {
namespace {

constexpr const char* item_id_key = "kelvaro-menu-item-id";
constexpr const char* handler_key = "kelvaro-menu-handler";
// The side of a menu entry's icon, in logical pixels.
constexpr int menu_icon_size = 16;

// Tries the named keys first, then a single letter or digit, then GDK's own names. The result is 0
// when none of them matches.
guint keyval_of(const std::string& key) {
    static const std::map<std::string, const char*, std::less<>> named{
        {"Space", "space"},    {"Enter", "Return"},        {"Tab", "Tab"},
        {"Escape", "Escape"},  {"Backspace", "BackSpace"}, {"Delete", "Delete"},
        {"Insert", "Insert"},  {"Home", "Home"},           {"End", "End"},
        {"PageUp", "Page_Up"}, {"PageDown", "Page_Down"},  {"Up", "Up"},
        {"Down", "Down"},      {"Left", "Left"},           {"Right", "Right"},
        {"Plus", "plus"},      {"Minus", "minus"}};
    if (auto it = named.find(key); it != named.end()) return gdk_keyval_from_name(it->second);
    // Letters are lowered so that "A" and "a" give the same key value; Shift is carried by the
    // modifiers. The cast to unsigned char is needed because the character functions are undefined
    // for negative values.
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return gdk_keyval_from_name(std::string(1, char(std::tolower(static_cast<unsigned char>(key[0])))).c_str());
    const guint v = gdk_keyval_from_name(key.c_str());  // F1..F24
    // GDK marks an unknown name with VoidSymbol, which is not zero; it is mapped to 0 so that
    // callers have one value to test.
    return v == GDK_KEY_VoidSymbol ? 0 : v;
}

void on_activate(GtkMenuItem* item, gpointer shell_root) {
    auto* handler = static_cast<MenuChoiceHandler*>(g_object_get_data(G_OBJECT(shell_root), handler_key));
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), item_id_key));
    // An empty handler is skipped too, since calling an empty function object would throw.
    if (!handler || !*handler || !id) return;
    auto copy = *handler;  // the handler may replace the menu that holds it
    copy(id);
}

GtkWidget* labelled_item(const MenuItemOptions& entry) {
    GtkWidget* item = entry.kind == MenuItemKind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    if (entry.kind == MenuItemKind::Icon && entry.icon) {
        if (const auto pixbuf = pixbuf_of(*entry.icon)) {
            // Given as an icon rather than a picture, the image is scaled from its full size for
            // the menu's scale factor, so it stays sharp on a display scaled 2x.
            GtkWidget* image = gtk_image_new_from_gicon(G_ICON(pixbuf.get()), GTK_ICON_SIZE_MENU);
            gtk_image_set_pixel_size(GTK_IMAGE(image), menu_icon_size);
            gtk_container_add(GTK_CONTAINER(box), image);
        }
    }
    GtkWidget* label = gtk_accel_label_new(entry.text.c_str());
    // Underscores are shown as they are, so "my_file" is not turned into a mnemonic.
    gtk_label_set_use_underline(GTK_LABEL(label), FALSE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // The label shows a shortcut on behalf of this item. The key set below is only drawn: no
    // accelerator group is involved here, so pressing it does nothing by itself.
    gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
    if (const auto& a = entry.accelerator) {
        const auto mods = GdkModifierType((a->control ? GDK_CONTROL_MASK : 0) | (a->alt ? GDK_MOD1_MASK : 0) |
                                          (a->shift ? GDK_SHIFT_MASK : 0) | (a->super ? GDK_SUPER_MASK : 0));
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval_of(a->key), mods);
    }
    // Expand and fill give the label all the width the icon leaves, which lets the shortcut sit at
    // the far edge.
    gtk_box_pack_end(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
    return item;
}

// Calls itself for submenus. `shell` changes with the depth but `root` stays the outermost shell,
// because only that one carries the handler.
void fill(GtkMenuShell* shell, GtkWidget* root, const std::vector<MenuItemOptions>& entries) {
    for (const auto& entry : entries) {
        GtkWidget* item;
        if (entry.kind == MenuItemKind::Separator) {
            item = gtk_separator_menu_item_new();
        } else {
            item = labelled_item(entry);
            // Set before the handler is connected: setting the mark activates the item.
            if (entry.kind == MenuItemKind::Check)
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
            // An entry that opens a submenu gets neither id nor handler, so opening it is not
            // reported as a choice.
            if (entry.kind == MenuItemKind::Submenu) {
                GtkWidget* sub = gtk_menu_new();
                fill(GTK_MENU_SHELL(sub), root, entry.children);
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
            } else {
                // The item owns this copy of the id and frees it with itself, so the entries may
                // go once the menu is built.
                g_object_set_data_full(G_OBJECT(item), item_id_key, g_strdup(entry.id.c_str()), g_free);
                g_signal_connect(item, "activate", G_CALLBACK(on_activate), root);
            }
            gtk_widget_set_sensitive(item, entry.enabled);
        }
        // The new item's reference is floating and the shell takes it over, so nothing is released
        // here.
        gtk_menu_shell_append(shell, item);
    }
}

}  // namespace

guint accelerator_keyval(const std::string& key) { return keyval_of(key); }

ObjectRef<GdkPixbuf> pixbuf_of(const IconImage& image) {
    if (icon_image_error(image)) return nullptr;
    // This copies the pixels, and the pixbuf takes its own reference to the copy; the image and
    // this handle can both go afterwards.
    const BytesRef bytes{g_bytes_new(image.rgba().data(), image.rgba().size())};
    // Four bytes a pixel, with no padding between rows: an image 16 wide has rows of 64 bytes, and
    // 16 rows need 1024.
    return ObjectRef<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, int(image.width),
                                                          int(image.height), int(image.width) * 4));
}

std::expected<void, std::string> check_menu(const std::vector<MenuItemOptions>& entries) {
    for (const auto& e : entries) {
        // An icon is checked whatever the entry's kind, even though only icon entries show one.
        if (e.icon && icon_image_error(*e.icon))
            return std::unexpected("the icon of menu item `" + e.id + "` does not fit its size");
        if (e.accelerator && keyval_of(e.accelerator->key) == 0)
            return std::unexpected("the key `" + e.accelerator->key + "` of menu item `" + e.id + "` is unknown");
        // Goes down into the children before the next entry and stops at the first error, which is
        // handed up unchanged.
        if (auto sub = check_menu(e.children); !sub) return sub;
    }
    return {};
}

void fill_menu_shell(GtkMenuShell* shell, const std::vector<MenuItemOptions>& entries, MenuChoiceHandler on_choice) {
    // The heap copy belongs to the shell and is deleted with it. Filling the same shell again
    // replaces the handler and deletes the old one, but the items already there stay.
    g_object_set_data_full(G_OBJECT(shell), handler_key, new MenuChoiceHandler(std::move(on_choice)),
                           [](gpointer p) { delete static_cast<MenuChoiceHandler*>(p); });
    fill(shell, GTK_WIDGET(shell), entries);
    // Widgets start hidden in GTK 3, so without this the items, boxes and labels would not appear.
    gtk_widget_show_all(GTK_WIDGET(shell));
}

}  // namespace kelvaro::platform::linux_backend
