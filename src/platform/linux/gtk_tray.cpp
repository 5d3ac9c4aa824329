// GtkStatusIcon is deprecated in GTK 3 but is the one XEmbed tray icon that reports presses and
// releases of every button; the replacement (app indicators) reports no left click at all.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include "platform/linux/gtk_tray.hpp"

#include <gdk/gdkx.h>
#include <X11/Xutil.h>

#include "platform/linux/gtk_menu.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

std::optional<MouseButton> mouse_button(guint button) {
    switch (button) {
        case 1: return MouseButton::Left;
        case 2: return MouseButton::Middle;
        case 3: return MouseButton::Right;
        default: return std::nullopt;
    }
}

}  // namespace

// The image goes in as an icon (a GdkPixbuf is a GIcon): GTK then scales it from its full size to
// the icon's size times the display's scale factor. As a picture, it would be scaled to the size
// in logical pixels and then stretched, blurred, on a display scaled 2x.
GtkTray::GtkTray(TrayIconOptions options) : options_(std::move(options)) {
    icon_.reset(gtk_status_icon_new_from_gicon(G_ICON(pixbuf_of(options_.image).get())));
    if (options_.tooltip) gtk_status_icon_set_tooltip_text(icon_.get(), options_.tooltip->c_str());
    if (options_.title) gtk_status_icon_set_title(icon_.get(), options_.title->c_str());
    build_menu();
    // Returning TRUE from these keeps GtkStatusIcon from acting on its own ("activate" on a left
    // press, "popup-menu" on a right one): every button means only what button() says.
    g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(on_button), this);
    adopt_plug();
}

GtkTray::~GtkTray() {
    expect_main_thread();
    if (plug_) g_signal_handlers_disconnect_by_data(plug_, this);
    g_signal_handlers_disconnect_by_data(icon_.get(), this);
    icon_.reset();
    drop_menu();
}

// The menu may be replaced from inside one of its own items' handlers: it goes once GTK is done.
void GtkTray::drop_menu() {
    if (!menu_) return;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer menu) {
            gtk_widget_destroy(GTK_WIDGET(menu));
            return G_SOURCE_REMOVE;
        },
        menu_.release(), g_object_unref);
}

void GtkTray::build_menu() {
    if (options_.menu.empty()) return;
    menu_ = sink_object(gtk_menu_new());
    // The handler may release this icon: it holds a copy of the callback, not the icon.
    fill_menu_shell(GTK_MENU_SHELL(menu_.get()), options_.menu,
                    [handler = options_.on_menu_item](const std::string& id) {
                        if (handler) handler(id);
                    });
}

std::expected<void, std::string> GtkTray::set_image(IconImage image) {
    expect_main_thread();
    if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
    gtk_status_icon_set_from_gicon(icon_.get(), G_ICON(pixbuf_of(image).get()));
    options_.image = std::move(image);
    return {};
}

void GtkTray::set_tooltip(std::optional<std::string> text) {
    expect_main_thread();
    gtk_status_icon_set_tooltip_text(icon_.get(), text ? text->c_str() : nullptr);
    options_.tooltip = std::move(text);
}

void GtkTray::set_title(std::optional<std::string> text) {
    expect_main_thread();
    gtk_status_icon_set_title(icon_.get(), text ? text->c_str() : "");
    options_.title = std::move(text);
}

void GtkTray::set_visible(bool visible) {
    expect_main_thread();
    gtk_status_icon_set_visible(icon_.get(), visible);
}

void GtkTray::set_menu(std::vector<MenuItemOptions> menu) {
    expect_main_thread();
    drop_menu();
    options_.menu = std::move(menu);
    build_menu();
}

void GtkTray::set_menu_on_left_click(bool on) {
    expect_main_thread();
    options_.menu_on_left_click = on;
}

