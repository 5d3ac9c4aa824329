/*
 * Finds an installed web view runtime by walking a fixed table of registrations. search_order()
 * picks and orders the table's rows for a channel search, and find_installed_runtime() goes
 * through them, drops those whose version is_usable_version() refuses, and probes the remaining
 * ones for the client library. The first library that exists ends the walk. Registry and file
 * access come in as callbacks, and the table is constant, so no state is kept between calls.
 */
#include "platform/windows_rules/runtime_registration.hpp"

#include <algorithm>

namespace kelvaro::platform::windows_rules {
namespace {

// A macro rather than a constant, because adjacent string literals join at compile time and a
// string_view could not be joined that way. The keys are thus whole literals, and copies of a
// RuntimeRegistration can keep viewing them for the life of the program.
#define KELVARO_CLIENTS "Software\\Microsoft\\EdgeUpdate\\Clients\\"
constexpr std::string_view stable_key = KELVARO_CLIENTS "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view beta_key = KELVARO_CLIENTS "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr std::string_view dev_key = KELVARO_CLIENTS "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr std::string_view canary_key = KELVARO_CLIENTS "{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
#undef KELVARO_CLIENTS

// The stable runtime is an installation of its own; the preview channels are browser installations,
// each in its own folder (Canary's per user).
constexpr std::string_view stable_folder = "Microsoft\\EdgeWebView\\Application";
constexpr std::string_view beta_folder = "Microsoft\\Edge Beta\\Application";
constexpr std::string_view dev_folder = "Microsoft\\Edge Dev\\Application";
constexpr std::string_view canary_folder = "Microsoft\\Edge SxS\\Application";

// search_order() copies rows in the order they stand here, so within a channel the machine's row
// has to stay above the user's.
constexpr std::array registrations{
    RuntimeRegistration{Channel::stable, true, stable_key, stable_folder},
    RuntimeRegistration{Channel::stable, false, stable_key, stable_folder},
    RuntimeRegistration{Channel::beta, true, beta_key, beta_folder},
    RuntimeRegistration{Channel::beta, false, beta_key, beta_folder},
    RuntimeRegistration{Channel::dev, true, dev_key, dev_folder},
    RuntimeRegistration{Channel::dev, false, dev_key, dev_folder},
    RuntimeRegistration{Channel::canary, true, canary_key, canary_folder},
    RuntimeRegistration{Channel::canary, false, canary_key, canary_folder},
};

}  // namespace

std::string_view channel_name(Channel channel) {
    switch (channel) {
        case Channel::stable: return "stable";
        case Channel::beta: return "beta";
        case Channel::dev: return "dev";
        case Channel::canary: return "canary";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return "stable";
}

std::span<const RuntimeRegistration> runtime_registrations() { return registrations; }

std::optional<RuntimeVersion> parse_runtime_version(std::string_view text) {
    RuntimeVersion version{};
    std::size_t part = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view digits = text.substr(start, end - start);
        // Tested before the number is stored, so a fifth part is refused instead of being written
        // past the array. Nine digits reach 999,999,999 at most, which fits 32 bits without
        // overflow.
        if (part == version.size() || digits.empty() || digits.size() > 9) return std::nullopt;
        std::uint32_t number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + std::uint32_t(c - '0');
        }
        version[part++] = number;
        if (end == text.size()) break;
        start = end + 1;
    }
    if (part != version.size()) return std::nullopt;
    return version;
}

bool is_usable_version(std::string_view pv) {
    const auto version = parse_runtime_version(pv);
    return version && *version >= minimum_runtime_version;
}

// With stable and dev chosen (mask 0b0101) and the least stable first, the order is dev for the
// machine, dev for the user, stable for the machine, stable for the user. An empty mask gives an
// empty list.
std::vector<RuntimeRegistration> search_order(const ChannelSearch& search) {
    constexpr unsigned channel_count = 4;
    std::vector<RuntimeRegistration> order;
    for (unsigned i = 0; i < channel_count; ++i) {
        // Relies on the enumerators running from 0 to 3 without gaps, most stable first: reversed,
        // i = 0 gives 3, Canary.
        const auto channel = Channel(search.least_stable_first ? channel_count - 1 - i : i);
        if (!(search.channels & channel_bit(channel))) continue;
        // The machine's registration before the user's, whichever way the channels go.
        for (const auto& r : registrations)
            if (r.channel == channel) order.push_back(r);
    }
    return order;
}

std::string client_state_key(const RuntimeRegistration& registration) {
    std::string key(registration.key);
    const std::string_view clients = "\\Clients\\";
    if (const auto at = key.find(clients); at != std::string::npos) key.replace(at, clients.size(), "\\ClientState\\");
    return key;
}

std::optional<RuntimeClient> find_installed_runtime(
    const ChannelSearch& search,
    const std::function<std::optional<std::string>(const RuntimeRegistration&, std::string_view value)>& read_value,
    const std::function<bool(const std::string& path)>& exists, const RuntimeFolders& folders) {
    for (const auto& registration : search_order(search)) {
        auto pv = read_value(registration, "pv");
        // A registration left without a usable version does not end the search; the next one gets
        // its turn.
        if (!pv || !is_usable_version(*pv)) continue;
        std::vector<std::string> version_folders;
        // The trailing separators are cut since client_library brings its own leading one.
        if (auto named = read_value(registration, "EBWebView"); named && !named->empty()) {
            while (!named->empty() && (named->back() == '\\' || named->back() == '/')) named->pop_back();
            version_folders.push_back(*named);
        }
        const std::string& parent = registration.per_machine ? folders.program_files_x86 : folders.local_app_data;
        // With `C:\Program Files (x86)` and version 143.0.3650.58 the stable folder is `C:\Program
        // Files (x86)\Microsoft\EdgeWebView\Application\143.0.3650.58`. An unknown parent is
        // skipped, as the path would otherwise start at the root of the current drive.
        if (!parent.empty()) version_folders.push_back(parent + "\\" + std::string(registration.folder) + "\\" + *pv);
        for (const auto& folder : version_folders) {
            std::string path = folder;
            path += client_library;
            // A usable version alone is not enough: if neither folder holds the library, the
            // search goes on with the next registration.
            if (exists(path)) return RuntimeClient{*pv, path, registration.channel, false};
        }
    }
    return std::nullopt;
}

}  // namespace kelvaro::platform::windows_rules
