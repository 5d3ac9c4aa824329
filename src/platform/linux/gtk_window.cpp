/*
 * Wraps one GtkWindow: the constructor turns the options into GTK calls, then connects signal
 * handlers that translate GTK's signals into events for the application's handler. The methods
 * share widget_, which on_destroy sets to null; from then on they report an error, return an empty
 * value or do nothing. GTK works in logical units, while events and info() carry device pixels, so
 * positions and sizes are multiplied by the scale factor on the way out. The methods belong on the
 * main thread.
 */
#include "platform/linux/gtk_window.hpp"

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/gtk_menu.hpp"
#include "platform/main_thread.hpp"

#include <cstring>
#include <utility>

namespace kelvaro::platform::linux_backend {
namespace {

// A theme is dark when the application prefers one or its name says so ("Adwaita-dark").
bool theme_is_dark(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
    // g_object_get hands over a copy of the name, which OwnedText frees. Without a name only the
    // preference counts.
    const OwnedText name(theme);
    const OwnedText lower{name ? g_ascii_strdown(name.get(), -1) : nullptr};
    return prefer_dark || (lower && std::strstr(lower.get(), "dark"));
}

}  // namespace

GtkWindowImpl::GtkWindowImpl(const WindowOptions& o, WindowEventHandler on_event)
    : widget_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      on_event_(std::move(on_event)),
      maximizable_(o.maximizable),
      minimizable_(o.minimizable) {
    auto* w = GTK_WINDOW(widget_);
    gtk_window_set_title(w, o.title.c_str());
    gtk_window_set_default_size(w, int(o.width), int(o.height));
    // Every member, so that the gravity is one (GDK's default) and never zero, which names none.
    GdkGeometry geometry{0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.0, GDK_GRAVITY_NORTH_WEST};
    int hints = 0;
    // A missing half gets a value that does not restrict: a minimum width of 400 alone gives 400 x
    // 0.
    if (o.min_width || o.min_height) {
        geometry.min_width = int(o.min_width.value_or(0));
        geometry.min_height = int(o.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (o.max_width || o.max_height) {
        // A maximum width of 800 alone gives 800 x 32767, since the hint covers both dimensions at
        // once.
        geometry.max_width = int(o.max_width.value_or(G_MAXSHORT));
        geometry.max_height = int(o.max_height.value_or(G_MAXSHORT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    // The bits in hints tell GTK which members of geometry count; the others are ignored.
    if (hints) gtk_window_set_geometry_hints(w, nullptr, &geometry, GdkWindowHints(hints));
    gtk_window_set_resizable(w, o.resizable);
    gtk_window_set_decorated(w, o.decorations);
    gtk_window_set_deletable(w, o.closable);
    gtk_window_set_keep_above(w, o.always_on_top);
    gtk_window_set_keep_below(w, o.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(w, o.skip_taskbar);
    gtk_window_set_focus_on_map(w, o.focus);
    // Centring wins over a position, and a position needs both coordinates: x without y is
    // ignored.
    if (o.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    else if (o.x && o.y) gtk_window_move(w, int(*o.x), int(*o.y));
    if (o.maximized) gtk_window_maximize(w);
    if (o.fullscreen) gtk_window_fullscreen(w);

    // The handlers get a bare pointer to this object, so the destructor must disconnect them. They
    // are connected after the setup above, when on_event_ is already in place.
    g_signal_connect(widget_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(widget_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(widget_, "focus-in-event", G_CALLBACK(on_focus), this);
    g_signal_connect(widget_, "focus-out-event", G_CALLBACK(on_focus), this);
    g_signal_connect(widget_, "notify::scale-factor", G_CALLBACK(on_scale), this);
    settings_ = gtk_widget_get_settings(widget_);
    // Read before on_theme is connected, so that its first comparison is against the real state.
    dark_ = theme_is_dark(settings_);
    g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(on_theme), this);
    g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme), this);
    // A window left hidden here has no GdkWindow yet, which is why info() and is_minimized() allow
    // for a null one.
    if (o.visible) gtk_widget_show_all(widget_);
}

GtkWindowImpl::~GtkWindowImpl() {
    expect_main_thread();
    // Needed even when the widget is already gone, because the settings object lives on and would
    // call into a dead object.
    g_signal_handlers_disconnect_by_data(settings_, this);
    if (!widget_) return;
    // Disconnecting first keeps on_destroy from reporting Destroyed, or touching this object,
    // while it is being torn down.
    g_signal_handlers_disconnect_by_data(widget_, this);
    gtk_widget_destroy(widget_);
}

std::expected<void, std::string> GtkWindowImpl::show() {
    expect_main_thread();
    if (!widget_) return std::unexpected("the window is destroyed");
    gtk_widget_show(widget_);
    return {};
}

std::expected<void, std::string> GtkWindowImpl::focus() {
    expect_main_thread();
    if (!widget_) return std::unexpected("the window is destroyed");
    // Presenting de-iconifies under a window manager; a minimised window only asks for attention.
    if (is_minimized()) {
        gtk_window_set_urgency_hint(GTK_WINDOW(widget_), TRUE);
        return {};
    }
    // The time of the event being handled lets the window manager tell a user's action from a
    // window that takes the focus unasked.
    gtk_window_present_with_time(GTK_WINDOW(widget_), gtk_get_current_event_time());
    return {};
}

std::expected<void, std::string> GtkWindowImpl::unminimize() {
    expect_main_thread();
    if (!widget_) return std::unexpected("the window is destroyed");
    // Presenting de-iconifies (the window's state follows when the window manager has done it).
    if (is_minimized()) gtk_window_present_with_time(GTK_WINDOW(widget_), gtk_get_current_event_time());
    return {};
}

std::string GtkWindowImpl::title() const {
    expect_main_thread();
    if (!widget_) return {};
    const char* t = gtk_window_get_title(GTK_WINDOW(widget_));
    return t ? t : "";
}

bool GtkWindowImpl::is_minimized() const {
    expect_main_thread();
    if (!widget_) return false;
    GdkWindow* gw = gtk_widget_get_window(widget_);
    // Without a GdkWindow there is no window manager state, and the window counts as not
    // minimised.
    return gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_ICONIFIED);
}

std::expected<void, std::string> GtkWindowImpl::toggle_maximize() {
    expect_main_thread();
    if (!widget_) return std::unexpected("the window is destroyed");
    // The window manager carries the change out later, so a second call before then may read the
    // same state and ask for the same change again.
    if (gtk_window_is_maximized(GTK_WINDOW(widget_))) gtk_window_unmaximize(GTK_WINDOW(widget_));
    else gtk_window_maximize(GTK_WINDOW(widget_));
    return {};
}

std::expected<WindowInfo, std::string> GtkWindowImpl::info() const {
    expect_main_thread();
    if (!widget_) return std::unexpected("the window is destroyed");
    auto* w = GTK_WINDOW(widget_);
    GdkWindow* gw = gtk_widget_get_window(widget_);
    const int scale = gtk_widget_get_scale_factor(widget_);
    WindowInfo info;
    info.scale_factor = scale;
    if (gw) {
        // GDK speaks logical units; the client area is the GDK window, the frame is the window
        // manager's.
        int x = 0, y = 0;
        gdk_window_get_origin(gw, &x, &y);
        // A client area of 800 x 600 logical units at scale 2 is reported as 1600 x 1200.
        info.inner = {{x * scale, y * scale}, {gdk_window_get_width(gw) * scale, gdk_window_get_height(gw) * scale}};
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gw, &frame);
        info.outer = {{frame.x * scale, frame.y * scale}, {frame.width * scale, frame.height * scale}};
        const GdkWindowState state = gdk_window_get_state(gw);
        info.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
        info.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
        info.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
        info.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    } else {
        // Never shown: where GTK will put it.
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(w, &x, &y);
        gtk_window_get_size(w, &width, &height);
        // There is no frame to measure before the GdkWindow exists, so the outer bounds equal the
        // inner ones.
        info.inner = info.outer = {{x * scale, y * scale}, {width * scale, height * scale}};
    }
    // The cached value is the one last announced by ThemeChanged, so the two agree.
    info.theme = dark_ ? Theme::Dark : Theme::Light;
    info.focused = gtk_window_is_active(w);
    info.visible = gtk_widget_get_visible(widget_);
    info.decorated = gtk_window_get_decorated(w);
    info.resizable = gtk_window_get_resizable(w);
    info.maximizable = maximizable_;
    info.minimizable = minimizable_;
    info.closable = gtk_window_get_deletable(w);
    info.enabled = gtk_widget_get_sensitive(widget_);
    return info;
}

void GtkWindowImpl::destroy() {
    expect_main_thread();
    // GTK emits "destroy" from within this call, so on_destroy has cleared widget_ when it returns
    // and a second call does nothing.
    if (widget_) gtk_widget_destroy(widget_);
}

gboolean GtkWindowImpl::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWindowImpl*>(self)->on_event_({WindowEventKind::CloseRequested});
    // Returning FALSE would let GTK go on to its default, which destroys the window.
    return TRUE;  // the application decides whether to destroy
}

void GtkWindowImpl::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowImpl*>(data);
    // Cleared before the handler runs, so that calls made from it find the window destroyed and a
    // destructor run from it does not destroy the widget again.
    self->widget_ = nullptr;
    auto handler = self->on_event_;  // the handler may release this object
    handler({WindowEventKind::Destroyed});
}

// One configure event can mean a move, a resize, both or neither; comparing with the last logical
// values reports just what changed. A move to (100, 50) at scale 2 is sent as (200, 100).
gboolean GtkWindowImpl::on_configure(GtkWidget* widget, GdkEventConfigure* ev, gpointer data) {
    auto* self = static_cast<GtkWindowImpl*>(data);
    const int scale = gtk_widget_get_scale_factor(widget);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    if (x != self->last_x_ || y != self->last_y_) {
        self->last_x_ = x, self->last_y_ = y;
        self->on_event_({WindowEventKind::Moved, x * scale, y * scale});
    }
    if (ev->width != self->last_w_ || ev->height != self->last_h_) {
        self->last_w_ = ev->width, self->last_h_ = ev->height;
        self->on_event_({WindowEventKind::Resized, 0, 0, ev->width * scale, ev->height * scale});
    }
    // FALSE passes the event on to GTK's own handler, which lays the window out for its new size.
    return FALSE;
}

void GtkWindowImpl::on_scale(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWindowImpl*>(data);
    if (!self->widget_) return;
    const int scale = gtk_widget_get_scale_factor(self->widget_);
    // The logical size comes from the last configure event: 800 x 600 going from scale 1 to 2 is
    // sent as 1600 x 1200.
    WindowEvent event{WindowEventKind::ScaleFactorChanged, 0, 0, self->last_w_ * scale, self->last_h_ * scale};
    event.scale_factor = scale;
    self->on_event_(event);
}

void GtkWindowImpl::on_theme(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWindowImpl*>(data);
    if (!self->widget_) return;
    const bool dark = theme_is_dark(self->settings_);
    // Both settings lead here, and one may change without changing the outcome: with
    // "Adwaita-dark" in use, switching the dark preference on sends no event.
    if (dark == self->dark_) return;
    self->dark_ = dark;
    WindowEvent event{WindowEventKind::ThemeChanged};
    event.dark = dark;
    self->on_event_(event);
}

gboolean GtkWindowImpl::on_focus(GtkWidget*, GdkEventFocus* ev, gpointer self) {
    // Both focus signals share this handler; the event's own flag tells them apart.
    static_cast<GtkWindowImpl*>(self)->on_event_({ev->in ? WindowEventKind::Focused : WindowEventKind::Unfocused});
    return FALSE;
}

std::expected<void, std::string> GtkWindowImpl::set_menu(std::vector<MenuItemOptions> menu,
                                                         MenuChoiceHandler on_choice) {
    expect_main_thread();
    if (!widget_) return std::unexpected("the window is destroyed");
    // Checked before anything is touched, so a menu that is refused leaves the present bar in
    // place.
    if (auto checked = check_menu(menu); !checked) return checked;
    // The window's content goes into a box below the bar the first time a bar is asked for.
    if (!box_) {
        GtkWidget* content = gtk_bin_get_child(GTK_BIN(widget_));
        box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        if (content) {
            // Removing the content drops the window's reference, which may be the last one; this
            // one keeps the widget alive in between.
            const auto kept = share_object(content);  // through the move from the window to the box
            gtk_container_remove(GTK_CONTAINER(widget_), content);
            // Packed from the end while the bar is packed from the start, so a bar added later
            // still lands above the content, which takes all the remaining space.
            gtk_box_pack_end(GTK_BOX(box_), content, TRUE, TRUE, 0);
        }
        gtk_container_add(GTK_CONTAINER(widget_), box_);
        gtk_widget_show(box_);
    }
    if (menu_bar_) {
        // A choice on the old bar may be what replaces it: the bar is kept until the main loop is
        // idle. The box held the only other reference, so the bar's is taken before it leaves the box.
        auto old = share_object(std::exchange(menu_bar_, nullptr));
        gtk_container_remove(GTK_CONTAINER(box_), old.get());
        // The callback only ends the source. Removing the source runs g_object_unref on the old
        // bar, which takes over the reference given up by release().
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, old.release(), g_object_unref);
    }
    // An empty menu takes the bar away; the box stays and is used again for the next bar.
    if (menu.empty()) return {};
    menu_bar_ = gtk_menu_bar_new();
    fill_menu_shell(GTK_MENU_SHELL(menu_bar_), menu, std::move(on_choice));
    gtk_box_pack_start(GTK_BOX(box_), menu_bar_, FALSE, FALSE, 0);
    return {};
}

}  // namespace kelvaro::platform::linux_backend
