#pragma once
// The web engine: whether it can start, the notice shown when it cannot, and web views in windows.
// Main thread only, except where a member says otherwise.
#include <expected>
#include <memory>
#include <string>

#include "platform/webview.hpp"
#include "platform/window.hpp"

namespace kelvaro::platform {

// The texts of the notice shown when the web engine is missing.
struct MissingRuntimeNotice {
    std::string title;
    std::string before_link;  // content up to the link
    std::string link;         // target and text of the link
    std::string after_link;   // content after the link
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // Any thread: how this backend's web engine addresses custom schemes.
    virtual CustomSchemeForm custom_scheme_form() const = 0;
    // Whether the web engine can start; asked once, when the event loop is created.
    virtual bool probe_webview_runtime() = 0;
    // Shows the missing-engine notice and returns when the user dismisses it. Its link opens in the
    // default handler while the notice stays open.
    virtual void show_missing_runtime_notice(const MissingRuntimeNotice& notice) = 0;
    // Hosts a web view filling `parent`'s client area.
    virtual std::expected<std::unique_ptr<WebView>, std::string> create_webview(Window& parent,
                                                                                const WebViewOptions& options) = 0;
};

}  // namespace kelvaro::platform
