#include "platform/linux/gtk_webview.hpp"
#include "platform/message_limit.hpp"

#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "platform/document_origin.hpp"
#include "platform/linux/gtk_window.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// The world the bridge's frame-identifying script runs in; the page's own scripts cannot reach it.
constexpr const char* bridge_world = "kelvaro-bridge";
constexpr const char* message_handler = "kelvaro";

// Page world: the frozen global `ipc`. Its messages cross to the bridge world as DOM events, each
// string numbered ("<n>\n<message>"). `postMessage` numbers them 0 and wants no reply: its answers
// come as evaluated scripts. `postMessageWithReply` numbers them from 1 and returns a promise that
// the bridge world settles with the host's reply, handed back the same way ("<n>\n<reply>").
constexpr const char* ipc_script = R"JS((function () {
  var dispatch = EventTarget.prototype.dispatchEvent, listen = EventTarget.prototype.addEventListener;
  var Custom = CustomEvent, doc = document, replies = new Map(), last = 0;
  function post(n, message) {
    dispatch.call(doc, new Custom('kelvaro-ipc-message', { detail: typeof message === 'string' ? n + '\n' + message : message }));
  }
  listen.call(doc, 'kelvaro-ipc-reply', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var cut = detail.indexOf('\n'), n = Number(detail.slice(0, cut)), settle = replies.get(n);
    if (!settle) return;
    replies.delete(n);
    settle(detail.slice(cut + 1));
  }, true);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (message) { post(0, message); },
      postMessageWithReply: function (message) {
        if (typeof message !== 'string') return Promise.resolve('');
        var n = ++last;
        return new Promise(function (resolve) {
          replies.set(n, resolve);
          post(n, message);
        });
      }
    }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

// Bridge world: forwards each message of the top document with whether it wants a reply ("1" or
// "0"), the document's origin and URL, as one string: those three and the message, each but the
// last followed by a line feed (which no serialised origin or URL holds). The origin is the
// document's own (a sandboxed document's is "null" whatever its URL). A frame's message is dropped
// with one console error in the frame: answers go to the top document, never to the frame. So is a
// message that is no string, and one over the limit (in UTF-8 bytes; 0: none). A message that wants
// a reply gets one, "" when it was dropped.
constexpr const char* forward_script = R"JS((function () {
  var handler = window.webkit.messageHandlers.kelvaro;
  __MESSAGE_LIMIT__
  document.addEventListener('kelvaro-ipc-message', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var cut = detail.indexOf('\n');
    if (cut < 0) return;
    var n = detail.slice(0, cut), message = detail.slice(cut + 1), wanted = n !== '0';
    function reply(text) {
      if (wanted) document.dispatchEvent(new CustomEvent('kelvaro-ipc-reply', { detail: n + '\n' + text }));
    }
    if (window !== window.top) {
      console.error('ipc.postMessage: only the top document may post to the host; the message was dropped');
      return reply('');
    }
    if (overLimit(message)) return reply('');
    handler.postMessage((wanted ? '1\n' : '0\n') + self.origin + '\n' + location.href + '\n' + message).then(function (text) {
      reply(typeof text === 'string' ? text : '');
    }, function () { reply(''); });
  }, true);
})();)JS";

// One posted message's reply, given once on the main thread, where the engine's objects live: the
// host's text, or "" when every copy of the reply was dropped unanswered.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    PendingReply(PendingReply&&) = delete;
    PendingReply& operator=(PendingReply&&) = delete;
    ~PendingReply() { answer({}); }

    void answer(std::string text) {
        if (answered_.exchange(true)) return;
        auto* reply = new Reply{reply_, context_, std::move(text)};
        if (g_main_context_is_owner(g_main_context_default())) send(reply);
        else g_idle_add(send, reply);
    }

