/*
 * Shows a WebView2 view inside a parent window, by way of a child host window that follows the
 * parent's size. start creates the environment and then the controller, pumping the event loop
 * until each arrives, and puts settings, scripts and handlers in place before the first navigation
 * so that the first page already meets them. Messages and scheme requests reach the program
 * through Win32EventLoop::to_application, and answers to requests return through loop_.post.
 * Callbacks can outlast the view, so they test the shared alive_ flag, which the destructor
 * clears; a null host_ marks a view that has been closed.
 */
#include "platform/windows/webview2_webview.hpp"
#include "platform/message_limit.hpp"

#include <commctrl.h>

#include "platform/main_thread.hpp"
#include "platform/request_body.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/webview2_loader.hpp"
#include "platform/windows/win32_event_loop.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows_rules/navigation_failure.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

using namespace webview2;

constexpr wchar_t host_class[] = L"KelvaroWebViewHost";
// Together with parent_proc this number identifies the subclass, so removal must pass the same
// pair as installation.
constexpr UINT_PTR subclass_id = 0x4b57;  // the parent's size subclass

// The frozen global `ipc`: its messages go to the runtime's channel through the functions as they
// were when the document was created (a page that replaces them later does not intercept them).
// A message that is no string, or over the limit (in UTF-8 bytes; 0: none), is dropped here in
// the posting frame with one console error. Before anything else, a top document says its origin
// (see DocumentAnnouncements): this is the first script of every document.
constexpr const char* ipc_script = R"JS((function () {
  var channel = window.chrome && window.chrome.webview, post = channel && channel.postMessage;
  if (!post) return;
  if (window === window.top) post.call(channel, '__ANNOUNCEMENT__' + self.origin);
  __MESSAGE_LIMIT__
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: function (message) {
      if (typeof message !== 'string') return;
      if (overLimit(message)) return;
      post.call(channel, message);
    } }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

// The window's user data holds a borrowed controller pointer, without a reference of its own. It
// is 0 until start stores it and again once close_view clears it, and sizes are ignored in both
// states.
LRESULT CALLBACK host_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZE) {
        if (auto* controller = reinterpret_cast<ICoreWebView2Controller*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            // WM_SIZE packs the client width in the low word and the height in the high word: 800
            // by 600 becomes {0, 0, 800, 600}.
            RECT r{0, 0, LOWORD(lparam), HIWORD(lparam)};
            controller->put_Bounds(r);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::expected<HWND, std::string> make_host(HWND parent) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = host_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = host_class;
    // The class is registered once per process, so a second view finds it already there, which is
    // no error.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return std::unexpected("cannot register the web view's window: " + system_message(GetLastError()));
    RECT r{};
    GetClientRect(parent, &r);
    // A client rectangle starts at 0,0, so right and bottom serve as width and height.
    // WS_CLIPCHILDREN keeps the host from painting over the engine's child windows.
    HWND host = CreateWindowExW(0, host_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom,
                                parent, nullptr, wc.hInstance, nullptr);
    if (!host) return std::unexpected("cannot create the web view's window: " + system_message(GetLastError()));
    return host;
}

// A status outside this list, such as 206, gets an empty phrase; the number itself is still sent.
const char* reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 413: return "Content Too Large";
        case 500: return "Internal Server Error";
        default: return "";
    }
}

// The body, or why it was left unread. The runtime declares no length: the stream is read up to the limit.
std::expected<std::string, BodyOverLimit> read_body(IStream* stream, std::size_t limit) {
    // A request without a content stream has an empty body, which is not an error.
    if (!stream) return std::string();
    return read_body_within(limit, std::nullopt, [stream](char* into, std::size_t size) -> std::size_t {
        ULONG got = 0;
        // A failed read returns 0 bytes, the same as the end of the stream.
        return SUCCEEDED(stream->Read(into, ULONG(size), &got)) ? got : 0;
    });
}

