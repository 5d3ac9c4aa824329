#pragma once
// Top-level windows: what one is built with, the events it reports and what it does. Main thread only.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/menus.hpp"

namespace kelvaro::platform {

// What a window is built with. Sizes are logical units of the window's client area.
struct WindowOptions {
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool focus = true;
    bool visible = true;
    bool decorations = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
};

enum class WindowEventKind {
    CloseRequested,  // the user asked to close; the window stays until `destroy`
    Destroyed,       // the window is gone; no further events
    Resized,
    Moved,
    Focused,
    Unfocused,
    ScaleFactorChanged,
    ThemeChanged,  // the system's light or dark theme changed
};

// Positions and sizes are physical pixels.
struct WindowEvent {  // NOLINT(cppcoreguidelines-pro-type-member-init): made with its kind; no default is safe
    WindowEventKind kind;
    int x = 0, y = 0;           // Moved: new outer position
    int width = 0, height = 0;  // Resized, ScaleFactorChanged: client size
    double scale_factor = 1;    // ScaleFactorChanged: the new factor
    bool dark = false;          // ThemeChanged: whether the theme is now dark
};

class Window {
public:
    virtual ~Window() = default;
    // Make the window visible. Does not restore a minimised window.
    virtual std::expected<void, std::string> show() = 0;
    // Bring the window to the front with the input focus. Does not restore a minimised window.
    virtual std::expected<void, std::string> focus() = 0;
    virtual std::string title() const = 0;
    virtual bool is_minimized() const = 0;
    // Restores a minimised window to its former size and place, where the OS may bring it to the
    // front as well; nothing for one that is not minimised. The window may report itself minimised
    // until the OS has done it.
    virtual std::expected<void, std::string> unminimize() = 0;
    // Maximises a window that is not maximised and restores one that is.
    virtual std::expected<void, std::string> toggle_maximize() = 0;
    // The window's geometry, scale, theme and state flags as the OS reports them now; fails once the
    // window is destroyed.
    virtual std::expected<WindowInfo, std::string> info() const = 0;
    // Shows `menu` as the window's menu bar (empty: removes it); choices go to `on_choice`.
    virtual std::expected<void, std::string> set_menu(std::vector<MenuItemOptions> menu,
                                                      MenuChoiceHandler on_choice) = 0;
    // Destroys the native window; a Destroyed event follows.
    virtual void destroy() = 0;
};

using WindowEventHandler = std::function<void(const WindowEvent&)>;

class Windows {
public:
    virtual ~Windows() = default;
    // Makes a window as `options` say; its events go to `on_event`.
    virtual std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                              WindowEventHandler on_event) = 0;
};

}  // namespace kelvaro::platform
