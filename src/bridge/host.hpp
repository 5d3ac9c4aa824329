#pragma once
// What the bridge needs of the program that hosts it, and nothing more: finding a web view, the
// way to the main thread, and the facts fixed at start.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/webview.hpp"
#include "support/url/url.hpp"

namespace kelvaro::bridge {

// Limits checked before any work is done for a page's input. No real page comes near them.
inline constexpr std::size_t max_request_body_bytes = std::size_t(64) << 20;    // a custom-scheme call's body
inline constexpr std::size_t max_posted_message_bytes = std::size_t(64) << 20;  // a message-channel call

// Fixed for the life of the process; read from any thread.
struct HostInfo {
    std::string invoke_key;
    support::url::Url page_url;  // the application's own page: its origin counts as `Local`
    bool freeze_prototype = false;
    std::string os_name;  // told to the page ("linux", "windows")
    platform::CustomSchemeForm scheme_form = platform::CustomSchemeForm::OwnScheme;
};

class Host {
public:
    virtual ~Host() = default;
    // Main thread: the web view labelled `label` while it shows a page, else null.
    virtual platform::WebView* find_webview(std::string_view label) = 0;
    // Main thread: the label of the window that holds web view `label` (its own when none does).
    virtual std::string window_of(std::string_view webview) = 0;
    // Any thread: runs `task` on the main thread, in posting order; dropped once the loop has ended.
    virtual void post_to_main(std::function<void()> task) = 0;
};

}  // namespace kelvaro::bridge