// Failures are not reported: the result holds whatever was read until then, possibly nothing. A
// name that occurs twice yields two entries, in the iterator's order.
Headers read_headers(ICoreWebView2WebResourceRequest* request) {
    Headers headers;
    Ref<ICoreWebView2HttpRequestHeaders> all;
    Ref<ICoreWebView2HttpHeadersCollectionIterator> it;
    if (FAILED(request->get_Headers(all.put())) || !all || FAILED(all->GetIterator(it.put())) || !it) return headers;
    BOOL has = FALSE;
    while (SUCCEEDED(it->get_HasCurrentHeader(&has)) && has) {
        LPWSTR name = nullptr, value = nullptr;
        if (SUCCEEDED(it->GetCurrentHeader(&name, &value))) headers.emplace_back(take_string(name), take_string(value));
        BOOL next = FALSE;
        // MoveNext says whether another header follows; stopping on its failure keeps the loop
        // from reading the same header for ever.
        if (FAILED(it->MoveNext(&next)) || !next) break;
    }
    return headers;
}

// The scheme a request of the form "http://<name>.localhost/..." is for, or empty.
std::string scheme_of(std::string_view url) {
    constexpr std::string_view http = "http://";
    if (url.size() < http.size() || !std::equal(http.begin(), http.end(), url.begin(), [](char a, char b) {
            return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
        }))
        return {};
    const std::string_view rest = url.substr(http.size());
    std::string host(rest.substr(0, rest.find_first_of("/?#")));
    for (auto& c : host) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    // The split is at the first dot and the remainder must be exactly ".localhost". So
    // "a.b.localhost" leaves ".b.localhost" and is refused, and so is "app.localhost:80", whose
    // port is still part of the host.
    const auto name_end = host.find('.');
    if (name_end == std::string::npos || host.substr(name_end) != ".localhost") return {};
    return host.substr(0, name_end);
}

}  // namespace

// Only stores the options; windows and runtime objects are made in start, which can return an
// error where a constructor has no return value.
Webview2View::Webview2View(Win32EventLoop& loop, HWND parent, const WebViewOptions& o)
    : loop_(loop),
      parent_(parent),
      schemes_(o.schemes.begin(), o.schemes.end()),
      on_message_(o.on_message),
      on_event_(o.on_event),
      max_request_body_(o.max_request_body),
      max_message_bytes_(o.max_message_bytes) {}

std::expected<std::unique_ptr<WebView>, std::string> Webview2View::create(Win32EventLoop& loop, HWND parent,
                                                                          const WebViewOptions& options) {
    std::unique_ptr<Webview2View> view(new Webview2View(loop, parent, options));
    // On failure the half-built view is destroyed here, so the destructor has to cope with a
    // missing host or controller.
    if (auto started = view->start(options); !started) return std::unexpected(started.error());
    return view;
}

