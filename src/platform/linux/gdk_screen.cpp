// Monitors, the pointer and the standard folders as GDK and GLib report them.
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

#include "platform/linux/linux_platform.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// Position and size take the same whole factor, which turns GDK's logical units into physical
// pixels. With scale 2, a 1280 by 720 rectangle at (1920, 0) becomes 2560 by 1440 at (3840, 0).
Bounds physical(const GdkRectangle& r, int scale) {
    return {{r.x * scale, r.y * scale}, {r.width * scale, r.height * scale}};
}

// Null and empty both become no value, so callers test one thing. The result is a copy and does
// not depend on how long GLib or GDK keeps its own string.
std::optional<std::string> text(const char* value) {
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> special(GUserDirectory dir) { return text(g_get_user_special_dir(dir)); }

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable fails here too: its first character is the terminator, not a slash.
    if (!value || value[0] != '/') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::vector<Monitor> LinuxPlatform::monitors() {
    expect_main_thread();
    std::vector<Monitor> list;
    GdkDisplay* display = gdk_display_get_default();
    // Without a display the list is empty; the caller gets no error to tell this from a display
    // with no monitors.
    if (!display) return list;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(display, i);
        // Read for each monitor, since two monitors of one display may differ in scale. The same
        // factor must serve the bounds and the work area, or the two could not be compared.
        const int scale = gdk_monitor_get_scale_factor(m);
        GdkRectangle bounds{}, work{};
        gdk_monitor_get_geometry(m, &bounds);
        gdk_monitor_get_workarea(m, &work);
        list.push_back({text(gdk_monitor_get_model(m)), physical(bounds, scale), physical(work, scale), double(scale),
                        bool(gdk_monitor_is_primary(m))});
    }
    return list;
}

std::expected<Point, std::string> LinuxPlatform::cursor_position() {
    expect_main_thread();
    GdkDisplay* display = gdk_display_get_default();
    // Each step runs only if the one before gave something, so the single test of `pointer` covers
    // a missing display, seat or device.
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::unexpected("there is no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // GDK gives the position in logical units, so the monitor at that point supplies the factor.
    // At scale 2, (700, 400) is returned as (1400, 800); with no monitor the factor is 1 and the
    // position passes unchanged.
    GdkMonitor* m = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = m ? gdk_monitor_get_scale_factor(m) : 1;
    return Point{x * scale, y * scale};
}

std::optional<std::string> LinuxPlatform::known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Audio: return special(G_USER_DIRECTORY_MUSIC);
        case KnownFolder::Document: return special(G_USER_DIRECTORY_DOCUMENTS);
        case KnownFolder::Download: return special(G_USER_DIRECTORY_DOWNLOAD);
        case KnownFolder::Picture: return special(G_USER_DIRECTORY_PICTURES);
        case KnownFolder::Public: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case KnownFolder::Video: return special(G_USER_DIRECTORY_VIDEOS);
        case KnownFolder::Template: return special(G_USER_DIRECTORY_TEMPLATES);
        case KnownFolder::Desktop: return special(G_USER_DIRECTORY_DESKTOP);
        case KnownFolder::Cache: return text(g_get_user_cache_dir());
        case KnownFolder::Config: return text(g_get_user_config_dir());
        case KnownFolder::Data:
        case KnownFolder::LocalData: return text(g_get_user_data_dir());
        case KnownFolder::Home: return text(g_get_home_dir());
        case KnownFolder::Temp: return text(g_get_tmp_dir());
        // GLib falls back to the cache folder without a session folder; that is not one.
        case KnownFolder::Runtime: return absolute_env("XDG_RUNTIME_DIR");
        case KnownFolder::Font: {
            auto data = text(g_get_user_data_dir());
            // Tested before the dereference: without a data folder there is no font folder either,
            // rather than a bare "/fonts".
            return data ? std::optional(*data + "/fonts") : std::nullopt;
        }
        case KnownFolder::Executable: {
            // The variable wins when it is usable; otherwise a home of /home/u gives
            // /home/u/.local/bin. The folder is not checked for existence.
            if (auto bin = absolute_env("XDG_BIN_HOME")) return bin;
            auto home = text(g_get_home_dir());
            return home ? std::optional(*home + "/.local/bin") : std::nullopt;
        }
        case KnownFolder::ProgramFolder: {
            auto program = program_path();
            // The errno is dropped here, as the caller can only be told that there is no folder.
            // On success /opt/k/bin/app gives /opt/k/bin.
            if (!program) return std::nullopt;
            return std::filesystem::path(*program).parent_path().string();
        }
    }
    // Each listed case returns by itself, so this is reached only by a value outside the list.
    return std::nullopt;
}

}  // namespace kelvaro::platform::linux_backend
