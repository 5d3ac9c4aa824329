#pragma once
// Starts the installed web view runtime without its vendor's loader library: finds the runtime's
// client library as that loader does and calls its environment entry point. Main thread only (a
// single-threaded apartment, pumping messages until the completion arrives).
#include <expected>
#include <string>

#include "platform/windows/webview2_com.hpp"

namespace kelvaro::platform::webview2 {

struct EnvironmentSettings {
    std::wstring browser_arguments;  // empty: none
    std::wstring language;           // empty: the runtime's default
    std::wstring target_version;
    bool browser_extensions = false;
};

// The oldest runtime the program accepts, as the environment options name it.
inline constexpr wchar_t target_runtime_version[] = L"143.0.3650.58";

// Where the installed runtime's client library lies, and its version; fails when none is installed.
std::expected<std::pair<std::string, std::wstring>, std::string> find_runtime_client();

// Asks the installed runtime for an environment with `settings` and `user_data_folder` (empty: the
// runtime's default); `completed` runs later on this thread. Fails at once when no runtime can be
// loaded or the runtime refuses the request.
std::expected<void, std::string> create_environment(
    const std::wstring& user_data_folder, const EnvironmentSettings& settings,
    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed);

}  // namespace kelvaro::platform::webview2