std::expected<void, std::string> Webview2View::start(const WebViewOptions& o) {
    auto host = make_host(parent_);
    if (!host) return std::unexpected(host.error());
    host_ = *host;
    // The parent's window procedure now holds a bare pointer to this view, so the subclass must be
    // removed before the view goes.
    SetWindowSubclass(parent_, parent_proc, subclass_id, reinterpret_cast<DWORD_PTR>(this));

    // The environment, then the controller: each completes later, on this thread.
    EnvironmentSettings settings{wide(o.browser_arguments), wide(o.language), target_runtime_version, false};
    bool done = false;
    HRESULT result = S_OK;
    auto created = create_environment(wide(o.data_directory), settings,
                                      make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                                          [&, alive = alive_](HRESULT hr, ICoreWebView2Environment* environment) {
                                              // This test must come before any captured local is
                                              // touched. If start has returned early, done and
                                              // result no longer exist, but create has then
                                              // destroyed the view and so cleared the flag.
                                              if (!*alive) return S_OK;
                                              result = hr;
                                              environment_ = Ref<ICoreWebView2Environment>::share(environment);
                                              done = true;
                                              return S_OK;
                                          }));
    // After an immediate refusal there may be no completion to wait for, so this return has to
    // come before the pumping.
    if (!created) return std::unexpected(created.error());
    if (!loop_.pump_until([&] { return done; }))
        return std::unexpected("the program ended during the web view's creation");
    // A success that brings no environment counts as a failure too, and is reported as E_POINTER
    // because result itself holds no error.
    if (FAILED(result) || !environment_)
        return std::unexpected("cannot create the web view environment: " +
                               hresult_text(FAILED(result) ? result : E_POINTER));

    // Still true from the environment's completion; without the reset the next wait would end
    // before the controller exists.
    done = false;
    HRESULT hr = environment_->CreateCoreWebView2Controller(
        host_, make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                   [&, alive = alive_](HRESULT hr, ICoreWebView2Controller* controller) {
                       if (!*alive) return S_OK;
                       result = hr;
                       controller_ = Ref<ICoreWebView2Controller>::share(controller);
                       done = true;
                       return S_OK;
                   })
                   .get());
    if (FAILED(hr)) return std::unexpected("cannot create the web view: " + hresult_text(hr));
    if (!loop_.pump_until([&] { return done; }))
        return std::unexpected("the program ended during the web view's creation");
    // The order of the tests matters: the controller is asked for its view only once the creation
    // has succeeded and the pointer is set.
    if (FAILED(result) || !controller_ || FAILED(controller_->get_CoreWebView2(view_.put())) || !view_)
        return std::unexpected("cannot create the web view: " + hresult_text(FAILED(result) ? result : E_POINTER));
    // From here on host_proc passes sizes to the controller. The parent may have been resized
    // while the loop was pumped, so fit_to_parent then brings host and controller up to date.
    SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller_.get()));
    fit_to_parent();
    controller_->put_IsVisible(TRUE);
    if (o.drag_drop) {
        // The callback holds a bare this, so the drop targets may not outlast the view; close_view
        // drops them first.
        drop_targets_ = std::make_unique<DropTargets>(host_, [this](WebViewEvent event) { emit(std::move(event)); });
        drop_targets_->register_windows();
    }

    // These three come before Navigate because a script registered later would miss the first
    // document, and an event raised before its handler is added is lost.
    if (auto r = apply_settings(o); !r) return r;
    if (auto r = add_scripts(o); !r) return r;
    if (auto r = add_handlers(); !r) return r;
    hr = view_->Navigate(wide(o.url).c_str());
    if (FAILED(hr)) return std::unexpected("cannot open " + o.url + ": " + hresult_text(hr));
    controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON(0));
    return {};
}

// Only the base settings interface is required. Each newer one is queried separately, and a
// runtime without it simply keeps its own behaviour; the results of the single setters are not
// checked.
std::expected<void, std::string> Webview2View::apply_settings(const WebViewOptions& o) {
    Ref<ICoreWebView2Settings> settings;
    if (HRESULT hr = view_->get_Settings(settings.put()); FAILED(hr) || !settings)
        return std::unexpected("cannot read the web view's settings: " + hresult_text(FAILED(hr) ? hr : E_POINTER));
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    // The one option zoom_hotkeys governs this control and, further down, pinch zoom, so the two
    // stay in step.
    settings->put_IsZoomControlEnabled(o.zoom_hotkeys);
    settings->put_AreDevToolsEnabled(o.devtools);
    settings->put_IsScriptEnabled(o.javascript);
    // The newer settings, where the runtime has them.
    if (o.user_agent)
        if (auto s2 = settings.as<ICoreWebView2Settings2>()) s2->put_UserAgent(wide(*o.user_agent).c_str());
    if (auto s4 = settings.as<ICoreWebView2Settings4>()) s4->put_IsGeneralAutofillEnabled(TRUE);
    if (auto s5 = settings.as<ICoreWebView2Settings5>()) s5->put_IsPinchZoomEnabled(o.zoom_hotkeys);
    if (auto s6 = settings.as<ICoreWebView2Settings6>()) s6->put_IsSwipeNavigationEnabled(FALSE);
    // Lets a page mark parts of itself as title bar with the CSS app-region property, so that the
    // window can be dragged by them.
    if (auto s9 = settings.as<ICoreWebView2Settings9>()) s9->put_IsNonClientRegionSupportEnabled(TRUE);
    return {};
}

