// What a window, the monitors and the pointer are now, as Win32 reports them. Every figure is in
// physical pixels: the program is per-monitor DPI aware (its manifest says so).
#include "platform/windows/win32_window.hpp"  // <windows.h> first

#include <shellscalingapi.h>

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/windows_platform.hpp"
#include "platform/windows_rules/window_geometry.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

Bounds bounds_of(const RECT& r) { return {{int(r.left), int(r.top)}, {int(r.right - r.left), int(r.bottom - r.top)}}; }

double scale_of(UINT dpi) { return dpi ? double(dpi) / windows_rules::base_dpi : 1.0; }

// The apps' theme the user picked in the personalisation settings; none when the value is absent
// (Windows before 10, or a system that never had it set).
std::optional<Theme> apps_theme() {
    DWORD light = 0, size = sizeof light;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return light ? Theme::Light : Theme::Dark;
}

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
    auto& list = *reinterpret_cast<std::vector<Monitor>*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(handle, &info)) return TRUE;  // gone meanwhile: skipped
    UINT dpi_x = 0, dpi_y = 0;
    if (FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = 0;
    Monitor m;
    if (info.szDevice[0]) m.name = narrow(info.szDevice);
    m.bounds = bounds_of(info.rcMonitor);
    m.work_area = bounds_of(info.rcWork);
    m.scale_factor = scale_of(dpi_x);
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    list.push_back(std::move(m));
    return TRUE;
}

}  // namespace

std::expected<WindowInfo, std::string> Win32Window::info() const {
    expect_main_thread();
    if (!hwnd_) return std::unexpected("the window is destroyed");
    RECT client{}, outer{};
    if (!GetClientRect(hwnd_, &client) || !GetWindowRect(hwnd_, &outer))
        return std::unexpected("cannot read the window's place: " + system_message(GetLastError()));
    POINT origin{0, 0};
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
    w.decorated = (style & WS_CAPTION) == WS_CAPTION;
    w.resizable = (style & WS_THICKFRAME) != 0;
    w.maximizable = (style & WS_MAXIMIZEBOX) != 0;
    w.minimizable = (style & WS_MINIMIZEBOX) != 0;
    w.enabled = IsWindowEnabled(hwnd_) != FALSE;
    w.always_on_top = (ex_style & WS_EX_TOPMOST) != 0;
    // Closable: the close entry of the window menu is not greyed out (it also greys the close box).
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
        const UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
        w.closable = state == UINT(-1) || (state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    // Full screen: a frameless window that covers its whole monitor.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!w.minimized && !(style & (WS_CAPTION | WS_THICKFRAME)) &&
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor))
        w.fullscreen = EqualRect(&outer, &monitor.rcMonitor) != FALSE;
    return w;
}

std::vector<Monitor> WindowsPlatform::monitors() {
    expect_main_thread();
    std::vector<Monitor> list;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::expected<Point, std::string> WindowsPlatform::cursor_position() {
    expect_main_thread();
    POINT p{};
    if (!GetCursorPos(&p))
        return std::unexpected("cannot read the pointer's position: " + system_message(GetLastError()));
    return Point{int(p.x), int(p.y)};
}

}  // namespace kelvaro::platform::windows_backend
