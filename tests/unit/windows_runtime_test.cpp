// How the Windows backend finds the web view runtime, without Windows: the overrides of users and
// administrators and their precedence, the channels and their folders, the minimum version, a
// runtime folder named by an override. Run on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/windows_rules/runtime_lookup.hpp"

using namespace kelvaro::platform::windows_rules;

namespace {

// One bit for each channel, so that a set of channels is a plain unsigned joined with |. The tests
// below use such sets both as input to the search and as the result expected from parsing a list.
constexpr unsigned beta = channel_bit(Channel::beta), dev = channel_bit(Channel::dev),
                   canary = channel_bit(Channel::canary), stable = channel_bit(Channel::stable);

TEST(RuntimeVersion, UsableFromTheMinimumOnComparedNumberByNumber) {
    for (const auto& [pv, usable] : std::initializer_list<std::pair<const char*, bool>>{
             {"143.0.3650.58", true},
             {"86.0.616.0", true},
             {"86.0.615.999", false},
             {"85.999.9999.9", false},
             // Numbers, not text: "100" and "1000" sort before "86" and "616" as text.
             {"100.0.0.0", true},
             {"86.0.1000.0", true},
             {"9.0.0.0", false},
             // What an uninstalled runtime leaves behind, and what is no version.
             {"0.0.0.0", false},
             {"", false},
             {"120.0.2210", false},
             {"1.2.3.4.5", false},
             {"120.0.2210.91 beta", false},
             {"120.0.2210.91.", false},
             {"1..2.3", false},
             {"a.b.c.d", false},
             {"1234567890.0.0.0", false},
         }) {
        EXPECT_EQ(is_usable_version(pv), usable) << pv;
    }
    // The check above answers only yes or no. This one pins the four numbers themselves and their
    // order, from the leftmost part to the rightmost.
    EXPECT_EQ(parse_runtime_version("143.0.3650.58"), (RuntimeVersion{143, 0, 3650, 58}));
}

// "beta/machine" for each registration searched.
std::vector<std::string> names(const std::vector<RuntimeRegistration>& order) {
    // Flattens each registration to one string, so that a single comparison covers channel,
    // machine or user, and position, and a failure prints a readable list.
    std::vector<std::string> out;
    for (const auto& r : order)
        out.push_back(std::string(channel_name(r.channel)) + (r.per_machine ? "/machine" : "/user"));
    return out;
}

// Checks the order in which registrations are searched, then the registry keys and folders each of
// them carries. A lookup that takes the first usable entry depends on this order.
TEST(RuntimeRegistration, ChannelsInTheirOrderEachInItsOwnFolder) {
    using Names = std::vector<std::string>;
    // A default search covers all four channels, stable first, and within a channel the machine's
    // registration comes before the user's.
    EXPECT_EQ(names(search_order({})), (Names{"stable/machine", "stable/user", "beta/machine", "beta/user",
                                              "dev/machine", "dev/user", "canary/machine", "canary/user"}));
    // Least stable first reverses the channels only. Inside each channel the machine still
    // precedes the user, so the result is not the default list read backwards.
    EXPECT_EQ(names(search_order({true, every_channel})),
              (Names{"canary/machine", "canary/user", "dev/machine", "dev/user", "beta/machine", "beta/user",
                     "stable/machine", "stable/user"}));
    // The set only filters; the order comes from the flag. Here beta precedes canary because the
    // flag is false, while in the next check dev precedes stable because it is true.
    EXPECT_EQ(names(search_order({false, beta | canary})),
              (Names{"beta/machine", "beta/user", "canary/machine", "canary/user"}));
    EXPECT_EQ(names(search_order({true, stable | dev})),
              (Names{"dev/machine", "dev/user", "stable/machine", "stable/user"}));
    // An empty set means no channel at all; it does not fall back to the default of every channel.
    EXPECT_TRUE(search_order({false, 0}).empty());

    // The updater's key and the installation folder of each channel.
    const std::map<Channel, std::pair<std::string, std::string>> expected{
        {Channel::stable, {"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", R"(Microsoft\EdgeWebView\Application)"}},
        {Channel::beta, {"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", R"(Microsoft\Edge Beta\Application)"}},
        {Channel::dev, {"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", R"(Microsoft\Edge Dev\Application)"}},
        {Channel::canary, {"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", R"(Microsoft\Edge SxS\Application)"}},
    };
    for (const auto& r : runtime_registrations()) {
        // Both the machine's and the user's entry of a channel are held against the same row, as
        // they share key and folder. The at() throws for a channel that has no row, so a new
        // channel needs one here.
        const auto& [guid, folder] = expected.at(r.channel);
        EXPECT_EQ(r.key, R"(Software\Microsoft\EdgeUpdate\Clients\)" + guid) << channel_name(r.channel);
        // The ClientState key ends in the same identifier as the Clients key; only the parent
        // differs.
        EXPECT_EQ(client_state_key(r), R"(Software\Microsoft\EdgeUpdate\ClientState\)" + guid);
        EXPECT_EQ(r.folder, folder) << channel_name(r.channel);
    }
}

// The roots in front of a registration's folder: the first for the machine's installations, the
// second for the user's, as the expected paths below show.
const RuntimeFolders folders{R"(C:\PF86)", R"(C:\Users\u\AppData\Local)"};
// The paths below join this directly to a folder written without a trailing backslash, with
// nothing put in between.
const std::string library(client_library);
// (channel, machine, value name) -> value.
using Values = std::map<std::tuple<Channel, bool, std::string>, std::string>;

// Stands in for the registry. The lambda keeps a reference to the map, so the map must live as
// long as the reader is used; a temporary, as in reader({}), lasts just until the end of the full
// call it is passed to.
auto reader(const Values& values) {
    return [&values](const RuntimeRegistration& r, std::string_view value) -> std::optional<std::string> {
        auto it = values.find({r.channel, r.per_machine, std::string(value)});
        // A value that is absent gives nullopt, while one that is present but empty comes back as
        // an empty string.
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}
// Stands in for the file system: a path exists only if it is listed letter for letter. A doubled
// backslash or other capitals in a path built by the lookup would therefore count as a missing
// file. The list is held by reference, like the reader's map.
auto files_at(const std::vector<std::string>& files) {
    return [&files](const std::string& path) { return std::ranges::find(files, path) != files.end(); };
}

TEST(RuntimeRegistration, TheClientLibraryIsFoundWhereTheRegistrationPoints) {
    // These prefixes end in a backslash so that a row can append the version folder directly.
    const std::string machine_stable = R"(C:\PF86\Microsoft\EdgeWebView\Application\)";
    const std::string user_stable = R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\)";
    const std::string machine_beta = R"(C:\PF86\Microsoft\Edge Beta\Application\)";
    const std::string user_canary = R"(C:\Users\u\AppData\Local\Microsoft\Edge SxS\Application\)";
    const auto S = Channel::stable, B = Channel::beta, C = Channel::canary;
    const struct {
        const char* name;
        Values values;
        std::vector<std::string> files;
        // Rows that give no result expect that no runtime is found.
        std::optional<RuntimeClient> found = std::nullopt;
        // Rows that give no search use the default one: every channel, stable first.
        ChannelSearch search{};
    } cases[] = {
        {"nothing registered", {}, {machine_stable + "1.2.3.4" + library}, std::nullopt},
        {"the version folder the ClientState names",
         {{{S, false, "pv"}, "143.0.1.2"}, {{S, false, "EBWebView"}, R"(D:\rt\143.0.1.2\)"}},
         {R"(D:\rt\143.0.1.2)" + library},
         RuntimeClient{"143.0.1.2", R"(D:\rt\143.0.1.2)" + library}},
        {"else the per-user installation folder",
         {{{S, false, "pv"}, "143.0.1.2"}},
         {user_stable + "143.0.1.2" + library},
         RuntimeClient{"143.0.1.2", user_stable + "143.0.1.2" + library}},
        {"the machine's before the user's",
         {{{S, true, "pv"}, "140.0.0.1"}, {{S, false, "pv"}, "143.0.1.2"}},
         {machine_stable + "140.0.0.1" + library, user_stable + "143.0.1.2" + library},
         RuntimeClient{"140.0.0.1", machine_stable + "140.0.0.1" + library}},
        {"a registration without its files is passed over",
         {{{S, true, "pv"}, "140.0.0.1"}, {{B, true, "pv"}, "144.0.0.1"}},
         {machine_beta + "144.0.0.1" + library},
         RuntimeClient{"144.0.0.1", machine_beta + "144.0.0.1" + library, B}},
        {"a stale version counts for nothing", {{{S, true, "pv"}, "0.0.0.0"}}, {machine_stable + "0.0.0.0" + library}},
        {"a runtime older than the minimum is passed over",
         {{{S, true, "pv"}, "85.0.564.44"}, {{B, true, "pv"}, "120.0.1.2"}},
         {machine_stable + "85.0.564.44" + library, machine_beta + "120.0.1.2" + library},
         RuntimeClient{"120.0.1.2", machine_beta + "120.0.1.2" + library, B}},
        {"and with none left there is none",
         {{{S, true, "pv"}, "85.0.564.44"}},
         {machine_stable + "85.0.564.44" + library}},
        {"a preview channel lies in its own folder, not the stable runtime's",
         {{{B, true, "pv"}, "144.0.0.1"}},
         {machine_stable + "144.0.0.1" + library}},
        {"Canary per user",
         {{{C, false, "pv"}, "145.0.0.1"}},
         {user_canary + "145.0.0.1" + library},
         RuntimeClient{"145.0.0.1", user_canary + "145.0.0.1" + library, C}},
        {"stable before the preview channels",
         {{{S, false, "pv"}, "143.0.1.2"}, {{C, false, "pv"}, "145.0.0.1"}},
         {user_stable + "143.0.1.2" + library, user_canary + "145.0.0.1" + library},
         RuntimeClient{"143.0.1.2", user_stable + "143.0.1.2" + library}},
        {"least stable first",
         {{{S, false, "pv"}, "143.0.1.2"}, {{C, false, "pv"}, "145.0.0.1"}},
         {user_stable + "143.0.1.2" + library, user_canary + "145.0.0.1" + library},
         RuntimeClient{"145.0.0.1", user_canary + "145.0.0.1" + library, C},
         {true, every_channel}},
        {"only the channels asked for",
         {{{S, false, "pv"}, "143.0.1.2"}, {{B, true, "pv"}, "144.0.0.1"}},
         {user_stable + "143.0.1.2" + library, machine_beta + "144.0.0.1" + library},
         RuntimeClient{"144.0.0.1", machine_beta + "144.0.0.1" + library, B},
         {false, beta | dev}},
    };
    for (const auto& c : cases) {
        auto found = find_installed_runtime(c.search, reader(c.values), files_at(c.files), folders);
        // Has to be an ASSERT: the checks below dereference c.found, which is safe only once both
        // sides are known to hold a value. A failure here ends the test, so later rows are not
        // run.
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->version, c.found->version) << c.name;
            EXPECT_EQ(found->library, c.found->library) << c.name;
            // Rows that name no channel in their RuntimeClient expect its default, and the rows
            // for beta and Canary name theirs.
            EXPECT_EQ(found->channel, c.found->channel) << c.name;
            // The flag is reserved for a folder named by an override, so a runtime found through a
            // registration must not carry it.
            EXPECT_FALSE(found->fixed_version) << c.name;
        }
    }
}

