#pragma once
// WebKitGTK as the web engine: its probe, the notice shown when it is missing (a GTK dialog) and its
// web views (gtk_webview.hpp).
#include "platform/web_engine.hpp"

namespace kelvaro::platform::linux_backend {

class GtkWebEngine final : public WebEngine {
public:
    // WebKitGTK serves custom schemes under their own name.
    CustomSchemeForm custom_scheme_form() const override { return CustomSchemeForm::OwnScheme; }
    bool probe_webview_runtime() override;
    void show_missing_runtime_notice(const MissingRuntimeNotice& notice) override;
    std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                        const WebViewOptions& options) override;
};

}  // namespace kelvaro::platform::linux_backend
