#pragma once
// The web view part of the platform layer: what the program asks of any web engine.
// Main thread only, except where a member says otherwise.
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.hpp"

namespace kelvaro::platform {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string url;
    Headers headers;  // as the engine sent them, Origin included
    std::string body;
    // The body was longer than the web view's `max_request_body`: it was not read, and `body` is empty.
    bool body_over_limit = false;
};

struct HttpResponse {
    int status = 200;
    Headers headers;  // Content-Type included
    std::string body;
};

// Answers one custom-scheme request. Callable once, from any thread; a request whose responder is
// dropped without answering is never answered.
using Responder = std::function<void(HttpResponse)>;
// Main thread; may keep the responder and answer later.
using SchemeHandler = std::function<void(HttpRequest, Responder)>;

// The host's reply to one posted message: `text` becomes the value of the promise the page's
// `ipc.postMessage` returned. Copies share one reply; the first call counts, on the main thread. A
// reply whose last copy goes unanswered (from any thread) answers "" on the main thread, so the
// page's promise always settles.
using MessageReply = std::function<void(std::string text)>;

enum class WebViewEventKind {
    PageLoadStarted,
    PageLoadFinished,
    // The top document is gone: a new one has taken its place (a reload or a navigation, not one
    // within the same document), or the engine's process that held it ended.
    DocumentEnded,
    // The top document could not be loaded from `url` at the network level (no network, a name not
    // found, a connection refused, reset or timed out, a TLS failure). A page the server answered
    // with, whatever its status, is no failure; nor is a load the page or the person stopped.
    PageLoadFailed,
    CloseRequestedByScript,  // the page called window.close(); the view is already gone
    DragEnter,
    DragOver,
    DragDrop,
    DragLeave,
};

struct WebViewEvent {
    WebViewEventKind kind;
    std::string url{};                 // page loads
    std::vector<std::string> paths{};  // drag enter and drop: full paths of the dragged files
    int x = 0, y = 0;                  // drags: cursor position in physical pixels, relative to the view
};

// How pages address a custom scheme `name`: as "<name>://localhost/<path>" (an engine that serves
// custom schemes under their own name) or as "http://<name>.localhost/<path>".
enum class CustomSchemeForm { OwnScheme, HttpHost };

struct ProxyServer {
    std::string scheme;  // "http" or "socks5"
    std::string host;
    std::uint16_t port = 0;
};

struct WebViewOptions {
    std::string label;
    std::string url;
    std::string data_directory;     // empty: the engine's default
    std::string browser_arguments;  // for engines that take a command line
    std::optional<ProxyServer> proxy;
    std::string language;  // BCP 47 tag for navigator.language; empty: the engine's default
    bool autoplay_without_gesture = true;
    // Whether Ctrl + wheel and Ctrl + plus/minus zoom the page. WebKitGTK never zooms on them by
    // itself, so the Linux backend has nothing to switch off.
    bool zoom_hotkeys = false;
    bool devtools = false;
    bool javascript = true;
    bool drag_drop = true;
    std::optional<std::string> user_agent;
    std::vector<std::string> init_scripts;  // in order, at every document's creation, in every frame
    std::vector<std::pair<std::string, SchemeHandler>> schemes;
    // Custom-scheme request bodies longer than this are not read (the handler gets
    // `body_over_limit`); 0: no limit.
    std::size_t max_request_body = 0;
    // A string posted through the page's `ipc.postMessage` of the top document, with the document's
    // URL; where the document's origin is not its URL's (a sandboxed document's is opaque), its
    // origin ("null") instead. Where the engine carries a reply to a post, `reply` is set (see
    // MessageReply); otherwise it is empty and answers go back as evaluated scripts.
    std::function<void(const std::string& message, const std::string& source_url, const MessageReply& reply)>
        on_message;
    // Posted strings longer than this (in UTF-8 bytes) are dropped in the page with one console
    // error and never reach `on_message`; 0: no limit.
    std::size_t max_message_bytes = 0;
    std::function<void(const WebViewEvent&)> on_event;
};

class WebView {
public:
    virtual ~WebView() = default;
    // Queues `script` for the top document; the result is not awaited. Scripts run in queue order.
    virtual void evaluate_script(const std::string& script) = 0;
    virtual std::string url() const = 0;
    // Loads `url` in the top document, as a navigation.
    virtual void load_url(const std::string& url) = 0;
    // Shows `html` as the top document at about:blank, an address of no origin of the service's: the
    // injected scripts run in it as in any document, and the bridge grants it nothing.
    virtual void show_builtin_page(const std::string& html) = 0;
    // Whether the page is still shown (window.close() removes it).
    virtual bool is_alive() const = 0;
    // Where the view sits in its window's client area, and its size, in physical pixels; fails once
    // the view is gone.
    virtual std::expected<Bounds, std::string> bounds() const = 0;
    // When the person last pressed a mouse button or a key in this view: the window system's own
    // input, never anything the page makes. Nothing when not known.
    virtual std::optional<std::chrono::steady_clock::time_point> last_input() const { return std::nullopt; }
};

}  // namespace kelvaro::platform