std::expected<void, std::string> Webview2View::add_scripts(const WebViewOptions& o) {
    std::vector<std::string> scripts;
    std::string ipc(ipc_script);
    // 17 and 16 are the lengths of the two placeholders and must change with them. A placeholder
    // missing from the script would make find return npos and replace throw. The text put in for
    // the limit has to define overLimit, which the script calls.
    ipc.replace(ipc.find("__MESSAGE_LIMIT__"), 17, message_limit_js(o.max_message_bytes));
    ipc.replace(ipc.find("__ANNOUNCEMENT__"), 16, windows_rules::announcement_prefix);
    scripts.push_back(std::move(ipc));
    // The program's scripts follow the ipc script, so window.ipc is already defined when they run.
    scripts.insert(scripts.end(), o.init_scripts.begin(), o.init_scripts.end());
    // One at a time: each is awaited before the next, so that they run in this order.
    for (const auto& source : scripts) {
        bool done = false;
        HRESULT result = S_OK;
        HRESULT hr = view_->AddScriptToExecuteOnDocumentCreated(
            wide(source).c_str(),
            make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([&, alive = alive_](
                                                                                               HRESULT hr, LPCWSTR) {
                // As in start, the locals may be gone by now, so the flag is read before they are
                // written.
                if (!*alive) return S_OK;
                result = hr;
                done = true;
                return S_OK;
            }).get());
        // Waits only when the call was accepted; a refused call brings no completion, and the loop
        // would be pumped without end.
        if (SUCCEEDED(hr) && !loop_.pump_until([&] { return done; }))
            return std::unexpected("the program ended during the web view's creation");
        if (FAILED(hr) || FAILED(result))
            return std::unexpected("cannot add a script to the web view: " + hresult_text(FAILED(hr) ? hr : result));
    }
    return {};
}

