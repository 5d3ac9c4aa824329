/*
 * Loads the runtime's client library and asks its entry point for a WebView2 environment.
 * create_environment gathers what a creation needs in a shared Creation, and attempt hands the
 * runtime an Options object together with a handler that wraps the caller's. That handler checks
 * the delivered object before passing it on, and it shares one retry flag with create_environment,
 * so an immediate refusal and a later failure draw on the same second try. An immediate refusal
 * comes back as the return value, while a later outcome reaches the caller's handler.
 */
#include "platform/windows/webview2_loader.hpp"

#include <memory>

namespace kelvaro::platform::webview2 {
namespace {

using windows_backend::narrow;
using windows_backend::wide;

// The options object the runtime reads: the environment options and their siblings for extensions
// and scroll bars, each string handed out as a fresh CoTaskMemAlloc copy (null when unset).
class Options final : public ICoreWebView2EnvironmentOptions,
                      public ICoreWebView2EnvironmentOptions6,
                      public ICoreWebView2EnvironmentOptions8 {
public:
    explicit Options(const EnvironmentSettings& s) : s_(s) {}

    // Each interface is a separate base with its own vtable, so the cast must name the base that
    // was asked for. IUnknown is answered through the same base each time, because COM compares
    // that pointer to tell objects apart.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, ICoreWebView2EnvironmentOptions::iid))
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        else if (IsEqualIID(iid, ICoreWebView2EnvironmentOptions6::iid))
            *out = static_cast<ICoreWebView2EnvironmentOptions6*>(this);
        else if (IsEqualIID(iid, ICoreWebView2EnvironmentOptions8::iid))
            *out = static_cast<ICoreWebView2EnvironmentOptions8*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local, since no member may be read after delete this.
        const ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return string_out(s_.browser_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return put(s_.browser_arguments, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return string_out(s_.language, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put(s_.language, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return string_out(s_.target_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return put(s_.target_version, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        return bool_out(false, allow);
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override {
        return bool_out(s_.browser_extensions, value);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override {
        s_.browser_extensions = value != FALSE;
        return S_OK;
    }
    // No setting stands behind this one: the getter reports the default and the setter refuses a
    // change, so the two agree. Single sign-on above works the same way.
    HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
        if (!value) return E_POINTER;
        *value = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE) override { return E_NOTIMPL; }

private:
    // An empty string is a success with a null value, so a null for a non-empty string can only
    // mean that the copy failed. With language "" the caller gets null and S_OK; with L"en" and no
    // memory it gets null and E_OUTOFMEMORY.
    static HRESULT string_out(const std::wstring& s, LPWSTR* value) {
        if (!value) return E_POINTER;
        *value = s.empty() ? nullptr : co_string(&s);
        return s.empty() || *value ? S_OK : E_OUTOFMEMORY;
    }
    static HRESULT bool_out(bool b, BOOL* value) {
        if (!value) return E_POINTER;
        *value = b ? TRUE : FALSE;
        return S_OK;
    }
    // Null and the empty string are stored alike, so the getter later returns null for both.
    static HRESULT put(std::wstring& s, LPCWSTR value) {
        s = value ? value : L"";
        return S_OK;
    }

    // A copy, because the runtime may hold this object after the caller's settings are gone.
    EnvironmentSettings s_;
    // Starts at 1 for the creator's own reference, which adopt takes over without another AddRef.
    std::atomic<ULONG> count_{1};
};

// The client library's entry point: (whether to check for a running instance, 0 for an installed
// runtime or 1 for a runtime folder, user data folder, options, completion).
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_type, LPCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

// One creation, tried once more if it fails: at once, or when the runtime reports the failure.
struct Creation {
    // Points into the loaded library and is called again for a late retry, so the library must not
    // be freed in between.
    CreateEnvironmentInternal create = nullptr;
    int runtime_type = 0;  // 0: an installed runtime; 1: a runtime folder named by the user
    // Owned here because a retry can come after create_environment has returned, when the caller's
    // string may no longer exist.
    std::wstring user_data_folder;
    Ref<ICoreWebView2EnvironmentOptions> options;
    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed;
    // Set before the second call, by whichever side sees the first failure; this is what limits a
    // creation to two calls.
    bool retried = false;
};

// Makes one call to the entry point and returns its immediate result. The handler captures the
// shared pointer, which keeps the Creation in existence until the runtime lets go of the handler.
HRESULT attempt(const std::shared_ptr<Creation>& creation) {
    // The environment is handed on only as the interface the program uses.
    auto checked = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [creation](HRESULT hr, ICoreWebView2Environment* environment) -> HRESULT {
            auto env = Ref<ICoreWebView2Environment>::share(environment).as<ICoreWebView2Environment>();
            // A reported success without a usable interface becomes a failure here, and so it is
            // retried like any other.
            if (SUCCEEDED(hr) && !env) hr = E_NOINTERFACE;
            if (FAILED(hr) && !creation->retried) {
                creation->retried = true;
                // If the second call is refused at once, no further completion is due from it, so
                // hr carries that refusal down to the caller's handler.
                hr = attempt(creation);
                if (SUCCEEDED(hr)) return S_OK;  // the second try reports its own outcome
            }
            return creation->completed->Invoke(hr, SUCCEEDED(hr) ? env.get() : nullptr);
        });
    // The entry point takes null, not an empty string, as the request for its default folder.
    const auto& folder = creation->user_data_folder;
    return creation->create(true, creation->runtime_type, folder.empty() ? nullptr : folder.c_str(),
                            creation->options.get(), checked.get());
}

}  // namespace

std::expected<void, std::string> create_environment(
    const std::wstring& user_data_folder, const EnvironmentSettings& settings,
    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed) {
    // Only the folder and the browser arguments pass through the lookup; language, target version
    // and extensions go to the options as the caller gave them.
    auto runtime = find_runtime({{}, narrow(user_data_folder), narrow(settings.browser_arguments), {}});
    if (!runtime) return std::unexpected(runtime.error());
    const auto& client = runtime->client;
    const std::string name =
        client.fixed_version ? client.library
                             : client.version + " (" + std::string(windows_rules::channel_name(client.channel)) + ")";
    // Kept loaded for the life of the process: the environment's objects live in it.
    HMODULE library = LoadLibraryExW(wide(client.library).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return std::unexpected("cannot load the web view runtime " + name + ": " +
                               windows_backend::system_message(GetLastError()));
    // GetProcAddress knows no signature, so CreateEnvironmentInternal has to match the library's
    // parameters exactly; the compiler cannot notice a difference.
    auto create = reinterpret_cast<CreateEnvironmentInternal>(
        reinterpret_cast<void*>(GetProcAddress(library, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) return std::unexpected("the web view runtime " + name + " has no environment entry point");

    // The arguments to use are those in the returned request, overrides included; the copy leaves
    // the caller's settings as they were.
    EnvironmentSettings chosen = settings;
    chosen.browser_arguments = wide(runtime->request.browser_arguments);
    auto creation = std::make_shared<Creation>();
    creation->create = create;
    creation->runtime_type = client.fixed_version ? 1 : 0;
    creation->user_data_folder = wide(runtime->request.user_data_folder);
    creation->options = Ref<ICoreWebView2EnvironmentOptions>::adopt(new Options(chosen));
    creation->completed = std::move(completed);
    HRESULT hr = attempt(creation);
    // The flag is tested because the handler may already have used the retry, should the runtime
    // have run it inside the call.
    if (FAILED(hr) && !creation->retried) {
        creation->retried = true;
        hr = attempt(creation);
    }
    if (FAILED(hr)) return std::unexpected("cannot create the web view environment: " + hresult_text(hr));
    return {};
}

}  // namespace kelvaro::platform::webview2
