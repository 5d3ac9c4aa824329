/*
 * Creates a native window from WindowOptions, turns its messages into WindowEvents, and answers
 * queries by reading the live window. Messages arrive at window_proc, which finds the object
 * through the window's user data and passes them to handle; events and menu choices then leave
 * through Win32EventLoop::to_application. Two pieces of shared state steer this: hwnd_ is null
 * before creation and after destruction, and alive_ lets queued callbacks notice that their object
 * is gone. The menu bar is detached before the window is destroyed, because its menu belongs to
 * menu_bar_.
 */
#include "platform/windows/win32_window.hpp"

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/win32_event_loop.hpp"
#include "platform/windows/win32_menu.hpp"
#include "platform/windows_rules/window_geometry.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

constexpr wchar_t window_class[] = L"KelvaroWindow";

// Registration runs once, on the first call, and later calls return the remembered result, a
// failure included. A class that already exists counts as success.
bool register_window_class() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DefWindowProcW;  // replaced per window once its object exists
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = window_class;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// RECT's right and bottom edges are exclusive, so plain subtraction gives the size: {10, 20, 110,
// 70} becomes position 10,20 and size 100 x 50.
Bounds bounds_of(const RECT& r) { return {{int(r.left), int(r.top)}, {int(r.right - r.left), int(r.bottom - r.top)}}; }

// GetDpiForWindow gives 0 for an invalid window, which counts as unscaled here. Twice base_dpi
// gives 2.0.
double scale_of(UINT dpi) { return dpi ? double(dpi) / windows_rules::base_dpi : 1.0; }

// The apps' theme the user picked in the personalisation settings; none when the value is absent
// (Windows before 10, or a system that never had it set).
std::optional<Theme> apps_theme() {
    DWORD light = 0, size = sizeof light;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // A value of another type than DWORD fails the call too, because of RRF_RT_REG_DWORD, and so
    // also reads as no theme.
    if (status != ERROR_SUCCESS) return std::nullopt;
    return light ? Theme::Light : Theme::Dark;
}

}  // namespace

// Only stores the arguments; hwnd_ stays null until create has a window, so an object dropped
// before then has nothing to destroy.
Win32Window::Win32Window(const WindowOptions& options, WindowEventHandler on_event)
    : options_(options), on_event_(std::move(on_event)) {}

