#include "platform/windows/unavailable.hpp"

#include "platform/windows/windows_platform.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

#ifdef KELVARO_TEST_HOOKS
// Test builds with KELVARO_TEST_SKIP_WEBVIEW: the window gets no page, so that its own behaviour can
// be tested on a machine without the web view runtime.
class AbsentWebView final : public WebView {
public:
    explicit AbsentWebView(std::string url) : url_(std::move(url)) {}
    void evaluate_script(const std::string&) override {}
    std::string url() const override { return url_; }
    bool is_alive() const override { return false; }
    std::expected<Bounds, std::string> bounds() const override {
        return std::unexpected("the web view is " + std::string(not_available));
    }

private:
    std::string url_;
};
#endif

}  // namespace

std::expected<std::unique_ptr<WebView>, std::string> WindowsPlatform::create_webview(Window&, const WebViewOptions& options) {
#ifdef KELVARO_TEST_HOOKS
    if (skip_webview()) return std::make_unique<AbsentWebView>(options.url);
#else
    (void)options;
#endif
    return std::unexpected("the web view is " + std::string(not_available));
}

}  // namespace kelvaro::platform::windows_backend
