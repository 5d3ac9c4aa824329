#pragma once
// Where an installed web view runtime registers itself, and which registration counts: the
// registry keys its loader reads, in the loader's order. Kept apart from the Win32 backend so that
// every platform can test the rules. Safe from any thread.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvaro::platform::windows_rules {

struct RuntimeRegistration {
    std::string_view channel;  // "stable", "beta", "dev", "canary"
    bool per_machine;          // HKLM's 32-bit view (WOW6432Node); otherwise HKCU
    std::string_view key;      // below the hive
};

// Every channel, the stable runtime first; within a channel the machine's registration before the
// user's.
[[nodiscard]] std::span<const RuntimeRegistration> runtime_registrations();

// Whether `pv`, the version value of a registration, names an installed runtime: four dot-separated
// numbers, not all zero (an uninstalled runtime can leave "0.0.0.0" behind, or an empty value).
[[nodiscard]] bool is_installed_version(std::string_view pv);

// The first registration whose version counts, read through `read_pv` (nothing: key or value
// missing, or not a string); its version, or nothing when no runtime is installed.
[[nodiscard]] std::optional<std::string> find_runtime_version(
    const std::function<std::optional<std::string>(const RuntimeRegistration&)>& read_pv);

// Where an installed runtime's client library lies, found as the runtime's own loader finds it.
struct RuntimeFolders {
    std::string program_files_x86;  // the machine-wide installation's parent folder
    std::string local_app_data;     // the per-user installation's parent folder
};
struct RuntimeClient {
    std::string version;  // the registration's `pv`
    std::string library;  // full path of the client library
};
// The ClientState key beside a registration's Clients key, whose `EBWebView` value names the
// version folder.
[[nodiscard]] std::string client_state_key(const RuntimeRegistration& registration);
// For each registration in order whose `pv` counts: the version folder its `EBWebView` value names,
// then `<installation folder>\<pv>`; the first folder that holds `EBWebView\x64\`
// `EmbeddedBrowserWebView.dll` wins. `read_value(registration, value name)` reads `pv` from the
// Clients key and `EBWebView` from the ClientState key; `exists` tells whether a file is there.
[[nodiscard]] std::optional<RuntimeClient> find_runtime_client(
    const std::function<std::optional<std::string>(const RuntimeRegistration&, std::string_view value)>& read_value,
    const std::function<bool(const std::string& path)>& exists, const RuntimeFolders& folders);

}  // namespace kelvaro::platform::windows_rules
