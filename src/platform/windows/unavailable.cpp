#include "platform/windows/unavailable.hpp"

#include <cstdio>
#include <mutex>

#include "platform/windows/text.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

// Stands for a notification-area icon until the backend has them: shows nothing, reports nothing.
class AbsentTrayIcon final : public TrayIcon {
public:
    explicit AbsentTrayIcon(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    std::expected<void, std::string> set_image(IconImage image) override {
        if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
        return {};
    }
    void set_tooltip(std::optional<std::string>) override {}
    void set_title(std::optional<std::string>) override {}
    void set_visible(bool) override {}
    void set_menu(std::vector<MenuItemOptions>) override {}
    void set_menu_on_left_click(bool) override {}

private:
    std::string id_;
};

}  // namespace

std::expected<std::unique_ptr<TrayIcon>, std::string> WindowsPlatform::create_tray_icon(const TrayIconOptions& options) {
    // A failure here would end the start (the program makes its icons before its window), so the
    // icon is made without being shown, and that is said once.
    static std::once_flag said;
    std::call_once(said, [] { std::fprintf(stderr, "tray icons are %s: not shown\n", not_available.data()); });
    return std::make_unique<AbsentTrayIcon>(options.id);
}

std::expected<void, std::string> WindowsPlatform::popup_menu(Window&, std::vector<MenuItemOptions>, const MenuPopup&,
                                                             MenuChoiceHandler) {
    return std::unexpected("pop-up menus are " + std::string(not_available));
}

std::expected<void, std::string> Win32Window::set_menu(std::vector<MenuItemOptions>, MenuChoiceHandler) {
    return std::unexpected("window menu bars are " + std::string(not_available));
}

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
