#pragma once
// Which web view runtime the program starts, and with what: its own request, changed by the
// overrides that the runtime's documentation gives users and administrators (environment variables,
// else the machine's and then the user's policies), and the runtime that request finds: a runtime
// folder named by an override, used as it is, or an installed runtime of the channels searched.
// Safe from any thread.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windows_rules/runtime_registration.hpp"

namespace kelvaro::platform::windows_rules {

// What the program asks of the loader.
struct RuntimeRequest {
    std::string browser_folder;     // a fixed-version runtime folder; empty: an installed runtime
    std::string user_data_folder;   // empty: the runtime's default
    std::string browser_arguments;  // empty: none
    ChannelSearch search;

    bool operator==(const RuntimeRequest&) const = default;
};

// Where overrides are read. Each reader answers nothing for a missing name; an empty text counts as
// missing.
struct OverrideSources {
    // An environment variable by name.
    std::function<std::optional<std::string>(std::string_view name)> variable;
    // The string value named `value_name` of key `Software\Policies\Microsoft\Edge\WebView2\<setting>`,
    // under HKLM (`per_machine`) or HKCU.
    std::function<std::optional<std::string>(bool per_machine, std::string_view setting, std::string_view value_name)>
        policy;
    std::string application_id;   // the process's Application User Model ID; empty: none
    std::string executable_name;  // the program file's name, "kelvaro.exe"
};

// `program` with the overrides applied. The variables WEBVIEW2_BROWSER_EXECUTABLE_FOLDER,
// WEBVIEW2_USER_DATA_FOLDER, WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, WEBVIEW2_CHANNEL_SEARCH_KIND and
// WEBVIEW2_RELEASE_CHANNELS (WEBVIEW2_RELEASE_CHANNEL_PREFERENCE: the older name of the search kind)
// come first; only when none of them is set are the policies read, one key per setting
// (BrowserExecutableFolder, UserDataFolder, AdditionalBrowserArguments, ChannelSearchKind or the
// older ReleaseChannelPreference, ReleaseChannels): the machine's before the user's, and under each
// the value named by the application id, else by the executable's name, else `*` (never for the
// user data folder). Folders replace the program's; arguments are appended to its own.
[[nodiscard]] RuntimeRequest apply_overrides(RuntimeRequest program, const OverrideSources& sources);

// "1": least stable first; anything else: most stable first.
[[nodiscard]] bool parse_least_stable_first(std::string_view text);
// A comma-separated list of channel numbers (stable 0, beta 1, dev 2, canary 3), in any order; an
// entry that is not one of them counts as stable.
[[nodiscard]] unsigned parse_release_channels(std::string_view text);

// A runtime folder named by `browser_folder`, resolved against `program_folder` when relative; fails
// for the browser's own installation (a path with `\Edge\Application\`), which cannot serve as one.
[[nodiscard]] std::expected<std::string, std::string> runtime_folder(std::string_view browser_folder,
                                                                     std::string_view program_folder);

// The runtime `request` finds: the client library in its runtime folder, if it names one (nothing
// else is tried then), else the first installed runtime of its channel search. Fails with what
// went wrong.
[[nodiscard]] std::expected<RuntimeClient, std::string> find_runtime(
    const RuntimeRequest& request, std::string_view program_folder,
    const std::function<std::optional<std::string>(const RuntimeRegistration&, std::string_view value)>& read_value,
    const std::function<bool(const std::string& path)>& exists, const RuntimeFolders& folders);

}  // namespace kelvaro::platform::windows_rules
