#include "platform/windows/unavailable.hpp"

#include <cstdio>
#include <mutex>

#include "platform/windows/text.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

class UnavailableRegistry final : public SchemeRegistry {
public:
    RegistryResult<std::unique_ptr<RegistryKey>> create_key(RegistryRoot, std::string_view) override {
        return std::unexpected(error_not_supported);
    }
    RegistryResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot, std::string_view) override {
        return std::unexpected(error_not_supported);
    }
    RegistryResult<void> delete_tree(RegistryRoot, std::string_view) override { return std::unexpected(error_not_supported); }
    std::optional<std::string> error_message(SystemErrorCode code) override {
        std::string text = system_message(code);
        if (text.starts_with("0x")) return std::nullopt;
        return text;
    }
    RegistryResult<std::string> executable_path() override {
        auto path = program_path();
        if (!path) return std::unexpected(SystemErrorCode(path.error()));
        return *path;
    }
};

class UnavailableNotifications final : public Notifications {
public:
    std::expected<std::string, std::string> executable_path() override {
        auto path = program_path();
        if (!path) return std::unexpected(system_message(path.error()));
        return *path;
    }
    unsigned os_major_version() override { return unsigned(windows_version().major); }
    std::expected<void, std::string> show(const NotificationRecord&, std::string_view) override {
        return std::unexpected("notifications are " + std::string(not_available));
    }
};

class UnavailableHotKeys final : public HotKeys {
public:
    std::expected<void, HotKeyError> register_hotkey(std::uint32_t, std::uint32_t, std::uint32_t) override {
        return std::unexpected(HotKeyError{HotKeyError::Kind::System, ERROR_NOT_SUPPORTED,
                                           "global shortcuts are " + std::string(not_available)});
    }
    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t) override {
        return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, 0, {}});
    }
    void set_press_handler(std::function<void(const HotKeyPress&)>) override {}
    bool is_key_down(std::uint32_t) override { return false; }
};

}  // namespace

std::unique_ptr<SchemeRegistry> make_unavailable_scheme_registry() { return std::make_unique<UnavailableRegistry>(); }
std::unique_ptr<Notifications> make_unavailable_notifications() { return std::make_unique<UnavailableNotifications>(); }
std::unique_ptr<HotKeys> make_unavailable_hotkeys() { return std::make_unique<UnavailableHotKeys>(); }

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
