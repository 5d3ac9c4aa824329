/*
 * Answers questions about monitors and the pointer by asking Windows anew at each call, so nothing
 * is cached. `monitors` passes its list through the enumeration to `add_monitor`, which appends
 * one entry per monitor it can read. Both public methods must be called on the main thread.
 */
#include "platform/windows/win32_screens.hpp"  // <windows.h> first

#include <shellscalingapi.h>

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows_rules/window_geometry.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

// Turns edges into origin and size. A monitor left of the primary one may have left -1920 and
// right 0, giving x = -1920 and width 1920.
Bounds monitor_bounds(const RECT& r) {
    return {{int(r.left), int(r.top)}, {int(r.right - r.left), int(r.bottom - r.top)}};
}

double monitor_scale(UINT dpi) { return dpi ? double(dpi) / windows_rules::base_dpi : 1.0; }

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
    auto& list = *reinterpret_cast<std::vector<Monitor>*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(handle, &info)) return TRUE;  // gone meanwhile: skipped
    UINT dpi_x = 0, dpi_y = 0;
    // A failed query leaves 0, which `monitor_scale` turns into a scale of 1.0, so the monitor is
    // still listed.
    if (FAILED(GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = 0;
    Monitor m;
    if (info.szDevice[0]) m.name = narrow(info.szDevice);
    m.bounds = monitor_bounds(info.rcMonitor);
    m.work_area = monitor_bounds(info.rcWork);
    m.scale_factor = monitor_scale(dpi_x);
    m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    list.push_back(std::move(m));
    // TRUE continues the enumeration; FALSE would drop the remaining monitors.
    return TRUE;
}

}  // namespace

std::vector<Monitor> Win32Screens::monitors() {
    expect_main_thread();
    std::vector<Monitor> list;
    // The callback runs before this call returns, so passing the address of a local list is sound.
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::expected<Point, std::string> Win32Screens::cursor_position() {
    expect_main_thread();
    POINT p{};
    if (!GetCursorPos(&p))
        return std::unexpected("cannot read the pointer's position: " + system_message(GetLastError()));
    return Point{int(p.x), int(p.y)};
}

}  // namespace kelvaro::platform::windows_backend