std::expected<void, std::string> Webview2View::add_handlers() {
    // Each registration overwrites this token, since no handler is ever removed singly; the alive
    // flag silences them instead.
    EventRegistrationToken token{};
    auto alive = alive_;
    view_->add_WebMessageReceived(
        make_handler<ICoreWebView2WebMessageReceivedEventHandler>([this, alive](
                                                                      ICoreWebView2*,
                                                                      ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR source = nullptr, text = nullptr;
            // The flag is tested first, so that nothing is fetched for a view that is gone. The
            // call fails for a message posted as an object or number, which is then dropped.
            if (!*alive || !args || FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;  // not a string
            std::string message = take_string(text);
            args->get_Source(&source);
            // Without a source for the message nothing is passed on; otherwise this address is
            // what the handler is told the message came from.
            auto url = announcements_.source_of(message, take_string(source));
            if (!url) return S_OK;
            // The limit is tested again here because a page can post to the runtime's channel
            // directly, without window.ipc. Size is in bytes and the limit itself still passes:
            // with 1000, a message of 1000 bytes is delivered and one of 1001 is dropped; 0 means
            // no limit.
            if (on_message_ && (!max_message_bytes_ || message.size() <= max_message_bytes_))
                Win32EventLoop::to_application(
                    [alive, handler = on_message_, message = std::move(message), url = std::move(*url)] {
                        // Tested again because the view may have gone between the queueing of this
                        // task and its run.
                        if (*alive) handler(message, url, {});  // answers go back as scripts
                    });
            return S_OK;
        }).get(),
        &token);

    // The schemes: every resource context and, where the runtime can, every request source
    // (documents as well as workers).
    void* with_kinds = nullptr;
    // Stays null where the runtime lacks this interface, which selects the older call below. When
    // set it is an owned reference, so both the error return and the normal path release it.
    view_->QueryInterface(iid_ICoreWebView2_22, &with_kinds);
    for (const auto& [name, handler] : schemes_) {
        const std::wstring filter = wide("http://" + name + ".localhost/*");
        HRESULT hr;
        if (with_kinds) {
            // Calls the method through the raw COM layout: the object's first word points to its
            // table of functions, the slot picks one, and the object itself is passed as the first
            // argument. The slot and the function type must both fit the interface.
            auto add = reinterpret_cast<AddFilterWithSourceKinds>(
                (*static_cast<void***>(with_kinds))[slot_AddWebResourceRequestedFilterWithRequestSourceKinds]);
            hr = add(with_kinds, filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                     COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
        } else {
            hr = view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        }
        if (FAILED(hr)) {
            if (with_kinds) static_cast<IUnknown*>(with_kinds)->Release();
            return std::unexpected("cannot serve the " + name + " scheme: " + hresult_text(hr));
        }
    }
    if (with_kinds) static_cast<IUnknown*>(with_kinds)->Release();
    view_->add_WebResourceRequested(
        make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
            [this, alive](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                // Runs directly and not through a queue, because the runtime looks for a response
                // or a deferral as soon as this handler returns.
                if (*alive && args) on_resource_request(args);
                return S_OK;
            })
            .get(),
        &token);

    view_->add_NavigationStarting(
        make_handler<ICoreWebView2NavigationStartingEventHandler>([this, alive](
                                                                      ICoreWebView2*,
                                                                      ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            if (!*alive || !args) return S_OK;
            // The address is taken from the event, since at this point url() still names the page
            // being left.
            args->get_Uri(&uri);
            emit({WebViewEventKind::PageLoadStarted, take_string(uri)});
            return S_OK;
        }).get(),
        &token);
    // A new top document (never one within the same document), or the page's process ended: what
    // the earlier document made goes.
    const auto document_ended = [this, alive](ICoreWebView2*, auto*) {
        // One body serves both events, which is why the second parameter is generic and unused.
        // The announcement state is reset on ContentLoading, which comes before any script of the
        // new document, so the origin announced by that document arrives after the reset.
        if (!*alive) return S_OK;
        announcements_.document_started();
        emit({WebViewEventKind::DocumentEnded, url()});
        return S_OK;
    };
    view_->add_ContentLoading(make_handler<ICoreWebView2ContentLoadingEventHandler>(document_ended).get(), &token);
    view_->add_ProcessFailed(make_handler<ICoreWebView2ProcessFailedEventHandler>(document_ended).get(), &token);
    view_->add_NavigationCompleted(make_handler<ICoreWebView2NavigationCompletedEventHandler>(
                                       [this, alive](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                                           if (!*alive) return S_OK;
                                           // The engine may have added windows of its own for the page.
                                           if (drop_targets_) drop_targets_->register_windows();
                                           // Starts as TRUE, so that missing arguments or a failed
                                           // query count as a finished load. A failure that
                                           // is_network_failure does not accept is also reported
                                           // as finished.
                                           BOOL success = TRUE;
                                           COREWEBVIEW2_WEB_ERROR_STATUS status{};
                                           if (args && SUCCEEDED(args->get_IsSuccess(&success)) && !success &&
                                               SUCCEEDED(args->get_WebErrorStatus(&status)) &&
                                               windows_rules::is_network_failure(int(status))) {
                                               // The engine's own error page stays only until the program's takes its
                                               // place. A certificate error is never excused: no handler of the
                                               // server's certificate is set.
                                               emit({WebViewEventKind::PageLoadFailed, url()});
                                               return S_OK;
                                           }
                                           emit({WebViewEventKind::PageLoadFinished, url()});
                                           return S_OK;
                                       })
                                       .get(),
                                   &token);
    // New windows and downloads: the runtime's own behaviour (its window, its download interface).
    view_->add_NewWindowRequested(
        make_handler<ICoreWebView2NewWindowRequestedEventHandler>([](ICoreWebView2*,
                                                                     ICoreWebView2NewWindowRequestedEventArgs*) {
            // The event is not marked as handled, and so the runtime goes on to open its own
            // window.
            return S_OK;
        }).get(),
        &token);
    view_->add_WindowCloseRequested(
        make_handler<ICoreWebView2WindowCloseRequestedEventHandler>([this, alive](ICoreWebView2*, IUnknown*) {
            // The closing is posted because the controller would otherwise be closed from inside
            // one of its own events.
            if (!*alive || !host_) return S_OK;
            // The page leaves the view; the window that held it stays.
            loop_.post([this, alive] {
                // Tested once more, as the view may have been closed or destroyed before this
                // task's turn.
                if (!*alive || !host_) return;
                close_view();
                if (on_event_) on_event_({WebViewEventKind::CloseRequestedByScript});
            });
            return S_OK;
        }).get(),
        &token);
    return {};
}

// Turns one intercepted request into an HttpRequest for its scheme's handler. Each early return
// leaves the event without a response, and the runtime then treats the request as if it had not
// been intercepted.
void Webview2View::on_resource_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
    Ref<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    LPWSTR uri = nullptr, method = nullptr;
    request->get_Uri(&uri);
    request->get_Method(&method);
    HttpRequest r;
    r.url = take_string(uri);
    r.method = take_string(method);
    auto it = schemes_.find(scheme_of(r.url));
    if (it == schemes_.end()) return;  // the network's, after all
    r.headers = read_headers(request.get());
    Ref<IStream> content;
    request->get_Content(content.put());
    // A body over the limit does not end the request: the handler still runs, sees the flag with
    // an empty body, and decides on the answer.
    if (auto body = read_body(content.get(), max_request_body_)) r.body = std::move(*body);
    else r.body_over_limit = true;

    // The answer may come later, from any thread: the request waits on a deferral and the answer
    // is put in place on this thread.
    Ref<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put())) || !deferral) return;
    // The event's arguments are needed again when the answer is put in place, long after this
    // method may have returned, so a reference travels with the responder.
    auto held = Ref<ICoreWebView2WebResourceRequestedEventArgs>::share(args);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto alive = alive_;
    Responder respond = [this, alive, held, deferral, answered](HttpResponse response) {
        // Only the first answer counts. exchange sets the flag and returns its earlier value in
        // one step, so of two threads answering at once just one sees false and goes on.
        if (answered->exchange(true)) return;
        loop_.post([this, alive, held, deferral, response = std::move(response)] {
            if (*alive && environment_) {
                Ref<IStream> stream;
                // TRUE makes the stream own its memory, which is then freed with the last
                // reference to the stream.
                if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) && stream) {
                    ULONG written = 0;
                    stream->Write(response.body.data(), ULONG(response.body.size()), &written);
                    // Writing leaves the position at the end; without going back to the start the
                    // runtime would read an empty body.
                    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
                }
                std::string headers;
                // The runtime wants all headers in one string with a line for each: the pair
                // "Content-Type" and "text/html" adds "Content-Type: text/html\r\n".
                for (const auto& [name, value] : response.headers) headers += name + ": " + value + "\r\n";
                Ref<ICoreWebView2WebResourceResponse> answer;
                if (SUCCEEDED(environment_->CreateWebResourceResponse(stream.get(), response.status,
                                                                      wide(reason_phrase(response.status)).c_str(),
                                                                      wide(headers).c_str(), answer.put())))
                    held->put_Response(answer.get());
            }
            // Placed after the checks, so that this task completes the deferral even when no
            // answer could be made; until then the page's request stays pending.
            deferral->Complete();
        });
    };
    // A request the view no longer wants is answered empty, so that its deferral completes.
    Win32EventLoop::to_application(
        [alive, handler = it->second, r = std::move(r), respond = std::move(respond)]() mutable {
            // Both request and responder are moved, so this task can be run only once.
            if (*alive) handler(std::move(r), std::move(respond));
            else respond({});
        });
}

