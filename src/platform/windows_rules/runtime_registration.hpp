#pragma once
// Where an installed web view runtime registers itself and where its files lie: the stable runtime
// and the three preview channels (browser installations of their own), per machine and per user,
// and which of them is usable. Kept apart from the Win32 backend so that every platform can test
// the rules. Safe from any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::platform::windows_rules {

// The release channels, most stable first; a channel set is a mask of `1 << channel`.
enum class Channel : std::uint8_t { stable, beta, dev, canary };
inline constexpr unsigned every_channel = 0xF;
[[nodiscard]] constexpr unsigned channel_bit(Channel c) { return 1u << unsigned(c); }
[[nodiscard]] std::string_view channel_name(Channel channel);  // "stable", "beta", "dev", "canary"

struct RuntimeRegistration {
    Channel channel;
    bool per_machine;         // HKLM's 32-bit view (WOW6432Node); otherwise HKCU
    std::string_view key;     // the updater's Clients key, below the hive; its `pv` is the version
    std::string_view folder;  // the installation's Application folder, below Program Files (x86)
                              // for the machine's registration, below the local application data
                              // for the user's
};

// Every registration: channel by channel, the stable runtime first; within a channel the machine's
// before the user's.
[[nodiscard]] std::span<const RuntimeRegistration> runtime_registrations();

// A runtime version: four dot-separated numbers ("143.0.3650.58"), compared number by number.
using RuntimeVersion = std::array<std::uint32_t, 4>;
[[nodiscard]] std::optional<RuntimeVersion> parse_runtime_version(std::string_view text);

// The oldest runtime the program can run on: the first generally available one, whose interfaces
// (environment, controller, web view, settings, scripts, message channel, resource requests) are
// all the program needs. Newer interfaces (the later settings, request sources) are used only where
// the runtime offers them.
inline constexpr RuntimeVersion minimum_runtime_version{86, 0, 616, 0};

// Whether `pv`, the version value of a registration, names a runtime the program can use: a
// version, not older than the minimum (an uninstalled runtime can leave "0.0.0.0" behind, or an
// empty value).
[[nodiscard]] bool is_usable_version(std::string_view pv);

// Which channels are searched, and in which order.
struct ChannelSearch {
    bool least_stable_first = false;  // the channels' order reversed: Canary, Dev, Beta, stable
    unsigned channels = every_channel;

    bool operator==(const ChannelSearch&) const = default;
};
// The registrations `search` looks at, in its order; the machine's before the user's in each channel.
[[nodiscard]] std::vector<RuntimeRegistration> search_order(const ChannelSearch& search);

// The folders an installation lies under.
struct RuntimeFolders {
    std::string program_files_x86;  // the machine-wide installations' parent folder
    std::string local_app_data;     // the per-user installations' parent folder
};
// The client library the program loads, and what it belongs to.
struct RuntimeClient {
    std::string version;  // the registration's `pv`; empty for a runtime folder named by its user
    std::string library;  // full path of the client library
    Channel channel = Channel::stable;
    bool fixed_version = false;  // a runtime folder named by its user, rather than an installation
};
// The client library below a version folder (or a fixed-version runtime folder).
inline constexpr std::string_view client_library = "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// The ClientState key beside a registration's Clients key, whose `EBWebView` value names the
// version folder.
[[nodiscard]] std::string client_state_key(const RuntimeRegistration& registration);
// For each registration in `search`'s order whose `pv` is usable: the version folder its
// `EBWebView` value names, then `<parent>\<its installation folder>\<pv>`; the first folder that
// holds the client library wins. `read_value(registration, value name)` reads `pv` from the
// Clients key and `EBWebView` from the ClientState key; `exists` tells whether a file is there.
[[nodiscard]] std::optional<RuntimeClient> find_installed_runtime(
    const ChannelSearch& search,
    const std::function<std::optional<std::string>(const RuntimeRegistration&, std::string_view value)>& read_value,
    const std::function<bool(const std::string& path)>& exists, const RuntimeFolders& folders);

}  // namespace kelvaro::platform::windows_rules
