#pragma once
// The web view on the installed web view runtime: a controller in a child window that fills its
// parent's client area, the bridge's message channel and custom schemes, and the page's events.
// Main thread only; a scheme's responder may be called from any thread.
#include <windows.h>

#include <map>
#include <memory>

#include "platform/webview.hpp"
#include "platform/windows/webview2_com.hpp"
#include "platform/windows/win32_drop_target.hpp"
#include "platform/windows_rules/document_announcement.hpp"

namespace kelvaro::platform::windows_backend {

class Win32EventLoop;

class Webview2View final : public WebView {
public:
    // Creates the environment and the controller, applies the settings and adds the scripts, each
    // step awaited in turn while this thread pumps window messages; the loop's queued tasks wait
    // until the view is whole.
    static std::expected<std::unique_ptr<WebView>, std::string> create(Win32EventLoop& loop, HWND parent,
                                                                       const WebViewOptions& options);
    ~Webview2View() override;

    void evaluate_script(const std::string& script) override;
    std::string url() const override;
    void load_url(const std::string& url) override;
    void show_builtin_page(const std::string& html) override;
    bool is_alive() const override { return controller_ && host_; }
    std::expected<Bounds, std::string> bounds() const override;
    // Input inside the view does not pass through the program's windows: the system's last input,
    // while the view's window is in front.
    std::optional<std::chrono::steady_clock::time_point> last_input() const override;

private:
    Webview2View(Win32EventLoop& loop, HWND parent, const WebViewOptions& options);
    std::expected<void, std::string> start(const WebViewOptions& options);
    std::expected<void, std::string> apply_settings(const WebViewOptions& options);
    std::expected<void, std::string> add_scripts(const WebViewOptions& options);
    std::expected<void, std::string> add_handlers();
    void on_resource_request(webview2::ICoreWebView2WebResourceRequestedEventArgs* args);
    void close_view();
    // Main thread: hands an event to the application (see Win32EventLoop::to_application).
    void emit(WebViewEvent event);
    void fit_to_parent();
    static LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                        DWORD_PTR data);

    Win32EventLoop& loop_;
    HWND parent_ = nullptr;
    HWND host_ = nullptr;  // the child window the controller draws in
    webview2::Ref<webview2::ICoreWebView2Environment> environment_;
    webview2::Ref<webview2::ICoreWebView2Controller> controller_;
    webview2::Ref<webview2::ICoreWebView2> view_;
    std::map<std::string, SchemeHandler> schemes_;  // by the host name's first label
    decltype(WebViewOptions::on_message) on_message_;
    std::function<void(const WebViewEvent&)> on_event_;
    std::size_t max_request_body_ = 0;
    std::size_t max_message_bytes_ = 0;
    windows_rules::DocumentAnnouncements announcements_;  // the top document's origin, as it said it
    // Shared with pending answers: false once the view is gone, so that a late answer is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<DropTargets> drop_targets_;  // none when the options turn drag and drop off
};

}  // namespace kelvaro::platform::windows_backend
