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

}  // namespace kelvaro::platform::windows_rules