// Feeds variables and policies from maps into apply_overrides and compares the resulting request
// field by field. Each setting is resolved on its own: one policy may come from the machine's
// entry for every program and another from the user's entry for this executable, within the same
// row.
TEST(RuntimeOverrides, VariablesBeforePoliciesMachineBeforeUserApplicationBeforeEveryProgram) {
    using Variables = std::map<std::string, std::string>;
    // (machine, setting, value name) -> value.
    using Policies = std::map<std::tuple<bool, std::string, std::string>, std::string>;
    // What the program asks for before any override. Its own argument "--own" makes it visible
    // whether an override is appended or replaces what was there.
    const RuntimeRequest program{{}, R"(C:\Users\u\AppData\Local\app.kelvaro.desktop)", "--own", {}};
    // Builds an expected request from a copy of the program's, so a row states only the fields
    // that an override changes and the others are checked to stay as they were.
    const auto with = [&](auto change) {
        RuntimeRequest r = program;
        change(r);
        return r;
    };
    const std::string folder = "BrowserExecutableFolder", data = "UserDataFolder", args = "AdditionalBrowserArguments";
    const struct {
        const char* name;
        Variables variables;
        Policies policies;
        RuntimeRequest expected;
        // The rows run with an application id unless they set this to an empty string, which
        // stands for a program that has none.
        std::string application_id = "Kelvaro.Course";
    } cases[] = {
        {"nothing set", {}, {}, program},
        {"the variables: folders replace, arguments are appended",
         {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", R"(D:\rt)"},
          {"WEBVIEW2_USER_DATA_FOLDER", R"(D:\data)"},
          {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--more"}},
         {},
         {R"(D:\rt)", R"(D:\data)", "--own --more", {}}},
        {"a variable before a policy",
         {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", R"(D:\variable)"}},
         {{{true, folder, "kelvaro.exe"}, R"(D:\policy)"}},
         with([](auto& r) { r.browser_folder = R"(D:\variable)"; })},
        {"any variable leaves every policy unread",
         {{"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--more"}},
         {{{true, folder, "kelvaro.exe"}, R"(D:\policy)"}},
         with([](auto& r) { r.browser_arguments = "--own --more"; })},
        {"an empty variable is no variable",
         {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", ""}},
         {{{true, folder, "kelvaro.exe"}, R"(D:\policy)"}},
         with([](auto& r) { r.browser_folder = R"(D:\policy)"; })},
        {"the machine's policy before the user's, even one for every program",
         {},
         {{{true, folder, "*"}, R"(D:\machine)"}, {{false, folder, "Kelvaro.Course"}, R"(D:\user)"}},
         with([](auto& r) { r.browser_folder = R"(D:\machine)"; })},
        {"the application id before the executable's name before every program",
         {},
         {{{false, folder, "*"}, R"(D:\all)"},
          {{false, folder, "kelvaro.exe"}, R"(D:\exe)"},
          {{false, folder, "Kelvaro.Course"}, R"(D:\id)"}},
         with([](auto& r) { r.browser_folder = R"(D:\id)"; })},
        {"without an application id, the executable's name",
         {},
         {{{false, folder, "*"}, R"(D:\all)"}, {{false, folder, "kelvaro.exe"}, R"(D:\exe)"}},
         with([](auto& r) { r.browser_folder = R"(D:\exe)"; }),
         ""},
        {"an empty policy value is passed over",
         {},
         {{{true, folder, "kelvaro.exe"}, ""}, {{false, folder, "kelvaro.exe"}, R"(D:\user)"}},
         with([](auto& r) { r.browser_folder = R"(D:\user)"; })},
        {"the user data folder is never set for every program",
         {},
         {{{true, data, "*"}, R"(D:\all)"}, {{false, args, "*"}, "--all"}},
         with([](auto& r) { r.browser_arguments = "--own --all"; })},
        {"but for this one",
         {},
         {{{true, data, "*"}, R"(D:\all)"}, {{false, data, "kelvaro.exe"}, R"(D:\mine)"}},
         with([](auto& r) { r.user_data_folder = R"(D:\mine)"; })},
        {"channels and their order from the variables",
         {{"WEBVIEW2_CHANNEL_SEARCH_KIND", "1"}, {"WEBVIEW2_RELEASE_CHANNELS", "0,3"}},
         {},
         with([](auto& r) {
             // "0,3" selects stable and canary, and the kind "1" puts the least stable first, so
             // canary would be searched before stable. The order of the numbers in the list plays
             // no part, as the set of bits cannot keep it.
             r.search = {true, stable | canary};
         })},
        {"the older name of the search kind", {{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"}}, {}, with([](auto& r) {
             // Only the direction changes; without a list of channels the request keeps its
             // default set.
             r.search.least_stable_first = true;
         })},
        {"the newer name wins",
         {{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"}, {"WEBVIEW2_CHANNEL_SEARCH_KIND", "0"}},
         {},
         program},
        {"channels and their order from the policies",
         {},
         {{{true, "ReleaseChannelPreference", "*"}, "1"}, {{false, "ReleaseChannels", "kelvaro.exe"}, "1,2"}},
         with([](auto& r) {
             // The direction comes from the machine's entry for every program and the channels
             // from the user's entry for this executable: finding one setting at one level does
             // not stop the search for the other at another level.
             r.search = {true, beta | dev};
         })},
        {"the policy's newer name wins too",
         {},
         {{{true, "ReleaseChannelPreference", "*"}, "1"}, {{false, "ChannelSearchKind", "*"}, "0"}},
         program},
    };
    // In the last row the older name is set for the machine and the newer one only for the user,
    // and the newer still wins. So the names are tried in turn across both levels, before the
    // machine's precedence over the user counts.
    for (const auto& c : cases) {
        OverrideSources sources{
            [&](std::string_view name) -> std::optional<std::string> {
                auto it = c.variables.find(std::string(name));
                // An empty variable is handed on as an empty string, not as nullopt, so that
                // apply_overrides itself has to treat it as unset.
                return it == c.variables.end() ? std::nullopt : std::optional(it->second);
            },
            [&](bool machine, std::string_view setting, std::string_view value) -> std::optional<std::string> {
                // The last part of the key is the name of the registry value, that is the
                // application id, the executable's name or "*"; the text stored under it is the
                // result.
                auto it = c.policies.find({machine, std::string(setting), std::string(value)});
                return it == c.policies.end() ? std::nullopt : std::optional(it->second);
            },
            c.application_id, "kelvaro.exe"};
        const RuntimeRequest got = apply_overrides(program, sources);
        EXPECT_EQ(got.browser_folder, c.expected.browser_folder) << c.name;
        EXPECT_EQ(got.user_data_folder, c.expected.user_data_folder) << c.name;
        EXPECT_EQ(got.browser_arguments, c.expected.browser_arguments) << c.name;
        EXPECT_EQ(got.search, c.expected.search) << c.name;
    }
    // The program without arguments of its own gets the override's alone.
    OverrideSources only_arguments{[](std::string_view name) -> std::optional<std::string> {
                                       // The policy reader can be left empty below because one
                                       // variable that is set keeps all policies from being read.
                                       if (name == "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS") return "--more";
                                       return std::nullopt;
                                   },
                                   {},
                                   {},
                                   "kelvaro.exe"};
    // No separating blank may be left in front when there is nothing to append to: the result is
    // "--more", not " --more".
    EXPECT_EQ(apply_overrides({}, only_arguments).browser_arguments, "--more");
}

// Both parsers accept any text and report no error: bad input falls back to stable, or to stable
// first.
TEST(RuntimeOverrides, ChannelListsAndSearchKinds) {
    // Entries are split at commas, freed of blanks and then read whole: "10" is not taken for
    // channel 1 but counts as stable, and so do the empty entries of ",". A bad entry adds stable
    // without dropping the good ones, so "2,x" gives dev and stable.
    for (const auto& [text, channels] : std::initializer_list<std::pair<const char*, unsigned>>{
             {"0", stable},
             {"1,2", beta | dev},
             {"3, 0", canary | stable},
             {" 1 ", beta},
             {"0,1,2,3", every_channel},
             // An entry that is no channel counts as stable.
             {"2,x", dev | stable},
             {"7", stable},
             {"10", stable},
             {"-1", stable},
             {",", stable},
         }) {
        EXPECT_EQ(parse_release_channels(text), channels) << text;
    }
    // Only "1", blanks aside, asks for the least stable first. Any other text, "2" and "yes"
    // included, keeps the default direction.
    for (const auto& [text, least] : std::initializer_list<std::pair<const char*, bool>>{
             {"1", true}, {" 1", true}, {"0", false}, {"2", false}, {"", false}, {"yes", false}}) {
        EXPECT_EQ(parse_least_stable_first(text), least) << text;
    }
}

// First checks how a named folder is cleaned up or refused, then how find_runtime chooses between
// such a folder and the registered installations.
TEST(RuntimeLookup, AFolderNamedByAnOverrideIsUsedAsItIs) {
    const std::string program_folder = R"(C:\Program Files\Kelvaro)";
    // A null folder marks a name that must be refused. Trailing separators go, even two of them,
    // but the leading pair of a network path stays, and a relative name is taken from the
    // program's folder. The refusal ignores case and the kind of slash, and it cannot depend on
    // "Microsoft" in the path, as the row starting with ".." has none.
    for (const auto& [named, folder] : std::initializer_list<std::pair<const char*, const char*>>{
             {R"(D:\rt\fixed)", R"(D:\rt\fixed)"},
             {R"(D:\rt\fixed\\)", R"(D:\rt\fixed)"},
             {"D:/rt/fixed/", "D:/rt/fixed"},
             {R"(\\server\share\rt)", R"(\\server\share\rt)"},
             {R"(runtime\fixed)", R"(C:\Program Files\Kelvaro\runtime\fixed)"},
             // A preview channel's browser folder is not the browser's own.
             {R"(C:\PF86\Microsoft\Edge Beta\Application\144.0.0.1)",
              R"(C:\PF86\Microsoft\Edge Beta\Application\144.0.0.1)"},
             // The browser's own installation, however it is written, is refused.
             {R"(C:\PF86\Microsoft\Edge\Application\120.0.1.2)", nullptr},
             {R"(C:\PF86\Microsoft\Edge\Application)", nullptr},
             {"c:/pf86/microsoft/EDGE/application/", nullptr},
             {R"(..\Edge\Application\120.0.1.2)", nullptr},
         }) {
        auto got = runtime_folder(named, program_folder);
        if (folder) {
            EXPECT_EQ(got, std::string(folder)) << named;
        } else {
            // An ASSERT, since error() may be read only when no value is held.
            ASSERT_FALSE(got) << named;
            EXPECT_NE(got.error().find("browser's own folder"), std::string::npos) << got.error();
        }
    }

    // A named folder wins over every installation, and nothing else is tried when it holds no runtime.
    const Values installed{{{Channel::stable, false, "pv"}, "143.0.1.2"}};
    const std::string installed_library =
        R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\143.0.1.2)" + library;
    // Both libraries exist, so the results below show which one is preferred and not merely which
    // one is there.
    const std::vector<std::string> files{R"(D:\rt)" + library, installed_library};
    // The request names the folder with a trailing backslash; the library path expected below has
    // it removed before the file name is joined on.
    auto fixed = find_runtime({R"(D:\rt\)", {}, {}, {}}, program_folder, reader(installed), files_at(files), folders);
    ASSERT_TRUE(fixed) << fixed.error();
    EXPECT_EQ(fixed->library, R"(D:\rt)" + library);
    EXPECT_TRUE(fixed->fixed_version);
    // A named folder is used without looking up a version, so the field stays empty and must not
    // be parsed as one.
    EXPECT_EQ(fixed->version, "");

    // The registered runtime is complete here, yet the call fails: an override that leads nowhere
    // is reported with its folder and not silently replaced by an installation.
    auto empty = find_runtime({R"(D:\empty)", {}, {}, {}}, program_folder, reader(installed), files_at(files), folders);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), R"(no web view runtime in D:\empty)");
    // Every file is said to exist, so this can fail only because the browser's own folder is
    // refused, not because the library is missing.
    auto edge = find_runtime(
        {R"(C:\PF86\Microsoft\Edge\Application\143.0.1.2)", {}, {}, {}}, program_folder, reader(installed),
        [](const std::string&) { return true; }, folders);
    EXPECT_FALSE(edge);

    // With no folder named, the same registry and files lead to the registered runtime.
    auto found = find_runtime({}, program_folder, reader(installed), files_at(files), folders);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->library, installed_library);
    EXPECT_FALSE(found->fixed_version);
    // The library is still on disk, but without a registration it is not looked for.
    auto none = find_runtime({}, program_folder, reader({}), files_at(files), folders);
    ASSERT_FALSE(none);
    // The text contains the minimum version, so raising the minimum means changing this line along
    // with the boundary rows of the version test.
    EXPECT_EQ(none.error(), "no web view runtime of version 86.0.616.0 or later is installed");
}

}  // namespace