// GtkStatusIcon has no crossing or motion signals and names its window only by re-creating it
// (gtk_status_icon_set_name unrealizes the docked plug, which upsets GDK's frame bookkeeping):
// both are done on the plug widget itself.
void GtkTray::adopt_plug() {
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return;
    GdkWindow* window = gdk_x11_window_lookup_for_display(display, gtk_status_icon_get_x11_window_id(icon_.get()));
    gpointer widget = nullptr;
    if (window) gdk_window_get_user_data(window, &widget);
    if (!widget) return;
    plug_ = GTK_WIDGET(widget);
    gtk_widget_add_events(plug_, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(plug_, "enter-notify-event", G_CALLBACK(on_crossing), this);
    g_signal_connect(plug_, "leave-notify-event", G_CALLBACK(on_crossing), this);
    g_signal_connect(plug_, "motion-notify-event", G_CALLBACK(on_motion), this);
    // The plug gets a new window whenever the tray host restarts.
    g_signal_connect_after(plug_, "realize", G_CALLBACK(on_plug_realize), this);
    if (gtk_widget_get_realized(plug_)) on_plug_realize(plug_, this);
}

void GtkTray::on_plug_realize(GtkWidget* plug, gpointer self) {
    GdkWindow* window = gtk_widget_get_window(plug);
    std::string name = "kelvaro-tray-" + static_cast<GtkTray*>(self)->options_.id;
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint);
}

gboolean GtkTray::on_button(GtkStatusIcon*, GdkEventButton* ev, gpointer self) {
    static_cast<GtkTray*>(self)->button(*ev);
    return TRUE;
}

// A double click comes from GDK as press, release, press, 2-press, release; the 2-press becomes
// the DoubleClick and the rest stay clicks. A triple click's 3-press is dropped.
void GtkTray::button(const GdkEventButton& ev) {
    const auto which = mouse_button(ev.button);
    if (!which) return;
    TrayIconEvent event;
    event.button = which;
    switch (ev.type) {
        case GDK_BUTTON_PRESS:
            event.button_state = MouseButtonState::Pressed;
            if (menu_ && which == MouseButton::Right)
                gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), reinterpret_cast<const GdkEvent*>(&ev));
            break;
        case GDK_BUTTON_RELEASE:
            event.button_state = MouseButtonState::Released;
            if (menu_ && which == MouseButton::Left && options_.menu_on_left_click)
                gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), reinterpret_cast<const GdkEvent*>(&ev));
            break;
        case GDK_2BUTTON_PRESS: event.kind = TrayIconEventKind::DoubleClick; break;
        default: return;
    }
    deliver(std::move(event), ev.x_root, ev.y_root);
}

gboolean GtkTray::on_crossing(GtkWidget*, GdkEventCrossing* ev, gpointer self) {
    // Crossings caused by grabs (the menu opening or closing) are not pointer movements.
    if (ev->mode != GDK_CROSSING_NORMAL || ev->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    TrayIconEvent event;
    event.kind = ev->type == GDK_ENTER_NOTIFY ? TrayIconEventKind::Enter : TrayIconEventKind::Leave;
    static_cast<GtkTray*>(self)->deliver(std::move(event), ev->x_root, ev->y_root);
    return FALSE;
}

gboolean GtkTray::on_motion(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    TrayIconEvent event;
    event.kind = TrayIconEventKind::Move;
    static_cast<GtkTray*>(self)->deliver(std::move(event), ev->x_root, ev->y_root);
    return FALSE;
}

void GtkTray::deliver(TrayIconEvent event, double x_root, double y_root) {
    const double scale = plug_ ? gtk_widget_get_scale_factor(plug_) : 1;
    event.id = options_.id;
    event.position = {x_root * scale, y_root * scale};
    GdkRectangle area{};
    if (gtk_status_icon_get_geometry(icon_.get(), nullptr, &area, nullptr))
        event.rect = {{area.x * scale, area.y * scale}, area.width * scale, area.height * scale};
    auto handler = options_.on_event;  // the handler may release this icon
    if (handler) handler(event);
}

}  // namespace kelvaro::platform::linux_backend
