#pragma once
// Window, web view and monitor geometry as the OS reports it. Every position and size is in
// physical pixels; positions are screen coordinates unless a member says otherwise.
#include <optional>
#include <string>

namespace kelvaro::platform {

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Bounds {
    Point position;
    Size size;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

struct Monitor {
    std::optional<std::string> name;  // the connector or model name, when the OS gives one
    Bounds bounds;
    Bounds work_area;  // the part not taken by panels and docks
    double scale_factor = 1;
    bool primary = false;
};

enum class Theme { Light, Dark };

// What a window is now. Flags the window manager has not reported yet read as what was asked for.
struct WindowInfo {
    Bounds inner;  // the client area
    Bounds outer;  // with the frame the window manager draws, where there is one
    double scale_factor = 1;
    std::optional<Theme> theme;  // none: the OS does not say
    bool focused = false, maximized = false, minimized = false, fullscreen = false, visible = false;
    bool decorated = true, resizable = true, maximizable = true, minimizable = true, closable = true;
    bool enabled = true, always_on_top = false;
};

}  // namespace kelvaro::platform
