#pragma once
// A notification-area icon on X11: a GtkStatusIcon (an XEmbed plug docked by the tray host) with
// an optional GtkMenu. The plug window's WM_CLASS is "kelvaro-tray-<id>", so tools can find each icon.
#include <gtk/gtk.h>

#include "platform/linux/glib_handles.hpp"
#include "platform/tray.hpp"

namespace kelvaro::platform::linux_backend {

class GtkTray final : public TrayIcon {
public:
    explicit GtkTray(TrayIconOptions options);
    ~GtkTray() override;
    GtkTray(const GtkTray&) = delete;
    GtkTray& operator=(const GtkTray&) = delete;

    [[nodiscard]] const std::string& id() const override { return options_.id; }
    std::expected<void, std::string> set_image(IconImage image) override;
    void set_tooltip(std::optional<std::string> text) override;
    void set_title(std::optional<std::string> text) override;
    void set_visible(bool visible) override;
    void set_menu(std::vector<MenuItemOptions> menu) override;
    void set_menu_on_left_click(bool on) override;

private:
    static gboolean on_button(GtkStatusIcon*, GdkEventButton* ev, gpointer self);
    static gboolean on_crossing(GtkWidget*, GdkEventCrossing* ev, gpointer self);
    static gboolean on_motion(GtkWidget*, GdkEventMotion* ev, gpointer self);
    static void on_plug_realize(GtkWidget* plug, gpointer self);

    void build_menu();
    void drop_menu();
    void adopt_plug();
    void button(const GdkEventButton& ev);
    void deliver(TrayIconEvent event, double x_root, double y_root);

    TrayIconOptions options_;
    ObjectRef<GtkStatusIcon> icon_;
    ObjectRef<GtkWidget> menu_;  // null without entries
    GtkWidget* plug_ = nullptr;  // the status icon's own window widget
};

}  // namespace kelvaro::platform::linux_backend
