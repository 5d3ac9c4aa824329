#include "platform/windows/webview2_engine.hpp"  // <windows.h> first

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/main_thread.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/webview2_loader.hpp"
#include "platform/windows/webview2_webview.hpp"
#include "platform/windows/win32_window.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

// Test builds only (KELVARO_TEST_HOOKS): with KELVARO_TEST_SKIP_WEBVIEW set, the runtime counts as
// present and windows get no page, so that windows can be tested where no runtime is installed.
bool skip_webview() {
#ifdef KELVARO_TEST_HOOKS
    return std::getenv("KELVARO_TEST_SKIP_WEBVIEW") != nullptr;
#else
    return false;
#endif
}

#ifdef KELVARO_TEST_HOOKS
// Test builds with KELVARO_TEST_SKIP_WEBVIEW: the window gets no page, so that its own behaviour can
// be tested on a machine without the web view runtime.
class AbsentWebView final : public WebView {
public:
    explicit AbsentWebView(std::string url) : url_(std::move(url)) {}
    void evaluate_script(const std::string&) override { expect_main_thread(); }
    std::string url() const override {
        expect_main_thread();
        return url_;
    }
    bool is_alive() const override { return false; }
    void load_url(const std::string&) override {}
    void show_builtin_page(const std::string&) override {}
    std::expected<Bounds, std::string> bounds() const override {
        expect_main_thread();
        return std::unexpected("the web view is absent");
    }

private:
    std::string url_;
};
#endif

#ifdef KELVARO_TEST_HOOKS
// Test builds with KELVARO_TEST_INSTRUMENTS: the end-to-end tests read back what the dialog
// really shows, which common controls drew it, and points on its link and its OK button to click.
BOOL CALLBACK find_link(HWND child, LPARAM out) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, L"SysLink") != 0) return TRUE;
    *reinterpret_cast<HWND*>(out) = child;
    return FALSE;
}

void report(HWND dialog, const std::wstring& content) {
    if (!std::getenv("KELVARO_TEST_INSTRUMENTS")) return;
    wchar_t title[256] = {};
    GetWindowTextW(dialog, title, 256);
    std::printf("notice-title: %s\n", narrow(title).c_str());
    std::string escaped;
    for (const char c : narrow(content)) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::printf("notice-content: %s\n", escaped.c_str());

    wchar_t path[MAX_PATH] = {};
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    GetModuleFileNameW(comctl, path, MAX_PATH);
    DLLVERSIONINFO version{};
    version.cbSize = sizeof version;
    auto get_version = reinterpret_cast<HRESULT(CALLBACK*)(DLLVERSIONINFO*)>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
    if (get_version) get_version(&version);
    std::printf("notice-comctl32: %lu.%lu %s\n", version.dwMajorVersion, version.dwMinorVersion, narrow(path).c_str());

    // A point of the link: hit-test the link control's client area until one lands on it.
    HWND link = nullptr;
    EnumChildWindows(dialog, find_link, reinterpret_cast<LPARAM>(&link));
    RECT area{};
    if (link && GetClientRect(link, &area)) {
        for (LONG y = area.top + 2; y < area.bottom; y += 3) {
            for (LONG x = area.left + 2; x < area.right; x += 3) {
                LHITTESTINFO hit{};
                hit.pt = {x, y};
                if (!SendMessageW(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) continue;
                POINT screen{x, y};
                ClientToScreen(link, &screen);
                std::printf("notice-link-at: %ld %ld\n", screen.x, screen.y);
                y = area.bottom;
                break;
            }
        }
    }
    if (HWND ok = GetDlgItem(dialog, IDOK)) {
        RECT r{};
        GetWindowRect(ok, &r);
        std::printf("notice-ok-at: %ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    std::fflush(stdout);
}
#endif

struct DialogState {
    std::wstring content;
};

HRESULT CALLBACK on_dialog(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR data) {
    auto* state = reinterpret_cast<DialogState*>(data);
    if (notification == TDN_HYPERLINK_CLICKED) {
        const auto* href = reinterpret_cast<const wchar_t*>(lparam);
        const auto result =
            reinterpret_cast<INT_PTR>(ShellExecuteW(dialog, L"open", href, nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) std::fprintf(stderr, "could not open %s (%lld)\n", narrow(href).c_str(), (long long)result);
        return S_OK;  // the dialog stays
    }
#ifdef KELVARO_TEST_HOOKS
    if (notification == TDN_CREATED) report(dialog, state->content);
#else
    (void)state, (void)dialog;
#endif
    return S_OK;
}

}  // namespace

bool Webview2Engine::probe_webview_runtime() {
    if (skip_webview()) return true;
    auto runtime = webview2::find_runtime({});
    if (!runtime) std::fprintf(stderr, "%s\n", runtime.error().c_str());
    return runtime.has_value();
}

void Webview2Engine::show_missing_runtime_notice(const MissingRuntimeNotice& notice) {
    const std::wstring title = wide(notice.title);
    const std::wstring link = wide(notice.link);
    DialogState state{wide(notice.before_link) + L"<a href=\"" + link + L"\">" + link + L"</a>" +
                      wide(notice.after_link)};

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.hInstance = GetModuleHandleW(nullptr);
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = state.content.c_str();
    config.pfCallback = on_dialog;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(&state);
    const HRESULT hr = TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
    if (FAILED(hr))  // the common controls could not show it; the failure that follows still ends the start
        std::fprintf(stderr, "could not show the notice: %s\n", system_message(static_cast<unsigned long>(hr)).c_str());
}

std::expected<std::unique_ptr<WebView>, std::string> Webview2Engine::create_webview(Window& parent,
                                                                                    const WebViewOptions& options) {
    expect_main_thread();
#ifdef KELVARO_TEST_HOOKS
    if (skip_webview()) return std::make_unique<AbsentWebView>(options.url);
#endif
    return Webview2View::create(loop_, static_cast<Win32Window&>(parent).hwnd(), options);
}

}  // namespace kelvaro::platform::windows_backend
