#pragma once
// Starts the web view runtime without its vendor's loader library: finds the runtime's client
// library as that loader's documentation describes and calls its environment entry point. Main
// thread only (a single-threaded apartment, pumping messages until the completion arrives).
#include <expected>
#include <string>

#include "platform/windows/webview2_com.hpp"
#include "platform/windows_rules/runtime_lookup.hpp"

namespace kelvaro::platform::webview2 {

struct EnvironmentSettings {
    std::wstring browser_arguments;  // empty: none
    std::wstring language;           // empty: the runtime's default
    std::wstring target_version;
    bool browser_extensions = false;
};

// The runtime version the program is written against, as the environment options tell it to the
// runtime; older runtimes down to windows_rules::minimum_runtime_version serve as well.
inline constexpr wchar_t target_runtime_version[] = L"143.0.3650.58";

// The runtime the program starts for its own request `program`, and that request as the overrides
// of the machine's users and administrators change it; fails with the reason when there is none.
struct RuntimeChoice {
    windows_rules::RuntimeClient client;
    windows_rules::RuntimeRequest request;
};
std::expected<RuntimeChoice, std::string> find_runtime(const windows_rules::RuntimeRequest& program);  // runtime.cpp

// Asks the runtime find_runtime picks for an environment with `settings` and `user_data_folder`
// (empty: the runtime's default), both as the overrides change them; `completed` runs later on this
// thread. A failed creation is tried once more before it is reported. Fails at once when no runtime
// can be loaded or the runtime refuses the request.
std::expected<void, std::string> create_environment(
    const std::wstring& user_data_folder, const EnvironmentSettings& settings,
    Ref<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> completed);

}  // namespace kelvaro::platform::webview2
