// The Windows backend's rules that need no Windows: command lines, the runtime's registration,
// window sizes under DPI. Run on every platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/windows_rules/command_line.hpp"
#include "platform/windows_rules/runtime_registration.hpp"
#include "platform/windows_rules/window_geometry.hpp"

using namespace kelvaro::platform::windows_rules;

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitByTheRulesOfWindowsPrograms) {
    const struct {
        std::u16string line;
        Args args;
    } cases[] = {
        {u"", {}},
        {u"kelvaro.exe", {"kelvaro.exe"}},
        {u"kelvaro.exe kelvaro://lesson/5", {"kelvaro.exe", "kelvaro://lesson/5"}},
        {uR"("C:\Program Files\Kelvaro\kelvaro.exe" "kelvaro://a b")",
         {R"(C:\Program Files\Kelvaro\kelvaro.exe)", "kelvaro://a b"}},
        // The program name: quotes only group, backslashes are plain, even before a quote.
        {uR"(C:\a\"b c"\k.exe x)", {R"(C:\a\b c\k.exe)", "x"}},
        {uR"("C:\dir\\" x)", {R"(C:\dir\\)", "x"}},
        // Blanks: spaces and tabs, any number, leading and trailing ones included.
        {u"k.exe \t a\t\tb  ", {"k.exe", "a", "b"}},
        {u"k.exe \"\"", {"k.exe", ""}},
        {u"k.exe a\"b c\"d", {"k.exe", "ab cd"}},
        // Backslashes: doubled before a quote, literal elsewhere.
        {uR"(k.exe a\\\"b)", {"k.exe", R"(a\"b)"}},
        {uR"(k.exe a\\"b c")", {"k.exe", R"(a\b c)"}},
        {uR"(k.exe a\"b)", {"k.exe", R"(a"b)"}},
        {uR"(k.exe C:\dir\ x)", {"k.exe", R"(C:\dir\)", "x"}},
        {uR"(k.exe "C:\dir\\")", {"k.exe", R"(C:\dir\)"}},
        // Two quotes inside a quoted part: one literal quote, still quoted.
        {uR"(k.exe "a""b c")", {"k.exe", R"(a"b c)"}},
        // An unclosed quote runs to the end.
        {uR"(k.exe "a b)", {"k.exe", "a b"}},
        // Text: UTF-16 in, UTF-8 out; a lone surrogate becomes U+FFFD.
        {u"k.exe Đức 😀", {"k.exe", "Đức", "😀"}},
        {std::u16string(u"k.exe a") + char16_t(0xD800) + u"b",
         {"k.exe",
          "a\xEF\xBF\xBD"
          "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_command_line(c.line), c.args) << std::string(c.line.begin(), c.line.end());
}

TEST(RuntimeRegistration, VersionValuesThatCount) {
    for (const auto& [pv, installed] :
         std::initializer_list<std::pair<const char*, bool>>{{"120.0.2210.91", true},
                                                             {"0.0.0.1", true},
                                                             {"0.0.0.0", false},
                                                             {"", false},
                                                             {"120.0.2210", false},
                                                             {"1.2.3.4.5", false},
                                                             {"120.0.2210.91 beta", false},
                                                             {"1..2.3", false},
                                                             {"a.b.c.d", false}}) {
        EXPECT_EQ(is_installed_version(pv), installed) << pv;
    }
}

TEST(RuntimeRegistration, FoundInTheLoadersOrder) {
    // Every key the loader reads, in order: the stable channel's machine key first.
    const auto all = runtime_registrations();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].channel, "stable");
    EXPECT_TRUE(all[0].per_machine);
    EXPECT_EQ(all[0].key, "Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
    EXPECT_FALSE(all[1].per_machine);
    EXPECT_EQ(all[1].key, all[0].key);
    EXPECT_EQ(all[7].channel, "canary");

    using Registry = std::map<std::pair<std::string, bool>, std::string>;  // (channel, machine) -> pv
    const std::string stable = "stable", beta = "beta";
    const struct {
        const char* name;
        Registry registry;
        std::optional<std::string> found;
    } cases[] = {
        {"nothing installed", {}, std::nullopt},
        {"per machine", {{{stable, true}, "120.0.1.2"}}, "120.0.1.2"},
        {"per user", {{{stable, false}, "121.0.1.2"}}, "121.0.1.2"},
        {"machine before user", {{{stable, true}, "120.0.1.2"}, {{stable, false}, "121.0.1.2"}}, "120.0.1.2"},
        {"a stale machine entry is passed over",
         {{{stable, true}, "0.0.0.0"}, {{stable, false}, "121.0.1.2"}},
         "121.0.1.2"},
        {"an empty one too", {{{stable, true}, ""}}, std::nullopt},
        {"stable before beta", {{{beta, true}, "122.0.1.2"}, {{stable, false}, "121.0.1.2"}}, "121.0.1.2"},
        {"beta alone", {{{beta, false}, "122.0.1.2"}}, "122.0.1.2"},
    };
    for (const auto& c : cases) {
        auto found = find_runtime_version([&](const RuntimeRegistration& r) -> std::optional<std::string> {
            auto it = c.registry.find({std::string(r.channel), r.per_machine});
            return it == c.registry.end() ? std::nullopt : std::optional(it->second);
        });
        EXPECT_EQ(found, c.found) << c.name;
    }
}

TEST(RuntimeRegistration, TheClientLibraryIsFoundWhereTheRegistrationPoints) {
    const RuntimeFolders folders{R"(C:\PF86)", R"(C:\Users\u\AppData\Local)"};
    const std::string suffix = R"(\EBWebView\x64\EmbeddedBrowserWebView.dll)";
    // (channel, machine, value name) -> value; the files that exist.
    using Values = std::map<std::tuple<std::string, bool, std::string>, std::string>;
    const struct {
        const char* name;
        Values values;
        std::vector<std::string> files;
        std::optional<RuntimeClient> found;
    } cases[] = {
        {"nothing registered", {}, {R"(C:\PF86\Microsoft\EdgeWebView\Application\1.2.3.4)" + suffix}, std::nullopt},
        {"the version folder the ClientState names",
         {{{"stable", false, "pv"}, "143.0.1.2"}, {{"stable", false, "EBWebView"}, R"(D:\rt\143.0.1.2\)"}},
         {R"(D:\rt\143.0.1.2)" + suffix},
         RuntimeClient{"143.0.1.2", R"(D:\rt\143.0.1.2)" + suffix}},
        {"else the per-user installation folder",
         {{{"stable", false, "pv"}, "143.0.1.2"}},
         {R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\143.0.1.2)" + suffix},
         RuntimeClient{"143.0.1.2",
                       R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\143.0.1.2)" + suffix}},
        {"the machine's before the user's",
         {{{"stable", true, "pv"}, "140.0.0.1"}, {{"stable", false, "pv"}, "143.0.1.2"}},
         {R"(C:\PF86\Microsoft\EdgeWebView\Application\140.0.0.1)" + suffix,
          R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\143.0.1.2)" + suffix},
         RuntimeClient{"140.0.0.1", R"(C:\PF86\Microsoft\EdgeWebView\Application\140.0.0.1)" + suffix}},
        {"a registration without its files is passed over",
         {{{"stable", true, "pv"}, "140.0.0.1"}, {{"beta", false, "pv"}, "144.0.0.1"}},
         {R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\144.0.0.1)" + suffix},
         RuntimeClient{"144.0.0.1",
                       R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\144.0.0.1)" + suffix}},
        {"a stale version counts for nothing",
         {{{"stable", true, "pv"}, "0.0.0.0"}},
         {R"(C:\PF86\Microsoft\EdgeWebView\Application\0.0.0.0)" + suffix},
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = find_runtime_client(
            [&](const RuntimeRegistration& r, std::string_view value) -> std::optional<std::string> {
                if (value == "EBWebView") {
                    EXPECT_EQ(client_state_key(r).find("\\ClientState\\{"), 29u);
                }
                auto it = c.values.find({std::string(r.channel), r.per_machine, std::string(value)});
                return it == c.values.end() ? std::nullopt : std::optional(it->second);
            },
            [&](const std::string& path) { return std::ranges::find(c.files, path) != c.files.end(); }, folders);
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(found->version, c.found->version) << c.name;
            EXPECT_EQ(found->library, c.found->library) << c.name;
        }
    }
}

TEST(WindowGeometry, LogicalSizesScaleWithTheMonitor) {
    for (const auto& [logical, dpi, physical] :
         std::initializer_list<std::tuple<double, unsigned, int>>{{1280, 96, 1280},
                                                                  {860, 96, 860},
                                                                  {1280, 144, 1920},
                                                                  {860, 120, 1075},
                                                                  {900, 168, 1575},
                                                                  {601, 120, 751}}) {
        EXPECT_EQ(to_physical(logical, dpi), physical) << logical << " at " << dpi;
    }
}

TEST(WindowGeometry, CentredInTheWorkArea) {
    // A work area that does not start at the origin (a taskbar on the left, a second monitor).
    EXPECT_EQ(centred({0, 0, 1920, 1040}, 1296, 899), (PixelRect{312, 70, 1608, 969}));
    EXPECT_EQ(centred({-1920, 40, 0, 1080}, 1000, 600), (PixelRect{-1460, 260, -460, 860}));
    // Larger than the work area: the top left corner stays on the screen.
    EXPECT_EQ(centred({0, 0, 1024, 728}, 1296, 899), (PixelRect{0, 0, 1296, 899}));
}

}  // namespace