// The handler and the event are kept in the task itself, and the flag is read only when the task
// runs, so an event still queued when the view goes is dropped.
void Webview2View::emit(WebViewEvent event) {
    if (!on_event_) return;
    Win32EventLoop::to_application([alive = alive_, handler = on_event_, event = std::move(event)] {
        if (*alive) handler(event);
    });
}

void Webview2View::evaluate_script(const std::string& script) {
    expect_main_thread();
    // close_view leaves view_ set and clears only host_, which is why both are tested; on a closed
    // view the script is dropped without an error.
    if (!view_ || !host_) return;
    view_->ExecuteScript(
        wide(script).c_str(),
        make_handler<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; }).get());
}

// Gives an empty string when there is no view yet or the runtime fails to answer.
std::string Webview2View::url() const {
    expect_main_thread();
    LPWSTR source = nullptr;
    if (!view_ || FAILED(view_->get_Source(&source))) return {};
    return take_string(source);
}

void Webview2View::load_url(const std::string& url) {
    expect_main_thread();
    // The call only begins the load. Its result is not returned; how the load went is told by the
    // page load events.
    if (view_ && host_) view_->Navigate(wide(url).c_str());
}

void Webview2View::show_builtin_page(const std::string& html) {
    expect_main_thread();
    // A document made from a string is at about:blank, of an opaque origin.
    if (view_ && host_) view_->NavigateToString(wide(html).c_str());
}

