// Looks at another program's top-level window from outside, as Windows sees it, and prints one
// JSON line: window_probe <title, UTF-8>. The window is found by its exact title; its client
// size, outer rectangle, monitor work area and DPI are read, then it is asked for a size far below
// its minimum and the client size it keeps is read too (the original size is put back).
// window_probe --foreground <title> only prints whether that window is the foreground window.
// window_probe --drag <title> <path>... drags those files, as a file manager would (OLE drag and
// drop with the pointer moved by input events), from a small window in the screen's corner onto the middle of that
// window's web view and drops them there; it prints the drag's result and effect. With --drag-out
// in place of --drag, the files are carried back out of the window and let go outside it.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_rules/command_line.hpp"
#include "support/utf16.hpp"

namespace {

// Just enough of a data object for a file drag: its CF_HDROP list.
class FileList final : public IDataObject {
public:
    explicit FileList(const std::vector<std::string>& paths) {
        std::u16string joined;
        for (const auto& path : paths) joined += kelvaro::support::utf8_to_utf16(path) + u'\0';
        joined += u'\0';
        bytes_.resize(sizeof(DROPFILES) + joined.size() * 2);
        DROPFILES head{};
        head.pFiles = sizeof(DROPFILES);
        head.fWide = TRUE;
        std::memcpy(bytes_.data(), &head, sizeof head);
        std::memcpy(bytes_.data() + sizeof head, joined.data(), joined.size() * 2);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on main's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
        std::memcpy(GlobalLock(memory), bytes_.data(), bytes_.size());
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<char> bytes_;
    std::atomic<ULONG> references_{1};
};

// Drops when the left button is let go.
class Source final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        return keys & MK_LBUTTON ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

void mouse(DWORD flags, POINT at = {}) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    SendInput(1, &input, sizeof input);
}

int drag(HWND window, const std::vector<std::string>& paths, bool back_out) {
    HWND view = FindWindowExW(window, nullptr, L"KelvaroWebViewHost", nullptr);
    if (!view) {
        std::printf("{\"found\":false}\n");
        return 1;
    }
    RECT r{};
    GetWindowRect(view, &r);
    const POINT target{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    OleInitialize(nullptr);
    FileList data(paths);
    Source source;
    // As in a file manager, the drag starts from a window of this thread that got the button press
    // (the drag's loop reads the thread's own key state).
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KelvaroDragSource";
    RegisterClassW(&wc);
    HWND from = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                nullptr, wc.hInstance, nullptr);
    mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, {10, 10});
    mouse(MOUSEEVENTF_LEFTDOWN);
    const UINT_PTR give_up = SetTimer(nullptr, 0, 5000, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_TIMER) {
        DispatchMessageW(&msg);
        if (msg.message == WM_LBUTTONDOWN && msg.hwnd == from) break;
    }
    KillTimer(nullptr, give_up);
    // The pointer moves while the drag's own loop runs on this thread.
    std::thread hand([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int step = 1; step <= 10; ++step) {
            mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
                  {10 + (target.x - 10) * step / 10, 10 + (target.y - 10) * step / 10});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The drop point, or back onto the source window.
        const POINT end = back_out ? POINT{10, 10} : POINT{target.x + 10, target.y + 10};
        mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, end);
        POINT at{};
        for (int i = 0; i < 200 && GetCursorPos(&at) && (at.x != end.x || at.y != end.y); ++i) Sleep(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mouse(MOUSEEVENTF_LEFTUP);
    });
    DWORD effect = 0;
    const HRESULT hr = DoDragDrop(&data, &source, DROPEFFECT_COPY, &effect);
    hand.join();
    std::printf("{\"found\":true,\"result\":%ld,\"effect\":%lu,\"view\":[%ld,%ld],\"dropped_at\":[%ld,%ld]}\n",
                long(hr), effect, r.left, r.top, target.x + 10 - r.left, target.y + 10 - r.top);
    DestroyWindow(from);
    OleUninitialize();
    return hr == DRAGDROP_S_DROP ? 0 : 1;
}

}  // namespace

int main() {
    const auto args =
        kelvaro::platform::windows_rules::split_command_line(reinterpret_cast<const char16_t*>(GetCommandLineW()));
    if (args.size() >= 4 && (args[1] == "--drag" || args[1] == "--drag-out")) {
        const std::u16string wanted = kelvaro::support::utf8_to_utf16(args[2]);
        HWND hwnd = FindWindowW(L"KelvaroWindow", reinterpret_cast<const wchar_t*>(wanted.c_str()));
        if (!hwnd) {
            std::printf("{\"found\":false}\n");
            return 1;
        }
        return drag(hwnd, std::vector<std::string>(args.begin() + 3, args.end()), args[1] == "--drag-out");
    }
    if (args.size() == 3 && args[1] == "--foreground") {
        const std::u16string wanted = kelvaro::support::utf8_to_utf16(args[2]);
        HWND hwnd = FindWindowW(L"KelvaroWindow", reinterpret_cast<const wchar_t*>(wanted.c_str()));
        std::printf("{\"found\":%s,\"foreground\":%s}\n", hwnd ? "true" : "false",
                    hwnd && GetForegroundWindow() == hwnd ? "true" : "false");
        return hwnd ? 0 : 1;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: window_probe [--foreground] <title> | --drag|--drag-out <title> <path>...\n");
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
    std::printf(
        "{\"found\":true,\"title\":\"%s\",\"client\":[%ld,%ld],\"outer\":[%ld,%ld,%ld,%ld],"
        "\"work\":[%ld,%ld,%ld,%ld],\"dpi\":%u,\"smallest_client\":[%ld,%ld]}\n",
        kelvaro::support::utf16_to_utf8_replacing(title16).c_str(), client.right, client.bottom, outer.left, outer.top,
        outer.right, outer.bottom, w.left, w.top, w.right, w.bottom, dpi, smallest.right, smallest.bottom);
    return 0;
}
