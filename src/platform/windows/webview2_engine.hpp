#pragma once
// The installed web view runtime as the web engine: its probe (runtime.cpp finds it), the notice
// shown when it is missing (a task dialog whose link opens in the default browser while the dialog
// stays) and its web views (webview2_webview.hpp).
#include <windows.h>

#include "platform/web_engine.hpp"

namespace kelvaro::platform::windows_backend {

class Win32EventLoop;

class Webview2Engine final : public WebEngine {
public:
    explicit Webview2Engine(Win32EventLoop& loop) : loop_(loop) {}
    CustomSchemeForm custom_scheme_form() const override { return CustomSchemeForm::HttpHost; }
    bool probe_webview_runtime() override;
    void show_missing_runtime_notice(const MissingRuntimeNotice& notice) override;
    std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                        const WebViewOptions& options) override;

private:
    Win32EventLoop& loop_;
};

}  // namespace kelvaro::platform::windows_backend