std::expected<Bounds, std::string> Webview2View::bounds() const {
    expect_main_thread();
    if (!is_alive()) return std::unexpected("the web view is gone");
    RECT r{};
    GetWindowRect(host_, &r);
    // Converts from screen coordinates (null) to the parent's client area, taking the rectangle as
    // 2 points. With the client area's origin at 100,130 on the screen, a host from 100,130 to
    // 900,730 gives position 0,0 and size 800 by 600.
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&r), 2);
    return Bounds{{int(r.left), int(r.top)}, {int(r.right - r.left), int(r.bottom - r.top)}};
}

// Windows records the last input for the whole session, not for one window. It is therefore taken
// as this view's only while the top-level window around the parent is in the foreground; otherwise
// there is no answer.
std::optional<std::chrono::steady_clock::time_point> Webview2View::last_input() const {
    expect_main_thread();
    if (!is_alive() || GetForegroundWindow() != GetAncestor(parent_, GA_ROOT)) return std::nullopt;
    // The structure's size has to be filled in first, or the call fails.
    LASTINPUTINFO input{sizeof input, 0};
    if (!GetLastInputInfo(&input)) return std::nullopt;
    // The unsigned subtraction stays right across the wrap: a count of 0x10 and an input at
    // 0xFFFFFFF0 give 0x20, which is 32 milliseconds.
    const DWORD age = GetTickCount() - input.dwTime;  // wraps as the tick count does
    return std::chrono::steady_clock::now() - std::chrono::milliseconds(age);
}

void Webview2View::fit_to_parent() {
    if (!host_) return;
    RECT r{};
    GetClientRect(parent_, &r);
    MoveWindow(host_, 0, 0, r.right, r.bottom, TRUE);
    // Set directly as well as through host_proc, because MoveWindow sends no WM_SIZE when the size
    // is unchanged, as can happen just after the controller was created.
    if (controller_) controller_->put_Bounds(RECT{0, 0, r.right, r.bottom});
}

// Watches the parent's messages on the view's behalf, with data being the pointer given in start.
// The parent's own handling runs first, and its result is returned unchanged.
LRESULT CALLBACK Webview2View::parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                           DWORD_PTR data) {
    auto* self = reinterpret_cast<Webview2View*>(data);
    const LRESULT result = DefSubclassProc(hwnd, message, wparam, lparam);
    if (message == WM_SIZE) self->fit_to_parent();
    // A move of the parent does not resize the host, so the controller must be told separately; it
    // places its popups and dialogs by the window's screen position.
    if (message == WM_MOVE && self->controller_) self->controller_->NotifyParentWindowPositionChanged();
    return result;
}

// Takes the view out of its parent while the object itself lives on. Drop targets go first, as
// they belong to windows about to be destroyed, and host_ is cleared last; methods that test it
// then do nothing.
void Webview2View::close_view() {
    drop_targets_.reset();
    if (controller_) {
        // Cleared before Close, so that a WM_SIZE arriving during the teardown no longer reaches
        // the controller.
        SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
        controller_->Close();
    }
    if (host_) DestroyWindow(host_);
    host_ = nullptr;
}

Webview2View::~Webview2View() {
    expect_main_thread();
    *alive_ = false;
    // Removed before the window is torn down, so that no further message of the parent reaches
    // this object.
    if (parent_) RemoveWindowSubclass(parent_, parent_proc, subclass_id);
    // A parent destroyed earlier takes its child windows with it, so host_ may name a window that
    // no longer exists.
    if (host_ && IsWindow(host_)) close_view();
    host_ = nullptr;
}

}  // namespace kelvaro::platform::windows_backend