private:
    struct Reply {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
        std::string text;
    };
    static gboolean send(gpointer data) {
        const std::unique_ptr<Reply> r(static_cast<Reply*>(data));
        const BytesRef bytes{g_bytes_new(r->text.data(), r->text.size())};
        const ObjectRef<JSCValue> value{jsc_value_new_string_from_bytes(r->context, bytes.get())};
        webkit_script_message_reply_return_value(r->reply, value.get());
        webkit_script_message_reply_unref(r->reply);
        g_object_unref(r->context);
        return G_SOURCE_REMOVE;
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
};

std::unordered_map<WebKitWebView*, GtkWebViewImpl*>& views() {
    static std::unordered_map<WebKitWebView*, GtkWebViewImpl*> map;
    return map;
}

void add_script(WebKitUserContentManager* content, const char* source, const char* world) {
    const Owned<WebKitUserScript, webkit_user_script_unref> script{
        world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)};
    webkit_user_content_manager_add_script(content, script.get());
}

std::vector<std::string> uri_list_paths(GtkSelectionData* data) {
    std::vector<std::string> paths;
    const OwnedStrv uris{gtk_selection_data_get_uris(data)};
    for (gchar** u = uris.get(); u && *u; ++u)
        if (const OwnedText path{g_filename_from_uri(*u, nullptr, nullptr)}) paths.emplace_back(path.get());
    return paths;
}

}  // namespace

GtkWebViewImpl::GtkWebViewImpl(GtkWidget* parent, WebKitWebContext* context, const WebViewOptions& o)
    : schemes_(o.schemes.begin(), o.schemes.end()),
      on_message_(o.on_message),
      on_event_(o.on_event),
      max_request_body_(o.max_request_body),
      max_message_bytes_(o.max_message_bytes) {
    content_.reset(webkit_user_content_manager_new());
    add_script(content_.get(), ipc_script, nullptr);
    std::string forward(forward_script);
    forward.replace(forward.find("__MESSAGE_LIMIT__"), 17, message_limit_js(o.max_message_bytes));
    add_script(content_.get(), forward.c_str(), bridge_world);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), message_handler,
                                                                           bridge_world);
    g_signal_connect(content_.get(), "script-message-with-reply-received::kelvaro", G_CALLBACK(on_message), this);
    for (const auto& source : o.init_scripts) add_script(content_.get(), source.c_str(), nullptr);

    const ObjectRef<WebKitWebsitePolicies> policies{webkit_website_policies_new_with_policies(
        "autoplay", o.autoplay_without_gesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND, nullptr)};
    // The view is its container's once added (it starts floating); this object destroys it when it goes.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content_.get(), "website-policies", policies.get(), nullptr));
    views()[view_] = this;

    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, o.devtools);
    webkit_settings_set_enable_javascript(settings, o.javascript);
    webkit_settings_set_media_playback_requires_user_gesture(settings, !o.autoplay_without_gesture);
    if (o.user_agent) webkit_settings_set_user_agent(settings, o.user_agent->c_str());

    auto* widget = GTK_WIDGET(view_);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(view_, "close", G_CALLBACK(on_close), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    // A TLS failure is never excused (no certificate is allowed for its host): it fails the load.
    g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_drag_data), this);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(widget, "button-press-event", G_CALLBACK(on_input), this);
    g_signal_connect(widget, "key-press-event", G_CALLBACK(on_input), this);
    if (!o.drag_drop) gtk_drag_dest_unset(widget);

    gtk_container_add(GTK_CONTAINER(parent), widget);
    gtk_widget_show(widget);
    gtk_widget_grab_focus(widget);
    webkit_web_view_load_uri(view_, o.url.c_str());
}

GtkWebViewImpl::~GtkWebViewImpl() {
    expect_main_thread();
    if (content_) {
        g_signal_handlers_disconnect_by_data(content_.get(), this);
        content_.reset();
    }
    if (view_) {
        views().erase(view_);
        g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(GTK_WIDGET(view_));
    }
}

GtkWebViewImpl* GtkWebViewImpl::from_view(WebKitWebView* view) {
    auto it = views().find(view);
    return it == views().end() ? nullptr : it->second;
}

