// Looks at another program's top-level window from outside, as Windows sees it, and prints one
// JSON line: window_probe <title, UTF-8>. The window is found by its exact title; its client
// size, outer rectangle, monitor work area and DPI are read, then it is asked for a size far below
// its minimum and the client size it keeps is read too (the original size is put back).
// window_probe --foreground <title> only prints whether that window is the foreground window.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows_rules/command_line.hpp"
#include "support/utf16.hpp"

int main() {
    const auto args = kelvaro::platform::windows_rules::split_command_line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    if (args.size() == 3 && args[1] == "--foreground") {
        const std::u16string wanted = kelvaro::support::utf8_to_utf16(args[2]);
        HWND hwnd = FindWindowW(L"KelvaroWindow", reinterpret_cast<const wchar_t*>(wanted.c_str()));
        std::printf("{\"found\":%s,\"foreground\":%s}\n", hwnd ? "true" : "false",
                    hwnd && GetForegroundWindow() == hwnd ? "true" : "false");
        return hwnd ? 0 : 1;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: window_probe [--foreground] <title>\n");
        return 2;
    }
    const std::u16string wanted = kelvaro::support::utf8_to_utf16(args[1]);
    HWND hwnd = FindWindowW(L"KelvaroWindow", reinterpret_cast<const wchar_t*>(wanted.c_str()));
    if (!hwnd) {
        std::printf("{\"found\":false}\n");
        return 1;
    }
    wchar_t title[256] = {};
    GetWindowTextW(hwnd, title, 256);
    const std::u16string title16(reinterpret_cast<const char16_t*>(title));
    RECT client{}, outer{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &outer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const UINT dpi = GetDpiForWindow(hwnd);

    SetWindowPos(hwnd, nullptr, 0, 0, 200, 100, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT smallest{};
    GetClientRect(hwnd, &smallest);
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);

    const RECT& w = monitor.rcWork;
    std::printf("{\"found\":true,\"title\":\"%s\",\"client\":[%ld,%ld],\"outer\":[%ld,%ld,%ld,%ld],"
                "\"work\":[%ld,%ld,%ld,%ld],\"dpi\":%u,\"smallest_client\":[%ld,%ld]}\n",
                kelvaro::support::utf16_to_utf8_replacing(title16).c_str(), client.right, client.bottom, outer.left,
                outer.top, outer.right, outer.bottom, w.left, w.top, w.right, w.bottom, dpi, smallest.right, smallest.bottom);
    return 0;
}
