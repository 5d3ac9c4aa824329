// A bare engine host: one GTK window of the program's size with one web view, default settings, no
// scripts of its own, loading the address in argv[1]. It gives the benchmarks the engine's own
// mechanisms as the page's world sees them:
//   - the message handler "bare": a posted number n is answered by evaluating `__barePong(n)`;
//   - the scheme "bare", registered secure like the program's schemes:
//       bare://localhost/page       the file named by BARE_PAGE (so a page loaded from here is
//                                   same-origin with the fetches below)
//       bare://localhost/body       answers the request's own bytes, with the headers the
//                                   program's bridge answers with (the two access-control headers
//                                   and the response header), so a page of another origin reads it
//       bare://localhost/bytes?n    answers n bytes (application/octet-stream)
//       bare://localhost/json?n     answers a JSON object of n bytes (application/json)
// Every answer is made on the main thread, inside the request's callback, from one buffer handed to
// the engine without a copy.
// With BARE_HOP set (round trips only), the page also gets `__bareHop(text)`: the text crosses to a
// second script world as a DOM event, as the program's messages do, and that world posts it with
// the document's URL ("<url>\n<text>") to the handler "hop", which answers a number like "bare".
// The engine's replying handlers answer without a script: "bareReply" in the page's world replies
// the posted number, and `__bareHopReply(text)` takes the second world's way to "hopReply", whose
// reply that world hands back to the page as a DOM event ("bare-hop-answer", the number as text).
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

WebKitWebView* view;

void answer(WebKitURISchemeRequest* request, std::string* body, const char* type, bool bridge_headers = false) {
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, type);
    if (bridge_headers) {
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", type);
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
        soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Sash-Response");
        soup_message_headers_append(headers, "Sash-Response", "ok");
        webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them over
    }
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

std::size_t query_size(const char* uri) {
    const char* q = std::strchr(uri, '?');
    return q ? std::strtoull(q + 1, nullptr, 10) : 0;
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto* body = new std::string;
    if (std::strcmp(path, "/page") == 0) {
        gchar* text = nullptr;
        gsize size = 0;
        const char* file = std::getenv("BARE_PAGE");
        if (file && g_file_get_contents(file, &text, &size, nullptr)) body->assign(text, size);
        g_free(text);
        return answer(request, body, "text/html");
    }
    if (std::strcmp(path, "/body") == 0) {
        if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
            char buffer[65536];
            gssize n;
            while ((n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0)
                body->append(buffer, std::size_t(n));
            g_object_unref(in);
        }
        return answer(request, body, "application/json", true);
    }
    const std::size_t n = query_size(uri);
    if (std::strcmp(path, "/bytes") == 0) {
        body->resize(n);
        for (std::size_t i = 0; i < n; ++i) (*body)[i] = char(i % 251);
        return answer(request, body, "application/octet-stream");
    }
    if (std::strcmp(path, "/json") == 0 && n >= 8) {
        *body = "{\"a\":\"" + std::string(n - 8, 'o') + "\"}";
        return answer(request, body, "application/json");
    }
    delete body;
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void pong(const std::string& number) {
    const std::string script = "__barePong(" + number + ")";
    webkit_web_view_evaluate_javascript(view, script.data(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    pong(std::to_string(jsc_value_to_int32(webkit_javascript_result_get_js_value(result))));
}

void on_hop(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    const char* line = std::strchr(text, '\n');
    pong(std::to_string(line ? std::atoi(line + 1) : 0));
    g_free(text);
}

// Replies in the context the message came with: the engine's context for this one message.
void on_reply_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    int n = 0;
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        const char* line = std::strchr(text, '\n');
        n = line ? std::atoi(line + 1) : 0;
        g_free(text);
    } else {
        n = jsc_value_to_int32(value);
    }
    JSCValue* answer = jsc_value_new_number(jsc_value_get_context(value), n);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
}

constexpr const char* hop_page_script = R"JS(Object.defineProperty(window, '__bareHop', { value: function (text) {
  document.dispatchEvent(new CustomEvent('bare-hop', { detail: text }));
} });
Object.defineProperty(window, '__bareHopReply', { value: function (text) {
  document.dispatchEvent(new CustomEvent('bare-hop-reply', { detail: text }));
} });
document.addEventListener('bare-hop-answer', function (event) { window.__barePong(Number(event.detail)); }, true);)JS";
constexpr const char* hop_world_script = R"JS(document.addEventListener('bare-hop', function (event) {
  if (typeof event.detail === 'string') window.webkit.messageHandlers.hop.postMessage(location.href + '\n' + event.detail);
}, true);
document.addEventListener('bare-hop-reply', function (event) {
  if (typeof event.detail !== 'string') return;
  window.webkit.messageHandlers.hopReply.postMessage(location.href + '\n' + event.detail).then(function (n) {
    document.dispatchEvent(new CustomEvent('bare-hop-answer', { detail: String(n) }));
  });
}, true);)JS";

void add_hop(WebKitUserContentManager* content) {
    for (const char* world : {static_cast<const char*>(nullptr), "bare-hop"}) {
        const char* source = world ? hop_world_script : hop_page_script;
        WebKitUserScript* script =
            world
                ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
                : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    webkit_user_content_manager_register_script_message_handler_in_world(content, "hop", "bare-hop");
    g_signal_connect(content, "script-message-received::hop", G_CALLBACK(on_hop), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "hopReply", "bare-hop");
    g_signal_connect(content, "script-message-with-reply-received::hopReply", G_CALLBACK(on_reply_message), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        g_printerr("usage: bare_host URL\n");
        return 2;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "bare");
    g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bareReply", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bareReply", G_CALLBACK(on_reply_message), nullptr);
    if (std::getenv("BARE_HOP")) add_hop(content);
    view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    g_object_unref(content);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare host");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
