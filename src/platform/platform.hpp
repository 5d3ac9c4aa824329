#pragma once
// The platform layer: what the program asks of the operating system, and nothing more.
// A backend (linux/, windows/) implements it; platform/double/ implements it in-process for unit tests.
//
// Threads: every member is main-thread only unless its comment says otherwise. `post` is the one
// way from another thread to the main thread.
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/hotkeys.hpp"
#include "platform/known_folders.hpp"
#include "platform/main_thread.hpp"
#include "platform/notifications.hpp"
#include "platform/scheme_registry.hpp"
#include "platform/tray.hpp"
#include "platform/webview.hpp"
#include "support/rgba_image.hpp"

namespace kelvaro::platform {

using Task = std::function<void()>;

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

class Platform {
public:
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Creates the event loop (connects to the display). Called once, before anything else.
    virtual std::expected<void, std::string> init_event_loop() = 0;
    // Runs the loop on the calling (main) thread: `on_ready` runs first inside the loop; returns
    // after `quit`.
    virtual void run(Task on_ready) = 0;
    // Ends `run` once the current handler returns.
    virtual void quit() = 0;
    // Any thread: runs `task` on the main thread, in posting order. Tasks posted after the loop
    // ended are dropped.
    virtual void post(Task task) = 0;
    // Any thread: runs `task` on the main thread once `delay` has passed; dropped when the loop has
    // ended by then.
    virtual void post_after(std::chrono::milliseconds delay, Task task) = 0;
    // `on_available` runs on the main thread each time the system reports the network available
    // again; empty: nothing runs. A backend that cannot tell never runs it.
    virtual void watch_network(Task on_available) = 0;
    // Any thread: whether `run` is executing.
    virtual bool is_running() const = 0;

    virtual std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowOptions& options,
                                                                              WindowEventHandler on_event) = 0;
    // Shows a notification-area icon until the result is destroyed.
    virtual std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(const TrayIconOptions& options) = 0;

    // Opens `menu` over `window` and returns at once; `on_choice` runs if the user chooses an entry,
    // after the menu has closed. Fails for an empty menu, and with popup_menu_open_error while
    // another pop-up menu of this program is open (each takes the display's pointer and keyboard).
    virtual std::expected<void, std::string> popup_menu(Window& window, std::vector<MenuItemOptions> menu,
                                                        const MenuPopup& where, MenuChoiceHandler on_choice) = 0;

    // Any thread: the OS name pages are told ("linux", "windows").
    virtual std::string_view os_name() const = 0;
    // Any thread: how this backend's web engine addresses custom schemes.
    virtual CustomSchemeForm custom_scheme_form() const = 0;

    // Whether the web engine can start; asked once, when the event loop is created.
    virtual bool probe_webview_runtime() = 0;
    // Shows the missing-engine notice and returns when the user dismisses it. Its link opens in the
    // default handler while the notice stays open.
    virtual void show_missing_runtime_notice(const MissingRuntimeNotice& notice) = 0;
    // Hosts a web view filling `parent`'s client area.
    virtual std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                                const WebViewOptions& options) = 0;
    // The user's local application data folder, if the OS has one.
    virtual std::optional<std::string> local_app_data_folder() = 0;
    // The user's interface language as the OS names it ("vi-VN", "vi_VN.UTF-8", ...); empty if unknown.
    virtual std::string user_ui_language() = 0;

    // The monitors in the OS's order, with the primary one marked; empty when the OS reports none.
    virtual std::vector<Monitor> monitors() = 0;
    // The mouse pointer's position on the screen.
    virtual std::expected<Point, std::string> cursor_position() = 0;
    // The folder as the OS names it for this user, or nothing when it names none (a user folder
    // left unset, no session folder). Does not create it.
    virtual std::optional<std::string> known_folder(KnownFolder folder) = 0;

    // Any thread: fills `out` from the OS's cryptographic random source.
    virtual std::expected<void, std::string> fill_random(std::span<std::byte> out) = 0;
    // Any thread: where the handlers of URL schemes are registered (see scheme_registry.hpp).
    virtual SchemeRegistry& scheme_registry() = 0;
    // Any thread: desktop notifications (the service keeps its own thread rules).
    virtual Notifications& notifications() = 0;
    // System-wide hot keys (hotkeys.hpp); the same object for the life of the platform.
    virtual HotKeys& hotkeys() = 0;

protected:
    // The thread that makes the platform is its main thread (main_thread.hpp).
    Platform() { bind_main_thread(); }
};

// The backend this program was linked with.
std::unique_ptr<Platform> create_native_platform();

// The process arguments as UTF-8 text, the program path first (bytes that are not text in the
// system's encoding read as U+FFFD).
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace kelvaro::platform
