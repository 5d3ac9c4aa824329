#pragma once
// A top-level GtkWindow.
#include <gtk/gtk.h>

#include "platform/window.hpp"

namespace kelvaro::platform::linux_backend {

class GtkWindowImpl final : public Window {
public:
    GtkWindowImpl(const WindowOptions& options, WindowEventHandler on_event);
    ~GtkWindowImpl() override;

    std::expected<void, std::string> show() override;
    std::expected<void, std::string> focus() override;
    std::string title() const override;
    bool is_minimized() const override;
    std::expected<void, std::string> unminimize() override;
    std::expected<void, std::string> toggle_maximize() override;
    std::expected<WindowInfo, std::string> info() const override;
    std::expected<void, std::string> set_menu(std::vector<MenuItemOptions> menu, MenuChoiceHandler on_choice) override;
    void destroy() override;

    [[nodiscard]] GtkWidget* widget() const { return widget_; }

private:
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_focus(GtkWidget*, GdkEventFocus*, gpointer self);
    static void on_scale(GObject*, GParamSpec*, gpointer self);
    static void on_theme(GObject*, GParamSpec*, gpointer self);

    GtkWidget* widget_;
    GtkWidget* box_ = nullptr;  // holds the menu bar above the content, once there was a bar
    GtkWidget* menu_bar_ = nullptr;
    WindowEventHandler on_event_;
    int last_x_ = 0, last_y_ = 0, last_w_ = 0, last_h_ = 0;  // logical units
    GtkSettings* settings_ = nullptr;                        // outlives the window: its handlers are ours to disconnect
    bool dark_ = false;
    // GTK keeps no such flags of its own: what the window was built with.
    bool maximizable_ = true, minimizable_ = true;
};

}  // namespace kelvaro::platform::linux_backend
