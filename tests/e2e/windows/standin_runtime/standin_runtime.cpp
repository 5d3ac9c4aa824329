// A stand-in for the installed web view runtime's client library, for tests under Wine: it answers
// the program's side of the contract (the environment entry point, environment, controller, web
// view, settings, scripts, message channel, resource requests) and records what the program does.
// It runs no page: after the first navigation it plays the actions of a scenario file and records
// the program's answers. It checks our side of the contract only, not the real engine's.
//
// KELVARO_STANDIN_LOG: the record, one line per fact, fields separated by tabs, with tabs, line
// breaks and backslashes escaped (\t, \n, \\).
// KELVARO_STANDIN_SCENARIO: lines of tab-separated actions, played in order ("{{KEY}}" becomes the
// invoke key found in the injected scripts):
//   message <source URL> <text>
//   request <method> <URL> <body> [<header name>: <value>]...
//   content-loading              (a new document replaces the page's)
//   close
// KELVARO_STANDIN_FAILURES: how many environment creations fail before one succeeds ("sync" for
// one refused at the entry point; otherwise a number of creations that report E_FAIL later).
// KELVARO_STANDIN_UNREACHABLE: how many navigations fail as a refused connection does before one
// reaches its page (and plays the scenario). A document made from a string is recorded.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/webview2_api.hpp"

using namespace kelvaro::platform::webview2;

