#include "platform/windows/webview2_loader.hpp"

#include <shlobj.h>

#include "platform/windows_rules/runtime_registration.hpp"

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
    HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override {
        if (!value) return E_POINTER;
        *value = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE) override { return E_NOTIMPL; }

private:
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
    static HRESULT put(std::wstring& s, LPCWSTR value) {
        s = value ? value : L"";
        return S_OK;
    }

    EnvironmentSettings s_;
    std::atomic<ULONG> count_{1};
};

std::optional<std::string> read_value(const windows_rules::RuntimeRegistration& r, std::string_view name) {
    // A machine-wide runtime is a 32-bit installation: its registration lives in the 32-bit view.
    const HKEY root = r.per_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const DWORD view = r.per_machine ? RRF_SUBKEY_WOW6432KEY : 0;
    const std::wstring key = wide(name == "pv" ? std::string(r.key) : windows_rules::client_state_key(r));
    const std::wstring value_name = wide(name);
    DWORD size = 0;
    if (RegGetValueW(root, key.c_str(), value_name.c_str(), RRF_RT_REG_SZ | view, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = DWORD(value.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key.c_str(), value_name.c_str(), RRF_RT_REG_SZ | view, nullptr, value.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    return narrow(value);
}

std::string known_folder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) folder = narrow(path);
    CoTaskMemFree(path);
    return folder;
}

// The client library's entry point: (whether to check for a running instance, 0 for an installed
// runtime, user data folder, options, completion).
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool check_running_instance, int runtime_type, LPCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed);

}  // namespace

std::expected<std::pair<std::string, std::wstring>, std::string> find_runtime_client() {
    const windows_rules::RuntimeFolders folders{known_folder(FOLDERID_ProgramFilesX86),
                                                known_folder(FOLDERID_LocalAppData)};
    auto client = windows_rules::find_runtime_client(
        read_value,
        [](const std::string& path) { return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; },
        folders);
    if (!client) return std::unexpected("no web view runtime is installed");
    return std::pair{client->version, wide(client->library)};
}

std::expected<void, std::string> create_environment(
    const std::wstring& user_data_folder, const EnvironmentSettings& settings,
    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed) {
    auto client = find_runtime_client();
    if (!client) return std::unexpected(client.error());
    // Kept loaded for the life of the process: the environment's objects live in it.
    HMODULE library = LoadLibraryExW(client->second.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
        return std::unexpected("cannot load the web view runtime " + client->first + ": " +
                               windows_backend::system_message(GetLastError()));
    auto create = reinterpret_cast<CreateEnvironmentInternal>(
        reinterpret_cast<void*>(GetProcAddress(library, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (!create) return std::unexpected("the web view runtime " + client->first + " has no environment entry point");
    auto options = Ref<ICoreWebView2EnvironmentOptions>::adopt(new Options(settings));
    // The environment is handed on only as the interface the program uses.
    auto checked = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [completed](HRESULT hr, ICoreWebView2Environment* environment) -> HRESULT {
            auto env = Ref<ICoreWebView2Environment>::share(environment).as<ICoreWebView2Environment>();
            if (SUCCEEDED(hr) && !env) hr = E_NOINTERFACE;
            return completed->Invoke(hr, SUCCEEDED(hr) ? env.get() : nullptr);
        });
    const HRESULT hr =
        create(true, 0, user_data_folder.empty() ? nullptr : user_data_folder.c_str(), options.get(), checked.get());
    if (FAILED(hr)) return std::unexpected("cannot create the web view environment: " + hresult_text(hr));
    return {};
}

}  // namespace kelvaro::platform::webview2