// The order matters: the styles come first because outer_size uses them, then the hidden window,
// then size and place from its DPI, and showing it last. An early return drops the half-made
// object.
std::expected<std::unique_ptr<Window>, std::string> Win32Window::create(const WindowOptions& options,
                                                                        WindowEventHandler on_event) {
    if (!register_window_class())
        return std::unexpected("cannot register the window class: " + system_message(GetLastError()));
    std::unique_ptr<Win32Window> w(new Win32Window(options, std::move(on_event)));

    // WS_POPUP contains none of the bits cleared below, so on an undecorated window those three
    // options change nothing.
    w->style_ = options.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (!options.resizable) w->style_ &= ~DWORD(WS_THICKFRAME);
    if (!options.maximizable) w->style_ &= ~DWORD(WS_MAXIMIZEBOX);
    if (!options.minimizable) w->style_ &= ~DWORD(WS_MINIMIZEBOX);
    if (options.always_on_top) w->ex_style_ |= WS_EX_TOPMOST;
    if (options.skip_taskbar) w->ex_style_ |= WS_EX_TOOLWINDOW;

    // Made hidden first: its size depends on the DPI of the monitor it lands on.
    HWND hwnd = CreateWindowExW(w->ex_style_, window_class, wide(options.title).c_str(), w->style_, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return std::unexpected(system_message(GetLastError()));
    w->hwnd_ = hwnd;
    // The object pointer is stored before the window procedure is swapped, so window_proc finds
    // its object from the first message. From here on, messages caused by the calls below can
    // already emit events, before create has returned.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w.get()));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Window::window_proc));
    // Greying the close entry of the window's own copy of the system menu also disables the close
    // box; info reads the same entry back.
    if (!options.closable) EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

    const UINT dpi = GetDpiForWindow(hwnd);
    const SIZE outer = w->outer_size(options.width, options.height, dpi);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const windows_rules::PixelRect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right,
                                        monitor.rcWork.bottom};
    windows_rules::PixelRect place = windows_rules::centred(work, outer.cx, outer.cy);
    // An explicit position needs center off and both coordinates given; with just one of them the
    // window stays centred in the work area.
    if (!options.center && options.x && options.y) {
        const int x = windows_rules::to_physical(*options.x, dpi), y = windows_rules::to_physical(*options.y, dpi);
        place = {x, y, x + outer.cx, y + outer.cy};
    }
    SetWindowPos(hwnd, nullptr, place.left, place.top, place.width(), place.height(), SWP_NOZORDER | SWP_NOACTIVATE);

    if (options.visible) {
        // Maximized wins over focus here, and SW_SHOWMAXIMIZED activates the window by itself.
        ShowWindow(hwnd, options.maximized ? SW_SHOWMAXIMIZED : options.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
        if (options.focus) SetForegroundWindow(hwnd);
    } else if (options.maximized) {
        // Kept for the first show.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(hwnd, &placement);
        placement.showCmd = SW_HIDE;
        placement.flags |= WPF_RESTORETOMAXIMIZED;
        SetWindowPlacement(hwnd, &placement);
    }
    return w;
}

// Clearing the user data sends the WM_DESTROY raised by DestroyWindow to the default procedure, so
// no Destroyed event is emitted, unlike with destroy. For the same reason the menu bar has to be
// detached here and not in handle.
Win32Window::~Win32Window() {
    expect_main_thread();
    *alive_ = false;
    if (!hwnd_) return;
    // No event reaches a handler whose window object is gone.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    detach_menu_bar();
    DestroyWindow(hwnd_);
}

// The adjusted rectangle grows outwards from 0,0, so its left and top can turn negative: {-8, -31,
// 808, 608} around an 800 x 600 client area gives 816 x 639. The menu flag accounts for one line
// of menu, not for a bar that wraps.
SIZE Win32Window::outer_size(double width, double height, UINT dpi) const {
    RECT r{0, 0, windows_rules::to_physical(width, dpi), windows_rules::to_physical(height, dpi)};
    // A menu bar takes its height from the window, not from the client area.
    AdjustWindowRectExForDpi(&r, style_, hwnd_ && GetMenu(hwnd_), ex_style_, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

// The user data is null once the window is being torn down, and messages that still arrive then
// get the default handling.
LRESULT CALLBACK Win32Window::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
    return self->handle(message, wparam, lparam);
}

// The queued function captures copies of the handler, the event and alive_, but not this, so it
// can still run after the window object is deleted. It tests the flag when it runs, not when it is
// queued.
void Win32Window::emit(const WindowEvent& event) {
    if (!on_event_) return;
    Win32EventLoop::to_application([alive = alive_, handler = on_event_, event] {
        if (*alive) handler(event);
    });
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND hwnd = hwnd_;
    switch (message) {
        case WM_CLOSE: emit({WindowEventKind::CloseRequested}); return 0;  // the window stays until `destroy`
        case WM_DESTROY:
            // Detaching has to come before hwnd_ is cleared, since detach_menu_bar does nothing
            // without a window. The local hwnd is still valid for the call after that.
            detach_menu_bar();
            hwnd_ = nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            emit({WindowEventKind::Destroyed});
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            const UINT dpi = GetDpiForWindow(hwnd);
            // The limits are client sizes in logical units, while the system wants outer pixels,
            // so they are converted at the current DPI on each request. A missing dimension is
            // computed as 0 and its result is not used.
            if (options_.min_width || options_.min_height) {
                const SIZE min = outer_size(options_.min_width.value_or(0), options_.min_height.value_or(0), dpi);
                if (options_.min_width) info->ptMinTrackSize.x = min.cx;
                if (options_.min_height) info->ptMinTrackSize.y = min.cy;
            }
            if (options_.max_width || options_.max_height) {
                const SIZE max = outer_size(options_.max_width.value_or(0), options_.max_height.value_or(0), dpi);
                if (options_.max_width) info->ptMaxTrackSize.x = max.cx;
                if (options_.max_height) info->ptMaxTrackSize.y = max.cy;
            }
            return 0;
        }
        case WM_DPICHANGED: {
            // The system suggests the rectangle that keeps the logical size on the new monitor.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // This call sends WM_SIZE before it returns if the size changes, so Resized is emitted
            // ahead of ScaleFactorChanged.
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            RECT client{};
            GetClientRect(hwnd, &client);
            WindowEvent e{WindowEventKind::ScaleFactorChanged};
            e.width = client.right, e.height = client.bottom;
            e.scale_factor = double(HIWORD(wparam)) / windows_rules::base_dpi;
            emit(e);
            return 0;
        }
        case WM_SIZE: {
            WindowEvent e{WindowEventKind::Resized};
            // The client size in pixels is packed into lParam; a minimised window reports 0 x 0.
            e.width = LOWORD(lparam), e.height = HIWORD(lparam);
            emit(e);
            break;
        }
        case WM_MOVE: {
            RECT r{};
            // WM_MOVE's lParam carries the client area's origin, so the outer corner is read from
            // the window instead. It can be negative on a monitor left of or above the primary
            // one.
            GetWindowRect(hwnd, &r);
            WindowEvent e{WindowEventKind::Moved};
            e.x = r.left, e.y = r.top;
            emit(e);
            break;
        }
        case WM_COMMAND:
            // From the menu bar: no control (lParam) and no accelerator (high word 1).
            if (lparam == 0 && HIWORD(wparam) == 0) {
                menu_command(LOWORD(wparam));
                return 0;
            }
            break;
        case WM_SETFOCUS: emit({WindowEventKind::Focused}); break;
        case WM_KILLFOCUS: emit({WindowEventKind::Unfocused}); break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::expected<void, std::string> Win32Window::show() {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    // SW_SHOW keeps a minimised window minimised; only a hidden one becomes visible.
    if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
    return {};
}

std::expected<void, std::string> Win32Window::focus() {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    // A minimised window is activated where it is (its taskbar button), not restored.
    SetForegroundWindow(hwnd_);
    if (!IsIconic(hwnd_)) SetFocus(hwnd_);
    return {};
}

std::expected<void, std::string> Win32Window::unminimize() {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    // SW_RESTORE brings a window that was maximised before it was minimised back to maximised.
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    return {};
}

// Once the window is destroyed this falls back to the title it was created with.
std::string Win32Window::title() const {
    expect_main_thread();
    if (!hwnd_) return options_.title;
    // The extra character holds the terminator, which GetWindowTextW writes but does not count:
    // for "Note" the buffer has 5 characters and is cut back to 4.
    std::wstring text(std::size_t(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(hwnd_, text.data(), int(text.size()))));
    return narrow(text);
}

bool Win32Window::is_minimized() const {
    expect_main_thread();
    return hwnd_ && IsIconic(hwnd_);
}

std::expected<void, std::string> Win32Window::toggle_maximize() {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    ShowWindow(hwnd_, IsZoomed(hwnd_) ? SW_RESTORE : SW_MAXIMIZE);
    return {};
}

// The user data stays in place here, so WM_DESTROY reaches handle, which clears hwnd_ and emits
// Destroyed. A second call then returns at once.
void Win32Window::destroy() {
    expect_main_thread();
    if (!hwnd_) return;
    detach_menu_bar();
    DestroyWindow(hwnd_);
}

// The new bar is built and attached before the old one is let go, so a failure leaves the previous
// bar and handler working. An empty list removes the bar.
std::expected<void, std::string> Win32Window::set_menu(std::vector<MenuItemOptions> menu, MenuChoiceHandler on_choice) {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    std::shared_ptr<Win32Menu> bar;
    if (!menu.empty()) {
        auto made = Win32Menu::create(menu, Win32Menu::Form::Bar);
        if (!made) return std::unexpected(std::move(made.error()));
        bar = std::move(*made);
    }
    RECT before{};
    GetClientRect(hwnd_, &before);
    if (!SetMenu(hwnd_, bar ? bar->handle() : nullptr))
        return std::unexpected("cannot set the window's menu bar: " + system_message(GetLastError()));
    DrawMenuBar(hwnd_);
    // The old bar goes once no choice of it runs any more: the handler holds it while it runs.
    menu_bar_ = std::move(bar);
    on_menu_choice_ = std::move(on_choice);
    // The page keeps the client size it had: the window grows or shrinks by the bar's height
    // (however many lines the bar takes), unless the window's size is not its own to change.
    if (!IsZoomed(hwnd_) && !IsIconic(hwnd_) && !options_.fullscreen) {
        RECT after{}, outer{};
        GetClientRect(hwnd_, &after);
        GetWindowRect(hwnd_, &outer);
        // With a client height of 600 before and 580 after a 20-pixel bar appears, grow is 20;
        // removing that bar gives -20 and shrinks the window.
        const int grow = (before.bottom - before.top) - (after.bottom - after.top);
        if (grow != 0)
            SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return {};
}

HMENU Win32Window::menu_bar() const { return menu_bar_ ? menu_bar_->handle() : nullptr; }

// Command numbers mean something only to the current bar, so the number is turned into an item id
// now, before the bar can be replaced. A command for which choose gives no id is dropped.
void Win32Window::menu_command(unsigned command) {
    if (!menu_bar_ || !on_menu_choice_) return;
    auto id = menu_bar_->choose(command);
    if (!id) return;
    // The handler may replace the bar, or destroy the window.
    Win32EventLoop::to_application([alive = alive_, handler = on_menu_choice_, id = std::move(*id)] {
        if (*alive) handler(id);
    });
}

void Win32Window::detach_menu_bar() {
    if (hwnd_ && GetMenu(hwnd_)) SetMenu(hwnd_, nullptr);
}

// State is read from the live window and not from options_, so changes made by the user or the
// system show up.
std::expected<WindowInfo, std::string> Win32Window::info() const {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    RECT client{}, outer{};
    if (!GetClientRect(hwnd_, &client) || !GetWindowRect(hwnd_, &outer))
        return std::unexpected("cannot read the window's place: " + system_message(GetLastError()));
    POINT origin{0, 0};
    // GetClientRect starts at 0,0, so the client area's place on the screen has to be converted
    // separately.
    ClientToScreen(hwnd_, &origin);

    WindowInfo w;
    w.inner = {{int(origin.x), int(origin.y)}, {int(client.right - client.left), int(client.bottom - client.top)}};
    w.outer = bounds_of(outer);
    w.scale_factor = scale_of(GetDpiForWindow(hwnd_));
    w.theme = apps_theme();

    const auto style = DWORD(GetWindowLongPtrW(hwnd_, GWL_STYLE));
    const auto ex_style = DWORD(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE));
    w.focused = GetForegroundWindow() == hwnd_;
    w.maximized = IsZoomed(hwnd_) != FALSE;
    w.minimized = IsIconic(hwnd_) != FALSE;
    w.visible = IsWindowVisible(hwnd_) != FALSE;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a
    // border alone does not count as decorated.
    w.decorated = (style & WS_CAPTION) == WS_CAPTION;
    w.resizable = (style & WS_THICKFRAME) != 0;
    w.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    w.minimizable = (style & WS_MINIMIZEBOX) != 0;
    w.enabled = IsWindowEnabled(hwnd_) != FALSE;
    w.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
    // Closable: the close entry of the window menu is not greyed out (it also greys the close box).
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
        const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
        // GetMenuState returns -1 when the menu has no close entry, which is reported as closable.
        w.closable = state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    // Full screen: a frameless window that covers its whole monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // A minimised window is left out because its rectangle is not its real place. A single caption
    // or frame bit also rules full screen out, even if the window covers the monitor.
    if (!w.minimized && !(style & (WS_CAPTION | WS_THICKFRAME)) &&
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor))
        w.fullscreen = EqualRect(&outer, &monitor.rcMonitor) != FALSE;
    return w;
}

}  // namespace kelvaro::platform::windows_backend
