/*
 * Settles which client library to load, in two steps joined by a RuntimeRequest. apply_overrides()
 * reads the settings through one Overrides object and returns a changed copy of the program's
 * request. find_runtime() then turns a request into a library path, either inside the folder it
 * names, by way of runtime_folder(), or by passing its channel search to find_installed_runtime().
 * It reads no overrides itself, so they have to be applied first. Environment, policies and files
 * are reached only through the callbacks passed in.
 */
#include "platform/windows_rules/runtime_lookup.hpp"

#include <algorithm>
#include <array>

namespace kelvaro::platform::windows_rules {
namespace {

// One overridable input: its variable, its policy key, and whether `*` (every program) may set it.
struct Setting {
    std::string_view variable;
    std::string_view policy;
    bool for_every_program = true;
};
constexpr Setting folder_override{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "BrowserExecutableFolder"};
constexpr Setting data_folder_override{"WEBVIEW2_USER_DATA_FOLDER", "UserDataFolder", false};
constexpr Setting arguments_override{"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "AdditionalBrowserArguments"};
constexpr Setting search_kind_override{"WEBVIEW2_CHANNEL_SEARCH_KIND", "ChannelSearchKind"};
constexpr Setting older_search_kind_override{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "ReleaseChannelPreference"};
constexpr Setting channels_override{"WEBVIEW2_RELEASE_CHANNELS", "ReleaseChannels"};
// The constructor of Overrides scans this list: a setting left out of it could still be read, but
// setting its variable alone would not switch the policies off.
constexpr std::array overridable{folder_override,      data_folder_override,       arguments_override,
                                 search_kind_override, older_search_kind_override, channels_override};

std::optional<std::string> unless_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

std::string_view without_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decides once, at construction, whether variables or policies answer, so one request does not mix
// the two. With only WEBVIEW2_RELEASE_CHANNELS set, read(folder_override) gives nothing even where
// a BrowserExecutableFolder policy exists.
class Overrides {
public:
    explicit Overrides(const OverrideSources& sources) : sources_(sources) {
        for (const auto& s : overridable)
            if (variable(s)) from_variables_ = true;
    }

    std::optional<std::string> read(const Setting& setting) const {
        return from_variables_ ? variable(setting) : policy(setting);
    }

private:
    std::optional<std::string> variable(const Setting& setting) const {
        return sources_.variable ? unless_empty(sources_.variable(setting.variable)) : std::nullopt;
    }

    std::optional<std::string> policy(const Setting& setting) const {
        if (!sources_.policy) return std::nullopt;
        // An empty name marks a level that does not apply and is skipped below: no application id,
        // no executable name, or `*` where the setting does not allow it.
        const std::array<std::string_view, 3> names{sources_.application_id, sources_.executable_name,
                                                    setting.for_every_program ? "*" : ""};
        for (const bool per_machine : {true, false})
            for (const auto name : names)
                if (!name.empty())
                    if (auto value = unless_empty(sources_.policy(per_machine, setting.policy, name))) return value;
        return std::nullopt;
    }

    // Held by reference, so the sources have to outlive this object.
    const OverrideSources& sources_;
    bool from_variables_ = false;
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool is_path_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool parse_least_stable_first(std::string_view text) { return without_blanks(text) == "1"; }

// "1, 3" gives 0b1010, beta and canary. Empty text is a single empty entry and gives stable,
// 0b0001; so does the entry after a trailing comma, which makes "2," 0b0101. The result therefore
// has at least one bit set.
unsigned parse_release_channels(std::string_view text) {
    unsigned channels = 0;
    std::size_t start = 0;
    while (true) {
        // For the last entry find() answers npos; the minimum turns that into the end of the text,
        // which is also what ends the loop.
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view entry = without_blanks(text.substr(start, end - start));
        const bool known = entry.size() == 1 && entry[0] >= '0' && entry[0] <= '3';
        channels |= known ? 1u << unsigned(entry[0] - '0') : channel_bit(Channel::stable);
        if (end == text.size()) break;
        start = end + 1;
    }
    return channels;
}

RuntimeRequest apply_overrides(RuntimeRequest program, const OverrideSources& sources) {
    const Overrides overrides(sources);
    if (auto folder = overrides.read(folder_override)) program.browser_folder = std::move(*folder);
    if (auto folder = overrides.read(data_folder_override)) program.user_data_folder = std::move(*folder);
    // The blank goes in only when the program has arguments of its own: `--a` and `--b` become
    // `--a --b`.
    if (auto more = overrides.read(arguments_override))
        program.browser_arguments += (program.browser_arguments.empty() ? "" : " ") + *more;
    // The older name is asked only when the newer one gives nothing, so the newer one wins where
    // both are set.
    auto kind = overrides.read(search_kind_override);
    if (!kind) kind = overrides.read(older_search_kind_override);
    if (kind) program.search.least_stable_first = parse_least_stable_first(*kind);
    if (auto channels = overrides.read(channels_override)) program.search.channels = parse_release_channels(*channels);
    return program;
}

// `fixed\` with the program folder `C:\App\` gives `C:\App\fixed`. Trailing separators go because
// client_library, which find_runtime() appends, begins with one.
std::expected<std::string, std::string> runtime_folder(std::string_view browser_folder,
                                                       std::string_view program_folder) {
    const bool absolute = (browser_folder.size() >= 2 && browser_folder[1] == ':') ||
                          (!browser_folder.empty() && is_path_separator(browser_folder.front()));
    std::string folder;
    if (!absolute) {
        folder = program_folder;
        while (!folder.empty() && is_path_separator(folder.back())) folder.pop_back();
        folder += '\\';
    }
    folder += browser_folder;
    while (folder.size() > 1 && is_path_separator(folder.back())) folder.pop_back();

    // A lower-case copy with one kind of separator, for the comparison only; the caller gets the
    // folder as it was spelled. The separator added at its end lets `...\Edge\Application` itself
    // match as well as the folders below it, while `...\Edge Beta\Application` does not match.
    std::string key;
    for (const char c : folder) key += is_path_separator(c) ? '\\' : ascii_lower(c);
    if ((key + '\\').find("\\edge\\application\\") != std::string::npos)
        return std::unexpected("the browser's own folder " + folder + " cannot serve as a web view runtime");
    return folder;
}

std::expected<RuntimeClient, std::string> find_runtime(
    const RuntimeRequest& request, std::string_view program_folder,
    const std::function<std::optional<std::string>(const RuntimeRegistration&, std::string_view value)>& read_value,
    const std::function<bool(const std::string& path)>& exists, const RuntimeFolders& folders) {
    if (!request.browser_folder.empty()) {
        auto folder = runtime_folder(request.browser_folder, program_folder);
        if (!folder) return std::unexpected(folder.error());
        std::string library = *folder + std::string(client_library);
        if (!exists(library)) return std::unexpected("no web view runtime in " + *folder);
        // No registration was read on this path, so the version stays empty and the channel is
        // merely the default.
        return RuntimeClient{{}, std::move(library), Channel::stable, true};
    }
    if (auto installed = find_installed_runtime(request.search, read_value, exists, folders)) return *installed;
    const auto& v = minimum_runtime_version;
    return std::unexpected("no web view runtime of version " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                           std::to_string(v[2]) + "." + std::to_string(v[3]) + " or later is installed");
}

}  // namespace kelvaro::platform::windows_rules
