/*
 * Answers questions about the screen by asking GDK's default display anew on each call, keeping no
 * state between calls. Sizes and positions arrive in GDK's logical units and leave multiplied by
 * the scale of the monitor concerned. Both class methods check for the main thread before they
 * touch GDK.
 */
#include "platform/linux/gdk_screens.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

Bounds physical(const GdkRectangle& r, int scale) {
    return {{r.x * scale, r.y * scale}, {r.width * scale, r.height * scale}};
}

std::optional<std::string> model_name(GdkMonitor* monitor) {
    // GDK keeps ownership of this string, so it is copied and not freed; a missing or empty model
    // becomes no value.
    const char* model = gdk_monitor_get_model(monitor);
    if (!model || !*model) return std::nullopt;
    return std::string(model);
}

}  // namespace

std::vector<Monitor> GdkScreens::monitors() {
    expect_main_thread();
    std::vector<Monitor> list;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return list;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        const int scale = gdk_monitor_get_scale_factor(m);
        GdkRectangle bounds{}, work{};
        gdk_monitor_get_geometry(m, &bounds);
        // The work area is the part of the monitor that panels and docks leave free, so it can be
        // smaller than the bounds.
        gdk_monitor_get_workarea(m, &work);
        list.push_back({model_name(m), physical(bounds, scale), physical(work, scale), double(scale),
                        bool(gdk_monitor_is_primary(m))});
    }
    return list;
}

std::expected<Point, std::string> GdkScreens::cursor_position() {
    expect_main_thread();
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // Also reached without a display or a seat, because null is carried down the chain above.
    if (!pointer) return std::unexpected("there is no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = m ? gdk_monitor_get_scale_factor(m) : 1;
    return Point{x * scale, y * scale};
}

bool x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    // False without a display as well as on Wayland, so false alone does not prove that Wayland is
    // in use.
    return display && GDK_IS_X11_DISPLAY(display);
}

}  // namespace kelvaro::platform::linux_backend