const SchemeHandler* GtkWebViewImpl::scheme_handler(const std::string& scheme) const {
    auto it = schemes_.find(scheme);
    return it == schemes_.end() ? nullptr : &it->second;
}

void GtkWebViewImpl::evaluate_script(const std::string& script) {
    expect_main_thread();
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

std::string GtkWebViewImpl::url() const {
    expect_main_thread();
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri ? uri : "";
}

void GtkWebViewImpl::load_url(const std::string& url) {
    expect_main_thread();
    if (view_) webkit_web_view_load_uri(view_, url.c_str());
}

void GtkWebViewImpl::show_builtin_page(const std::string& html) {
    expect_main_thread();
    // No base address: the document is about:blank, of an opaque origin.
    if (view_) webkit_web_view_load_html(view_, html.c_str(), nullptr);
}

bool is_network_failure(const GError* error) {
    if (!error) return false;
    if (error->domain == WEBKIT_NETWORK_ERROR)
        return error->code == WEBKIT_NETWORK_ERROR_FAILED || error->code == WEBKIT_NETWORK_ERROR_TRANSPORT;
    if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
        error->domain == WEBKIT_DOWNLOAD_ERROR)
        return false;
    // The network library's own: name resolution, sockets, TLS, HTTP transport. A load the page or
    // the person stopped is the engine's WEBKIT_NETWORK_ERROR_CANCELLED; a connection the network
    // library gave up on (G_IO_ERROR_CANCELLED, as after a refused certificate) is a failure.
    return true;
}

gboolean GtkWebViewImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    const std::string_view address = uri ? uri : "";
    if (!is_network_failure(error) || !(address.starts_with("http://") || address.starts_with("https://")))
        return FALSE;
    self->load_failed_ = true;
    self->emit({WebViewEventKind::PageLoadFailed, std::string(address)});
    return TRUE;  // the engine's own error page is not shown
}

std::expected<Bounds, std::string> GtkWebViewImpl::bounds() const {
    expect_main_thread();
    if (!view_) return std::unexpected("the web view is gone");
    auto* widget = GTK_WIDGET(view_);
    const int scale = gtk_widget_get_scale_factor(widget);
    int x = 0, y = 0;
    if (GtkWidget* top = gtk_widget_get_toplevel(widget); top && top != widget)
        gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    return Bounds{{x * scale, y * scale},
                  {gtk_widget_get_allocated_width(widget) * scale, gtk_widget_get_allocated_height(widget) * scale}};
}

gboolean GtkWebViewImpl::on_input(GtkWidget*, GdkEvent* event, gpointer self) {
    // An event another client sent (XSendEvent) is not the person's.
    if (!event->any.send_event) static_cast<GtkWebViewImpl*>(self)->last_input_ = std::chrono::steady_clock::now();
    return FALSE;  // the page gets it as always
}

void GtkWebViewImpl::emit(const WebViewEvent& event) {
    if (on_event_) on_event_(event);
}

gboolean GtkWebViewImpl::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    // Answered "" unless the host keeps it: the page's promise settles whatever happens here.
    const MessageReply answer = [pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value))](
                                    std::string text) { pending->answer(std::move(text)); };
    if (!jsc_value_is_string(value) || !self->on_message_) return TRUE;
    const OwnedText forwarded{jsc_value_to_string(value)};
    const std::string_view all(forwarded.get());
    if (!all.starts_with("0\n") && !all.starts_with("1\n")) return TRUE;
    const bool wanted = all.front() == '1';
    const auto first = all.find('\n', 2);
    const auto second = first == std::string_view::npos ? first : all.find('\n', first + 1);
    if (second != std::string_view::npos) {
        const std::string_view origin = all.substr(2, first - 2);
        const std::string_view url = all.substr(first + 1, second - first - 1);
        const std::string text(all.substr(second + 1));
        // The page's own check comes first; this one holds if a page got around it.
        if (!self->max_message_bytes_ || text.size() <= self->max_message_bytes_)
            self->on_message_(text, std::string(source_address(origin, url)), wanted ? answer : MessageReply());
    }
    return TRUE;
}

