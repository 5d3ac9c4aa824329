// Whether the web view runtime is installed, found as its loader finds it: the registration its
// updater leaves for each channel, per machine and per user.
#include <cstdlib>

#include "platform/windows/text.hpp"
#include "platform/windows/windows_platform.hpp"
#include "platform/windows_rules/runtime_registration.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

std::optional<std::string> read_pv(const windows_rules::RuntimeRegistration& r) {
    // A machine-wide runtime is a 32-bit installation: its registration lives in the 32-bit view.
    const HKEY root = r.per_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const DWORD view = r.per_machine ? RRF_SUBKEY_WOW6432KEY : 0;
    const std::wstring key = wide(r.key);
    DWORD size = 0;
    if (RegGetValueW(root, key.c_str(), L"pv", RRF_RT_REG_SZ | view, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = DWORD(value.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key.c_str(), L"pv", RRF_RT_REG_SZ | view, nullptr, value.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(wcsnlen(value.c_str(), value.size()));
    return narrow(value);
}

}  // namespace

bool skip_webview() {
#ifdef KELVARO_TEST_HOOKS
    return std::getenv("KELVARO_TEST_SKIP_WEBVIEW") != nullptr;
#else
    return false;
#endif
}

bool WindowsPlatform::probe_webview_runtime() {
    if (skip_webview()) return true;
    return windows_rules::find_runtime_version(read_pv).has_value();
}

}  // namespace kelvaro::platform::windows_backend