namespace {

// ---- text and the record ----

std::string utf8(const wchar_t* s) {
    // Null gets a text of its own, so that the record tells it from an empty string.
    if (!s) return "(null)";
    // The length -1 makes the count include the closing zero: "ab" gives 3, and the string is made
    // 2 long. The second call writes that zero over the string's own terminator. A count of 1 is
    // an empty text and 0 a failure; both give an empty string.
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// The reverse of utf8, with the same counting of the closing zero. The text is read up to its
// first zero byte, so anything after an embedded one is dropped.
std::wstring wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
    return out;
}

// Copies a text into COM task memory, because the caller of a COM getter frees the string it
// receives with CoTaskMemFree. Gives null when the allocation fails.
LPWSTR co_copy(const std::wstring& s) {
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
    if (p) memcpy(p, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
    return p;
}

// Keeps each record on one line with its fields apart. The backslash is escaped too, otherwise a
// literal \t in the text could not be told from an escaped tab. A carriage return becomes \r.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Appends one line to the record. Without KELVARO_STANDIN_LOG nothing is written and the rest of
// the library behaves the same.
void record(std::initializer_list<std::string> fields) {
    // Read once, at the first record; a change of the variable after that has no effect.
    static const char* path = std::getenv("KELVARO_STANDIN_LOG");
    if (!path) return;
    // Opened and closed for each line, so lines already recorded are in the file even if the
    // process ends abruptly. Binary mode keeps the line ends as a single line feed.
    std::ofstream log(path, std::ios::app | std::ios::binary);
    bool first = true;
    for (const auto& f : fields) {
        if (!first) log << '\t';
        log << escape(f);
        first = false;
    }
    log << '\n';
}

// ---- later: work for this thread's message loop, as the real runtime completes its calls ----

std::deque<std::function<void()>> pending;
// A message-only window made by the first call of later(). It belongs to the thread of that call,
// so the work runs only while that thread dispatches messages.
HWND pump_window = nullptr;

// Runs one piece of work for each WM_APP received, oldest first, which matches the one message
// later() posts for each piece.
LRESULT CALLBACK pump_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
        if (!pending.empty()) {
            // Taken out of the queue before it runs, because the work may call back into the
            // program, which may add more work or dispatch messages itself. Left at the front, it
            // could run twice.
            auto work = std::move(pending.front());
            pending.pop_front();
            work();
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Puts work off until the message loop's next turns, so that a completion handler is never called
// from within the call that received it. There is no lock: calls are expected on the thread that
// owns pump_window.
void later(std::function<void()> work) {
    if (!pump_window) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = pump_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KelvaroStandinRuntime";
        RegisterClassW(&wc);
        pump_window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    // Queued before the message is posted, so the message finds its work there.
    pending.push_back(std::move(work));
    PostMessageW(pump_window, WM_APP, 0, 0);
}

// ---- COM objects ----

#define STANDIN_STUB(slot, name, params) \
    HRESULT STDMETHODCALLTYPE name params override { return E_NOTIMPL; }
// Defines <Name>Stubs, in which each method the interface's list names returns E_NOTIMPL. A class
// built on it overrides just the methods the program uses; a call to another one fails with that
// code instead of leaving the class abstract.
#define STANDIN_STUBS(Name)                    \
    struct Name##Stubs : Name {                \
        KELVARO_##Name##_METHODS(STANDIN_STUB) \
    };

// Chains: every level's stubs, so that the most derived one has them all.
struct ICoreWebView2SettingsChainStubs : ICoreWebView2Settings9 {
    // The most derived interface inherits the methods of all nine levels, so each level's list has
    // to be expanded here for the class to be complete.
    KELVARO_ICoreWebView2Settings_METHODS(STANDIN_STUB) KELVARO_ICoreWebView2Settings2_METHODS(STANDIN_STUB)
        KELVARO_ICoreWebView2Settings3_METHODS(STANDIN_STUB) KELVARO_ICoreWebView2Settings4_METHODS(STANDIN_STUB)
            KELVARO_ICoreWebView2Settings5_METHODS(STANDIN_STUB) KELVARO_ICoreWebView2Settings6_METHODS(STANDIN_STUB)
                KELVARO_ICoreWebView2Settings7_METHODS(STANDIN_STUB)
                    KELVARO_ICoreWebView2Settings8_METHODS(STANDIN_STUB)
                        KELVARO_ICoreWebView2Settings9_METHODS(STANDIN_STUB)
};
STANDIN_STUBS(ICoreWebView2)
STANDIN_STUBS(ICoreWebView2Controller)
STANDIN_STUBS(ICoreWebView2Environment)
STANDIN_STUBS(ICoreWebView2WebResourceRequest)
STANDIN_STUBS(ICoreWebView2WebResourceResponse)
STANDIN_STUBS(ICoreWebView2WebResourceRequestedEventArgs)
STANDIN_STUBS(ICoreWebView2HttpRequestHeaders)
STANDIN_STUBS(ICoreWebView2HttpHeadersCollectionIterator)
STANDIN_STUBS(ICoreWebView2WebMessageReceivedEventArgs)
STANDIN_STUBS(ICoreWebView2NavigationStartingEventArgs)
STANDIN_STUBS(ICoreWebView2NavigationCompletedEventArgs)
STANDIN_STUBS(ICoreWebView2Deferral)

// IUnknown for a single-inheritance chain: every IID in `iids` names this same object.
template <class Base>
struct Com : Base {
    // The list holds the IIDs of the interfaces on the chain. IUnknown is answered without being
    // listed.
    explicit Com(std::vector<IID> iids) : iids_(std::move(iids)) {}
    // Virtual because Release deletes through this class, and the derived objects hold references
    // and strings to let go of.
    virtual ~Com() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The answer is the same pointer for each known IID. This works because in single
        // inheritance all levels share one vtable pointer.
        bool known = IsEqualIID(iid, IID_IUnknown);
        for (const auto& i : iids_) known = known || IsEqualIID(iid, i);
        if (!known) return E_NOINTERFACE;
        *out = static_cast<Base*>(this);
        // The pointer handed out carries a reference of its own, which the receiver must release.
        this->AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        // The count reaching zero destroys the object, so nothing may touch it after its last
        // Release; the result is returned from a local copy.
        if (!left) delete this;
        return left;
    }

private:
    std::vector<IID> iids_;
    // Starts at 1: whoever writes new owns the first reference and must release it or pass it on.
    std::atomic<ULONG> count_{1};
};

// Adds a reference and gives the same pointer back, for storing or returning it in one expression.
// Null passes through.
template <class T>
T* keep(T* p) {
    if (p) p->AddRef();
    return p;
}

// Reads the whole stream from its beginning, wherever its position was. A null stream gives an
// empty text.
std::string read_stream(IStream* stream) {
    std::string out;
    if (!stream) return out;
    // Without this, a stream the program has just written to would be read from its end and appear
    // empty.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got) out.append(buffer, got);
    return out;
}

// Makes a memory stream holding a copy of the data, with one reference for the caller; null when
// it cannot be created. TRUE lets the stream free its memory at its last release.
IStream* make_stream(const std::string& data) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return nullptr;
    ULONG written = 0;
    stream->Write(data.data(), ULONG(data.size()), &written);
    // Writing leaves the position at the end, so it is set back for a reader that starts where the
    // stream stands.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    return stream;
}

