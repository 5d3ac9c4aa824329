#pragma once
// A WebKitGTK web view filling a GtkWindow's client area.
#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "platform/linux/glib_handles.hpp"
#include "platform/webview.hpp"

namespace kelvaro::platform::linux_backend {

class GtkWebViewImpl final : public WebView {
public:
    GtkWebViewImpl(GtkWidget* parent, WebKitWebContext* context, const WebViewOptions& options);
    ~GtkWebViewImpl() override;

    void evaluate_script(const std::string& script) override;
    std::string url() const override;
    void load_url(const std::string& url) override;
    void show_builtin_page(const std::string& html) override;
    bool is_alive() const override { return view_ != nullptr; }
    std::expected<Bounds, std::string> bounds() const override;
    std::optional<std::chrono::steady_clock::time_point> last_input() const override { return last_input_; }

    // Main thread: the web view object that owns a WebKitWebView, or null (popups have none).
    static GtkWebViewImpl* from_view(WebKitWebView* view);
    // Main thread: the handler registered for `scheme`, or null.
    const SchemeHandler* scheme_handler(const std::string& scheme) const;
    [[nodiscard]] std::size_t max_request_body() const { return max_request_body_; }

private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_close(WebKitWebView*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer self);
    static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self);
    static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                             gpointer self);
    static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self);
    static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);
    static gboolean on_input(GtkWidget*, GdkEvent* event, gpointer self);
    void emit(const WebViewEvent& event);

    WebKitWebView* view_ = nullptr;
    ObjectRef<WebKitUserContentManager> content_;
    std::map<std::string, SchemeHandler> schemes_;
    decltype(WebViewOptions::on_message) on_message_;
    std::function<void(const WebViewEvent&)> on_event_;
    std::size_t max_request_body_ = 0;
    std::size_t max_message_bytes_ = 0;
    // The current drag: its files and whether enter was reported.
    std::vector<std::string> drag_paths_;
    bool drag_entered_ = false;
    int drag_x_ = 0, drag_y_ = 0;
    std::optional<std::chrono::steady_clock::time_point> last_input_;
    bool load_failed_ = false;  // the current load failed: its end is no page loaded
};

// Whether a load that failed with `error` failed at the network level (rather than being stopped,
// refused by a policy or handed to a download).
bool is_network_failure(const GError* error);

// One web context per data folder, shared by the web views that use it. Main thread.
WebKitWebContext* web_context_for(const WebViewOptions& options);

}  // namespace kelvaro::platform::linux_backend
