// Custom schemes: requests of the page answered by the host, possibly later and from any thread.
#include <libsoup/soup.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "platform/linux/glib_handles.hpp"
#include "platform/linux/gtk_webview.hpp"
#include "platform/request_body.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

struct Finish {
    ObjectRef<WebKitURISchemeRequest> request;
    HttpResponse response;
};

gboolean finish_on_main(gpointer data) {
    const std::unique_ptr<Finish> f(static_cast<Finish*>(data));
    auto& r = f->response;
    // The body goes to the engine as it is: the bytes own the string, no copy of a large answer.
    auto* body = new std::string(std::move(r.body));
    const BytesRef bytes{g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body)};
    const ObjectRef<GInputStream> stream{g_memory_input_stream_new_from_bytes(bytes.get())};
    const ObjectRef<WebKitURISchemeResponse> response{
        webkit_uri_scheme_response_new(stream.get(), gint64(g_bytes_get_size(bytes.get())))};
    webkit_uri_scheme_response_set_status(response.get(), guint(r.status), soup_status_get_phrase(guint(r.status)));
    // The response takes the headers over.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : r.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(f->request.get(), response.get());
    return G_SOURCE_REMOVE;
}

// Holds the request until it is answered. A request whose responders are all dropped unanswered
// stays unanswered: the host chose not to answer it (the page's promise never settles).
struct Pending {
    explicit Pending(WebKitURISchemeRequest* r) : request(share_object(r)) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    Pending(Pending&&) = delete;
    Pending& operator=(Pending&&) = delete;
    // Unanswered, the request's reference goes on the main thread, where the engine's objects live.
    ~Pending() {
        if (!answered.exchange(true))
            g_idle_add_full(
                G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, request.release(), g_object_unref);
    }
    void answer(HttpResponse response) {
        if (answered.exchange(true)) return;
        auto* finish = new Finish{std::move(request), std::move(response)};
        // An answer given on the main thread (most are: inside the request's own callback) is
        // finished at once; one from another thread waits for the main loop.
        if (g_main_context_is_owner(g_main_context_default())) finish_on_main(finish);
        else g_idle_add(finish_on_main, finish);
    }
    ObjectRef<WebKitURISchemeRequest> request;  // until it is answered or dropped
    std::atomic<bool> answered{false};
};

// Reads the request; a body longer than `limit` (0: none) is left unread and flagged.
HttpRequest read_request(WebKitURISchemeRequest* r, std::size_t limit) {
    HttpRequest request;
    const char* method = webkit_uri_scheme_request_get_http_method(r);
    request.method = method ? method : "GET";
    request.url = webkit_uri_scheme_request_get_uri(r);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(r);
    if (headers) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer out) {
                static_cast<Headers*>(out)->emplace_back(name, value);
            },
            &request.headers);
    }
    const ObjectRef<GInputStream> stream{webkit_uri_scheme_request_get_http_body(r)};
    if (!stream) return request;
    // A declared length over the limit is refused before a byte is read.
    std::optional<std::uint64_t> declared;
    if (headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
        declared = std::uint64_t(soup_message_headers_get_content_length(headers));
    auto read = read_body_within(limit, declared, [body = stream.get()](char* into, std::size_t size) {
        const gssize n = g_input_stream_read(body, into, size, nullptr, nullptr);
        return n > 0 ? std::size_t(n) : 0;
    });
    if (read) request.body = std::move(*read);
    else request.body_over_limit = true;
    return request;
}

void on_scheme_request(WebKitURISchemeRequest* r, gpointer) {
    auto* impl = GtkWebViewImpl::from_view(webkit_uri_scheme_request_get_web_view(r));
    const SchemeHandler* handler = impl ? impl->scheme_handler(webkit_uri_scheme_request_get_scheme(r)) : nullptr;
    if (!handler) {
        const OwnedError error{g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler for this web view")};
        webkit_uri_scheme_request_finish_error(r, error.get());
        return;
    }
    auto pending = std::make_shared<Pending>(r);
    (*handler)(read_request(r, impl->max_request_body()),
               [pending](HttpResponse response) { pending->answer(std::move(response)); });
}

struct Context {
    WebKitWebContext* context;
    std::set<std::string> schemes;
};

std::mutex store_mutex;
std::map<std::string, Context>& store() {
    static std::map<std::string, Context> contexts;
    return contexts;
}

WebKitWebContext* new_context(const WebViewOptions& o) {
    if (o.data_directory.empty()) return webkit_web_context_new();
    const OwnedText cache{g_build_filename(o.data_directory.c_str(), "cache", nullptr)};
    const OwnedText cookies{g_build_filename(o.data_directory.c_str(), "cookies.sqlite", nullptr)};
    const ObjectRef<WebKitWebsiteDataManager> data{webkit_website_data_manager_new(
        "base-data-directory", o.data_directory.c_str(), "base-cache-directory", cache.get(), nullptr)};
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data.get()),
                                                 cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    if (o.proxy) {
        const std::string uri = o.proxy->scheme + "://" + o.proxy->host + ":" + std::to_string(o.proxy->port);
        const Owned<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> proxy{
            webkit_network_proxy_settings_new(uri.c_str(), nullptr)};
        webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                               proxy.get());
    }
    return webkit_web_context_new_with_website_data_manager(data.get());
}

}  // namespace

WebKitWebContext* web_context_for(const WebViewOptions& o) {
    std::lock_guard lock(store_mutex);
    auto [it, inserted] = store().try_emplace(o.data_directory, Context{nullptr, {}});
    if (inserted) {
        it->second.context = new_context(o);
        // One page that lives long and never goes back or forward: a small memory cache and no
        // pages kept for going back, but the disk cache that makes the next start quick.
        webkit_web_context_set_cache_model(it->second.context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
        if (!o.language.empty()) {
            const gchar* languages[] = {o.language.c_str(), nullptr};
            webkit_web_context_set_preferred_languages(it->second.context, languages);
        }
    }
    Context& c = it->second;
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(c.context);
    for (const auto& [name, handler] : o.schemes) {
        if (!c.schemes.insert(name).second) continue;
        webkit_web_context_register_uri_scheme(c.context, name.c_str(), on_scheme_request, nullptr, nullptr);
        // Secure, so an https page may call it; never local, or every request fails.
        webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    }
    return c.context;
}

}  // namespace kelvaro::platform::linux_backend