void GtkWebViewImpl::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    views().erase(self->view_);
    self->view_ = nullptr;
}

void GtkWebViewImpl::on_close(WebKitWebView* view, gpointer data) {
    // window.close(): the page leaves the view; the window that held it stays.
    gtk_widget_destroy(GTK_WIDGET(view));
    static_cast<GtkWebViewImpl*>(data)->emit({WebViewEventKind::CloseRequestedByScript});
}

void GtkWebViewImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_STARTED) {
        self->load_failed_ = false;
        self->emit({WebViewEventKind::PageLoadStarted, uri ? uri : ""});
    }
    // The engine commits a load when the new document replaces the old one; a navigation within
    // the document (a fragment, the history API) commits nothing.
    if (event == WEBKIT_LOAD_COMMITTED) self->emit({WebViewEventKind::DocumentEnded, uri ? uri : ""});
    if (event == WEBKIT_LOAD_FINISHED && !self->load_failed_)
        self->emit({WebViewEventKind::PageLoadFinished, uri ? uri : ""});
}

void GtkWebViewImpl::on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
    const char* uri = webkit_web_view_get_uri(view);
    static_cast<GtkWebViewImpl*>(data)->emit({WebViewEventKind::DocumentEnded, uri ? uri : ""});
}

GtkWidget* GtkWebViewImpl::on_create(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
    // A new window of the engine's own: same context, none of the host's scripts or handlers.
    const ObjectRef<WebKitUserContentManager> content{webkit_user_content_manager_new()};
    auto* popup = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "user-content-manager", content.get(), nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
    g_signal_connect_swapped(popup, "ready-to-show", G_CALLBACK(gtk_widget_show_all), window);
    g_signal_connect_swapped(popup, "close", G_CALLBACK(gtk_widget_destroy), window);
    return GTK_WIDGET(popup);
}

gboolean GtkWebViewImpl::on_drag_motion(GtkWidget* widget, GdkDragContext*, gint x, gint y, guint, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    const int scale = gtk_widget_get_scale_factor(widget);
    self->drag_x_ = x * scale, self->drag_y_ = y * scale;
    if (self->drag_entered_) self->emit({WebViewEventKind::DragOver, {}, {}, self->drag_x_, self->drag_y_});
    return FALSE;  // the engine goes on with its own handling
}

void GtkWebViewImpl::on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* sel, guint, guint,
                                  gpointer data) {
    // The engine asks for the data on the drag's first motion; the position is that motion's (the
    // signal's own coordinates are not set for a request made before the drop).
    auto* self = static_cast<GtkWebViewImpl*>(data);
    auto paths = uri_list_paths(sel);
    if (!self->drag_entered_ && !paths.empty()) {
        self->drag_entered_ = true;
        self->drag_paths_ = paths;
        self->emit({WebViewEventKind::DragEnter, {}, paths, self->drag_x_, self->drag_y_});
    }
}

gboolean GtkWebViewImpl::on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    if (self->drag_entered_) {
        self->drag_entered_ = false;
        self->emit({WebViewEventKind::DragDrop, {}, self->drag_paths_, self->drag_x_, self->drag_y_});
    }
    return FALSE;
}

void GtkWebViewImpl::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    // GTK also sends a leave right before a drop; that one arrives with the drop pending and is
    // answered by on_drag_drop instead.
    auto* self = static_cast<GtkWebViewImpl*>(data);
    if (!self->view_) return;
    g_idle_add(
        [](gpointer view) -> gboolean {
            auto* s = from_view(static_cast<WebKitWebView*>(view));
            if (s && s->drag_entered_) {
                s->drag_entered_ = false;
                s->emit({WebViewEventKind::DragLeave});
            }
            return G_SOURCE_REMOVE;
        },
        self->view_);
}

}  // namespace kelvaro::platform::linux_backend