// Records each setting the program writes and accepts it. No value is kept, and the getters remain
// stubs that return E_NOTIMPL.
struct Settings final : Com<ICoreWebView2SettingsChainStubs> {
    // Lists the IID of each level, so that the program can ask for any newer settings interface
    // and get this same object.
    Settings()
        : Com({ICoreWebView2Settings::iid, ICoreWebView2Settings2::iid, ICoreWebView2Settings3::iid,
               ICoreWebView2Settings4::iid, ICoreWebView2Settings5::iid, ICoreWebView2Settings6::iid,
               ICoreWebView2Settings7::iid, ICoreWebView2Settings8::iid, ICoreWebView2Settings9::iid}) {}
    static HRESULT put(const char* name, BOOL value) {
        record({"setting", name, value ? "1" : "0"});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return put("IsScriptEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override { return put("IsWebMessageEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL v) override {
        return put("AreDefaultScriptDialogsEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return put("IsStatusBarEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override { return put("AreDevToolsEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
        return put("AreDefaultContextMenusEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL v) override { return put("AreHostObjectsAllowed", v); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override { return put("IsZoomControlEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL v) override {
        return put("IsBuiltInErrorPageEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR v) override {
        record({"setting", "UserAgent", utf8(v)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
        return put("AreBrowserAcceleratorKeysEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL v) override {
        return put("IsPasswordAutosaveEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL v) override {
        return put("IsGeneralAutofillEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL v) override { return put("IsPinchZoomEnabled", v); }
    HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL v) override {
        return put("IsSwipeNavigationEnabled", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsReputationCheckingRequired(BOOL v) override {
        return put("IsReputationCheckingRequired", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL v) override {
        return put("IsNonClientRegionSupportEnabled", v);
    }
};

// The answer the program makes for a request. The body is read out of the stream at once, so it
// can be recorded later whatever becomes of the stream.
struct Response final : Com<ICoreWebView2WebResourceResponseStubs> {
    Response(IStream* content, int status, LPCWSTR reason, LPCWSTR headers)
        : Com({ICoreWebView2WebResourceResponse::iid}),
          body(read_stream(content)),
          status(status),
          reason(utf8(reason)),
          headers(utf8(headers)) {}
    std::string body;
    int status;
    std::string reason, headers;
};

// Walks over its own copy of the headers. It starts on the first one, so a reader takes the
// current header before it calls MoveNext.
struct HeaderIterator final : Com<ICoreWebView2HttpHeadersCollectionIteratorStubs> {
    explicit HeaderIterator(std::vector<std::pair<std::string, std::string>> h)
        : Com({ICoreWebView2HttpHeadersCollectionIterator::iid}), headers(std::move(h)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
        // Past the last header, or with no headers at all, there is nothing to hand out.
        if (at >= headers.size()) return E_INVALIDARG;
        *name = co_copy(wide(headers[at].first));
        *value = co_copy(wide(headers[at].second));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
        *has = at < headers.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
        // The position stops at the end, so further calls keep answering that there is no header.
        if (at < headers.size()) ++at;
        *has = at < headers.size();
        return S_OK;
    }
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t at = 0;
};

struct RequestHeaders final : Com<ICoreWebView2HttpRequestHeadersStubs> {
    explicit RequestHeaders(std::vector<std::pair<std::string, std::string>> h)
        : Com({ICoreWebView2HttpRequestHeaders::iid}), headers(std::move(h)) {}
    // Each call gives a new iterator at the first header, and the reference from new goes to the
    // caller.
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) override {
        *out = new HeaderIterator(headers);
        return S_OK;
    }
    std::vector<std::pair<std::string, std::string>> headers;
};

// A request as the scenario describes it. play() fills in the fields before the program sees the
// object.
struct Request final : Com<ICoreWebView2WebResourceRequestStubs> {
    Request() : Com({ICoreWebView2WebResourceRequest::iid}) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override {
        *v = co_copy(wide(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* v) override {
        *v = co_copy(wide(method));
        return S_OK;
    }
    // A request without a body answers S_OK with a null stream, so the program has to test the
    // pointer as well as the result.
    HRESULT STDMETHODCALLTYPE get_Content(IStream** v) override {
        *v = body.empty() ? nullptr : make_stream(body);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** v) override {
        *v = new RequestHeaders(headers);
        return S_OK;
    }
    std::string uri, method, body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Writes down the outcome of a request: "none" when the program set no response, otherwise status,
// reason, headers and body.
void record_response(Response* r) {
    if (!r) record({"response", "none"});
    else record({"response", std::to_string(r->status), r->reason, r->headers, r->body});
}

struct RequestArgs;
// Lets the program answer after its handler has returned. It holds a reference to the arguments,
// so they and the response outlive the handler until the deferral is released.
struct Deferral final : Com<ICoreWebView2DeferralStubs> {
    explicit Deferral(RequestArgs* args);
    ~Deferral() override;
    HRESULT STDMETHODCALLTYPE Complete() override;
    RequestArgs* args;
    bool completed = false;
};

// The arguments of one request event. They take over the creator's reference to the request,
// without adding one, and release it at the end.
struct RequestArgs final : Com<ICoreWebView2WebResourceRequestedEventArgsStubs> {
    explicit RequestArgs(Request* r) : Com({ICoreWebView2WebResourceRequestedEventArgs::iid}), request(r) {}
    ~RequestArgs() override {
        request->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** v) override {
        *v = keep(request);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* v) override {
        // A later response replaces an earlier one, so the last one set is what gets recorded.
        if (response) response->Release();
        // The cast is valid only for objects made by this library's CreateWebResourceResponse.
        response = static_cast<Response*>(keep(v));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override {
        // Tells play() not to record the response when the handler returns; Complete does it
        // instead.
        deferred = true;
        *v = new Deferral(this);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* v) override {
        *v = COREWEBVIEW2_WEB_RESOURCE_CONTEXT(8);  // fetch
        return S_OK;
    }
    Request* request;
    Response* response = nullptr;
    bool deferred = false;
};

// Defined here, after RequestArgs, because taking and releasing the reference needs the complete
// type.
Deferral::Deferral(RequestArgs* a) : Com({ICoreWebView2Deferral::iid}), args(keep(a)) {}
Deferral::~Deferral() { args->Release(); }
HRESULT Deferral::Complete() {
    // A second call is refused, so one request leaves at most one response in the record.
    if (completed) return E_UNEXPECTED;
    completed = true;
    // The response is read at this moment, so the program must set it before it completes the
    // deferral.
    record_response(args->response);
    return S_OK;
}

// Carries one message to the program: source is the address the message claims to come from, which
// the scenario chooses freely, and text is its content.
struct MessageArgs final : Com<ICoreWebView2WebMessageReceivedEventArgsStubs> {
    MessageArgs(std::string s, std::string t)
        : Com({ICoreWebView2WebMessageReceivedEventArgs::iid}), source(std::move(s)), text(std::move(t)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override {
        *v = co_copy(wide(source));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override {
        *v = co_copy(wide("\"" + text + "\""));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* v) override {
        *v = co_copy(wide(text));
        return S_OK;
    }
    std::string source, text;
};

struct StartingArgs final : Com<ICoreWebView2NavigationStartingEventArgsStubs> {
    explicit StartingArgs(std::string u) : Com({ICoreWebView2NavigationStartingEventArgs::iid}), uri(std::move(u)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override {
        *v = co_copy(wide(uri));
        return S_OK;
    }
    std::string uri;
};

// The runtime's status for a connection the server refused.
constexpr int status_cannot_connect = 12;

// The outcome of a navigation. Status 0 stands for success here, and any other value is handed on
// as the error status.
struct CompletedArgs final : Com<ICoreWebView2NavigationCompletedEventArgsStubs> {
    explicit CompletedArgs(int s) : Com({ICoreWebView2NavigationCompletedEventArgs::iid}), status(s) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override {
        *v = status == 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* v) override {
        *v = COREWEBVIEW2_WEB_ERROR_STATUS(status);
        return S_OK;
    }
    int status;
};

// Cuts a line into fields. Empty fields in the middle are kept, but getline gives none after a
// trailing separator: "a|b|" cut at "|" gives two fields. An empty line gives no fields.
std::vector<std::string> split(const std::string& line, char by) {
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, by)) out.push_back(field);
    return out;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

struct View;
struct Filters;

// ICoreWebView2_22's filter method, reached through a vtable of its own: slots 0-2 IUnknown, the
// filter method at its slot, nothing else callable.
struct ViewLevel22 {
    // Must stay the first member: a caller holding an interface pointer reads the vtable address
    // from the start of the object.
    void** vtable;
    View* view;
};

// The web view. It keeps the program's handlers and injected scripts, and Navigate uses them to
// raise the events and play the scenario. The program's calls that matter to a test are recorded
// as they arrive.
struct View final : Com<ICoreWebView2Stubs> {
    View() : Com({ICoreWebView2::iid}) { level22 = {vtable22(), this}; }
    ~View() override {
        for (IUnknown* h : std::initializer_list<IUnknown*>{message, resource, starting, completed, close})
            if (h) h->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // This interface is served by the member object, since the class's own vtable has no slot
        // for the later filter method. The reference is counted on the View, so the member lives
        // exactly as long as the View does.
        if (out && IsEqualIID(iid, iid_ICoreWebView2_22)) {
            *out = &level22;
            AddRef();
            return S_OK;
        }
        return Com::QueryInterface(iid, out);
    }
    // Each call makes a new object and gives its first reference to the caller. Settings holds no
    // values, so it makes no difference which object is written to.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** v) override {
        *v = new Settings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override {
        *v = co_copy(wide(source));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
        record({"navigate-string", utf8(html)});
        // The address becomes about:blank, as for a document that has none of its own. No events
        // are raised for it.
        source = "about:blank";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
        // The record holds the script's number, how many earlier scripts were still waiting for
        // completion, its size in bytes and its first 400 bytes. Two scripts added without waiting
        // show 0 and then 1, so a test can see whether the program waits.
        const std::string text = utf8(script);
        const int index = int(scripts.size());
        record({"script", std::to_string(index), std::to_string(scripts_pending), std::to_string(text.size()),
                text.substr(0, 400)});
        // The whole text is kept, because invoke_key() searches it later.
        scripts.push_back(text);
        ++scripts_pending;
        keep(h);
        // The completion must be given here, since it is invoked without a test; ExecuteScript
        // accepts null.
        later([this, h, index] {
            --scripts_pending;
            h->Invoke(S_OK, wide("script-" + std::to_string(index)).c_str());
            h->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) override {
        // The script is recorded and not run; the completion, if there is one, gets the result
        // "null" as for a script without a value.
        record({"execute", utf8(script)});
        if (h) {
            keep(h);
            later([h] {
                h->Invoke(S_OK, L"null");
                h->Release();
            });
        }
        return S_OK;
    }
    template <class H>
    static HRESULT hold(H*& slot, H* handler, EventRegistrationToken* token) {
        // One handler is held for each event: a second registration releases the first and takes
        // its place. The token is 1 each time and therefore identifies nothing.
        if (slot) slot->Release();
        slot = keep(handler);
        if (token) token->value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return hold(message, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                       EventRegistrationToken* t) override {
        return hold(resource, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return hold(starting, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                      EventRegistrationToken* t) override {
        return hold(completed, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h,
                                                 EventRegistrationToken* t) override {
        record({"handler", "ContentLoading"});
        return hold(loading, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventRegistrationToken* t) override {
        // Only the registration is recorded; the handler is not kept, as no action of the scenario
        // opens a window.
        record({"handler", "NewWindowRequested"});
        if (t) t->value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* h,
                                                       EventRegistrationToken* t) override {
        return hold(close, h, t);
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        // The last field marks a filter set through this older method. The newer one writes its
        // source kinds there, so the record shows which of the two the program used.
        record({"filter", utf8(uri), std::to_string(int(context)), "main frame only"});
        return S_OK;
    }

    // Written as a plain function with the object as its first parameter, which is how a call
    // through a COM vtable passes it.
    static HRESULT STDMETHODCALLTYPE add_filter_22(void* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                                                   COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
        (void)self;
        char k[16];
        std::snprintf(k, sizeof k, "0x%X", unsigned(kinds));
        record({"filter", utf8(uri), std::to_string(int(context)), k});
        return S_OK;
    }
    // Forwards to the View, as do the two functions below, so both pointers share one reference
    // count and give the same IUnknown.
    static HRESULT STDMETHODCALLTYPE qi_22(void* self, REFIID iid, void** out) {
        return static_cast<ViewLevel22*>(self)->view->QueryInterface(iid, out);
    }
    static ULONG STDMETHODCALLTYPE add_ref_22(void* self) { return static_cast<ViewLevel22*>(self)->view->AddRef(); }
    static ULONG STDMETHODCALLTYPE release_22(void* self) { return static_cast<ViewLevel22*>(self)->view->Release(); }
    static void** vtable22() {
        // The table is static and its contents are the same for each View, so filling it again
        // does no harm. The slots not set below stay null.
        static void* table[125] = {};
        table[0] = reinterpret_cast<void*>(&qi_22);
        table[1] = reinterpret_cast<void*>(&add_ref_22);
        table[2] = reinterpret_cast<void*>(&release_22);
        table[slot_AddWebResourceRequestedFilterWithRequestSourceKinds] = reinterpret_cast<void*>(&add_filter_22);
        return table;
    }

    void play();
    // Takes the 20 characters that follow the marker in the first injected script that has it.
    // Without such a script the key is empty, and "{{KEY}}" in the scenario is replaced by
    // nothing.
    std::string invoke_key() const {
        const std::string marker = "var invokeKey = \"";
        for (const auto& s : scripts)
            if (auto at = s.find(marker); at != std::string::npos) return s.substr(at + marker.size(), 20);
        return {};
    }

    ViewLevel22 level22;
    std::string source;
    std::vector<std::string> scripts;
    int scripts_pending = 0;
    // Set once a navigation is due to succeed. From then on Navigate just records the address, so
    // the scenario is played only once.
    bool navigated = false;
    // Read from the environment when the View is made, so each View counts its own failures. Unset
    // or not a number means none.
    int unreachable = [] {
        const char* n = std::getenv("KELVARO_STANDIN_UNREACHABLE");
        return n ? std::atoi(n) : 0;
    }();
    ICoreWebView2WebMessageReceivedEventHandler* message = nullptr;
    ICoreWebView2WebResourceRequestedEventHandler* resource = nullptr;
    ICoreWebView2NavigationStartingEventHandler* starting = nullptr;
    ICoreWebView2NavigationCompletedEventHandler* completed = nullptr;
    ICoreWebView2ContentLoadingEventHandler* loading = nullptr;
    ICoreWebView2WindowCloseRequestedEventHandler* close = nullptr;
};

HRESULT View::Navigate(LPCWSTR uri) {
    record({"navigate", utf8(uri)});
    source = utf8(uri);
    // Later navigations are recorded and change the source, but raise no events.
    if (navigated) return S_OK;
    // Decided now, not when the work runs, so navigations count in the order of the calls. With a
    // count of 2 the first two fail and the third plays the scenario.
    const bool fails = unreachable > 0;
    if (fails) --unreachable;
    else navigated = true;
    // Keeps the View alive until the work has run, in case the program lets go of it first; the
    // Release at the end of the work matches it.
    AddRef();
    later([this, fails] {
        // The order is starting, then the scenario, then completed, and the closing record comes
        // last, so a test can wait for "played" or "failed" to know that all handlers have
        // returned.
        if (starting) {
            auto* args = new StartingArgs(source);
            starting->Invoke(this, args);
            // Gives up the creator's reference; a handler that wants the arguments longer must
            // hold its own.
            args->Release();
        }
        if (!fails) play();
        if (completed) {
            auto* args = new CompletedArgs(fails ? status_cannot_connect : 0);
            completed->Invoke(this, args);
            args->Release();
        }
        record({fails ? "failed" : "played"});
        Release();
    });
    return S_OK;
}

// Plays the scenario line by line, calling the program's handlers directly. A line with an unknown
// action, too few fields or no handler registered for it is passed over without a record.
void View::play() {
    const char* path = std::getenv("KELVARO_STANDIN_SCENARIO");
    if (!path) return;
    std::ifstream in(path, std::ios::binary);
    // Looked up once, before the first line, so the scripts have to be injected before the
    // navigation is played.
    const std::string key = invoke_key();
    std::string line;
    while (std::getline(in, line)) {
        // Lets a scenario with Windows line ends work: the file is read in binary mode, so the
        // carriage return would otherwise stay in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto f = split(replace_all(line, "{{KEY}}", key), '\t');
        if (f.empty()) continue;
        if (f[0] == "message" && f.size() >= 3 && message) {
            auto* args = new MessageArgs(f[1], f[2]);
            message->Invoke(this, args);
            args->Release();
        } else if (f[0] == "request" && f.size() >= 4 && resource) {
            // Its first reference passes to the RequestArgs below, so it is not released here.
            auto* request = new Request();
            request->method = f[1];
            request->uri = f[2];
            request->body = f.size() > 3 ? f[3] : "";
            // Fields from the fifth on are headers, cut at the first ": ", so "Accept: a: b" has
            // the value "a: b". A field without that separator is left out.
            for (std::size_t i = 4; i < f.size(); ++i)
                if (auto colon = f[i].find(": "); colon != std::string::npos)
                    request->headers.emplace_back(f[i].substr(0, colon), f[i].substr(colon + 2));
            auto* args = new RequestArgs(request);
            resource->Invoke(this, args);
            // With a deferral taken, the answer may not be there yet, and Complete records it when
            // it is.
            if (!args->deferred) record_response(args->response);
            args->Release();
        } else if (f[0] == "content-loading" && loading) {
            // No arguments are passed with this event or the next, so the program's handlers must
            // not read them.
            loading->Invoke(this, nullptr);
        } else if (f[0] == "close" && close) {
            close->Invoke(this, nullptr);
        }
    }
}

// Owns the View from its creation to its end and records how the program places and shows it. The
// program gets a reference of its own from get_CoreWebView2 and may keep the View longer.
struct Controller final : Com<ICoreWebView2ControllerStubs> {
    Controller() : Com({ICoreWebView2Controller::iid}), view(new View()) {}
    ~Controller() override { view->Release(); }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** v) override {
        *v = keep(view);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
        record({"visible", v ? "1" : "0"});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
        record({"bounds", std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
                              std::to_string(r.bottom)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        // Closing is only recorded; the View and its handlers stay until their references are
        // released.
        record({"closed"});
        return S_OK;
    }
    View* view;
};

struct Environment final : Com<ICoreWebView2EnvironmentStubs> {
    Environment() : Com({ICoreWebView2Environment::iid}) {}
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
        wchar_t name[64] = L"";
        GetClassNameW(parent, name, 64);
        // The record tells a child window from a top-level one, so a test can check what kind of
        // window the program puts the web view in.
        const bool child = (GetWindowLongPtrW(parent, GWL_STYLE) & WS_CHILD) != 0;
        record({"controller", utf8(name), child ? "child" : "top-level"});
        keep(h);
        later([h] {
            auto* controller = new Controller();
            h->Invoke(S_OK, controller);
            // The controller lives on only if the handler took a reference during Invoke;
            // otherwise it is destroyed here together with its View.
            controller->Release();
            h->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                        ICoreWebView2WebResourceResponse** out) override {
        *out = new Response(content, status, reason, headers);
        return S_OK;
    }
};

// The full path of this library, as the program loaded it.
std::string own_path() {
    HMODULE self = nullptr;
    // Finds the module by the address of a function inside it, because a null handle would name
    // the program's executable instead. The reference count is left unchanged, so there is no
    // handle to free.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&own_path), &self);
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(self, path, MAX_PATH);
    return utf8(path);
}

// Calls the given getter and frees the string it returned. A failed call is recorded as "(failed)"
// and a null string as "(null)", so the two can be told apart.
std::string option_string(ICoreWebView2EnvironmentOptions* o,
                          HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
    LPWSTR value = nullptr;
    if (FAILED((o->*get)(&value))) return "(failed)";
    std::string s = utf8(value);
    CoTaskMemFree(value);
    return s;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type, LPCWSTR user_data_folder,
                                                IUnknown* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Recorded before anything is tested, so refused and failing creations show up as well.
    record({"entry", check_running_instance ? "1" : "0", std::to_string(runtime_type), utf8(user_data_folder),
            own_path()});
    ICoreWebView2EnvironmentOptions* o = nullptr;
    // Each options interface is asked for by its own IID. One the object does not offer leaves no
    // line in the record and is no error.
    if (options &&
        SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions::iid, reinterpret_cast<void**>(&o)))) {
        record({"option", "AdditionalBrowserArguments",
                option_string(o, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments)});
        record({"option", "Language", option_string(o, &ICoreWebView2EnvironmentOptions::get_Language)});
        record({"option", "TargetCompatibleBrowserVersion",
                option_string(o, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion)});
        o->Release();
    }
    ICoreWebView2EnvironmentOptions6* o6 = nullptr;
    if (options &&
        SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions6::iid, reinterpret_cast<void**>(&o6)))) {
        // Set beforehand because the getter's result is not tested: if it fails, this value is
        // what gets recorded.
        BOOL enabled = TRUE;
        o6->get_AreBrowserExtensionsEnabled(&enabled);
        record({"option", "AreBrowserExtensionsEnabled", enabled ? "1" : "0"});
        o6->Release();
    }
    ICoreWebView2EnvironmentOptions8* o8 = nullptr;
    if (options &&
        SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions8::iid, reinterpret_cast<void**>(&o8)))) {
        COREWEBVIEW2_SCROLLBAR_STYLE style{};
        o8->get_ScrollBarStyle(&style);
        record({"option", "ScrollBarStyle", std::to_string(int(style))});
        o8->Release();
    }
    // Tested after the options are recorded and before the count, so a call without a handler uses
    // up none of the planned failures.
    if (!handler) return E_POINTER;
    // Counts the calls over the life of the process, so the planned failures are used up across
    // retries.
    static int creations = 0;
    const char* failures = std::getenv("KELVARO_STANDIN_FAILURES");
    // "sync" refuses the first call alone. For later ones atoi gives 0 for that word, so they
    // succeed.
    const bool refused = failures && std::string(failures) == "sync" && creations == 0;
    // With "2" the calls counted 0 and 1 fail through the handler, and the third succeeds.
    const bool fails = failures && !refused && creations < std::atoi(failures);
    ++creations;
    // The handler is neither kept nor called, so the program learns of this failure from the
    // return value alone.
    if (refused) return E_FAIL;
    // Held until the posted work has run, since the program may release its own reference as soon
    // as this call returns.
    handler->AddRef();
    if (fails) {
        later([handler] {
            handler->Invoke(E_FAIL, nullptr);
            handler->Release();
        });
        return S_OK;
    }
    later([handler] {
        auto* environment = new Environment();
        handler->Invoke(S_OK, environment);
        // As with the controller, the environment stays alive only if the handler took a
        // reference.
        environment->Release();
        handler->Release();
    });
    return S_OK;
}
