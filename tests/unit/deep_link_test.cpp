/*
 * Checks deep links at three levels: plain functions over settings, arguments and paths, the
 * registry functions against an in-memory registry, and the command group inside an application
 * built on the in-process platform. The configured schemes decide which program argument counts as
 * a link; that link is stored once, announced as an event and handed back by get_current.
 * Registering writes a command line made from the executable's path, and the registered check
 * compares the stored command with one for the current path. The fake registry logs its calls and
 * can be told to fail, so order and partial writes are tested too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"
#include "groups/deep_link/deep_link.hpp"
#include "groups/deep_link/registration.hpp"
#include "groups/groups.hpp"
#include "support/utf16.hpp"

using namespace kelvaro;
using namespace kelvaro::groups::deep_link;
using platform::RegistryValue;
using testing::ElementsAre;
using namespace std::literals;

namespace {

// Stores exactly the units given and adds no terminator, so a test can build unterminated or oddly
// ended values. A caller that wants a zero writes it in the text with an `sv` or `s` suffix,
// because a plain literal would be cut at its first zero.
RegistryValue sz(std::u16string_view text, std::uint32_t type = platform::reg_sz) {
    return {type, support::utf16le_bytes(text)};
}
// Appends the terminator before encoding, so the zero is part of the stored bytes, and takes UTF-8
// where sz takes UTF-16.
RegistryValue sz0(std::string_view utf8) {
    auto units = support::utf8_to_utf16(utf8);
    units.push_back(u'\0');
    return {platform::reg_sz, support::utf16le_bytes(units)};
}

TEST(DeepLinkSettings, OneEntryAListOrNothing) {
    struct Case {
        const char* json;
        std::vector<std::string> schemes;
        std::string error;
    };
    const std::string no_variant = "data did not match any variant of untagged enum DesktopProtocol";
    // An empty error text marks a row that must succeed. An object without "schemes" gives no
    // schemes rather than an error, and several entries are joined in their order. One bad element
    // spoils the whole list: in the row ending in 7, "a" is not kept.
    for (const auto& c : std::vector<Case>{
             {"null", {}, ""},
             {R"({"desktop": {"schemes": ["kelvaro"]}})", {"kelvaro"}, ""},
             {R"({"desktop": [{"schemes": ["a"]}, {"schemes": ["b", "c"], "domains": []}], "mobile": []})",
              {"a", "b", "c"},
              ""},
             {R"({"desktop": {"name": "x"}})", {}, ""},
             {R"({"desktop": 42})", {}, no_variant},
             {R"({"desktop": "kelvaro"})", {}, no_variant},
             {R"({"desktop": [{"schemes": ["a"]}, 7]})", {}, no_variant},
             {R"({"desktop": {"schemes": "kelvaro"}})", {}, no_variant},
         }) {
        auto read = read_settings(nlohmann::json::parse(c.json));
        if (c.error.empty()) {
            // ASSERT rather than EXPECT, because the next line dereferences the result, which is
            // allowed only when it holds a value.
            ASSERT_TRUE(read) << c.json << ": " << read.error();
            EXPECT_EQ(read->schemes, c.schemes) << c.json;
        } else {
            ASSERT_FALSE(read) << c.json;
            EXPECT_EQ(read.error(), c.error) << c.json;
        }
    }
}

// The first argument is the program, so a link counts only when exactly one more follows. What
// comes back is the normalised link: scheme in lower case, surrounding spaces gone, an inner space
// written as %20. A text that doesn't parse as a URL, such as one with an unclosed bracket, is no
// link and no error.
TEST(DeepLinkArguments, ExactlyOneLinkOfAConfiguredScheme) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> link;
    };
    const std::string program = "/opt/kelvaro/kelvaro";
    for (const auto& c : std::vector<Case>{
             {{program, "kelvaro://lesson/5"}, "kelvaro://lesson/5"},
             {{program, "KELVARO://lesson/5"}, "kelvaro://lesson/5"},
             {{program, "kelvaro://lesson/42?x=1&y=a b"}, "kelvaro://lesson/42?x=1&y=a%20b"},
             {{program, "kelvaro:lesson"}, "kelvaro:lesson"},
             {{program, "  kelvaro://lesson/5 "}, "kelvaro://lesson/5"},
             {{program, "kelvaro://lesson/5", "--second"}, std::nullopt},
             {{program}, std::nullopt},
             {{}, std::nullopt},
             {{program, "https://example.com/"}, std::nullopt},
             {{program, "kelvaro-x://lesson"}, std::nullopt},
             {{program, "lesson 5"}, std::nullopt},
             {{program, ""}, std::nullopt},
             {{program, "kelvaro://[::1"}, std::nullopt},
         }) {
        // Two rows have no second argument, so the label is picked only after a size check.
        const auto label = c.arguments.size() > 1 ? c.arguments[1] : "(none)";
        // The matching scheme stands second in the list, so the search has to go past the first
        // entry. Schemes are compared whole: "kelvaro-x" begins with "kelvaro" and is still
        // refused.
        EXPECT_EQ(link_from_arguments(c.arguments, {"other", "kelvaro"}), c.link) << label;
    }
    // With no configured schemes even a well-formed link is refused; an empty list doesn't mean
    // that any scheme will do.
    EXPECT_EQ(link_from_arguments(std::vector<std::string>{program, "kelvaro://x"}, {}), std::nullopt);
}

// Before the first set there is no value at all, which differs from an empty list. A later set
// answers false and leaves the first links in place.
TEST(DeepLinkCurrent, SetOnlyOnce) {
    CurrentLinks links;
    EXPECT_EQ(links.get(), std::nullopt);
    EXPECT_TRUE(links.set({"kelvaro://a"}));
    EXPECT_FALSE(links.set({"kelvaro://b"}));
    EXPECT_EQ(links.get(), std::vector<std::string>{"kelvaro://a"});
}

// After `\\?\` Windows takes a path literally, while an ordinary path is normalised: trailing dots
// and spaces go, `..` is resolved, `/` becomes a separator and device names are caught. Dropping
// the prefix from such a path could name another file, so it must come back unchanged.
TEST(DeepLinkRegistration, VerbatimPrefixDroppedOnlyWhenThePathMeansTheSameWithout) {
    // Sized for the length limit: `C:\` is 3 units, the directory 250 and `\k.exe` 6, together
    // 259. The row with `\kk.exe` makes it 260 and keeps its prefix.
    const std::string long_dir(250, 'd');
    struct Case {
        std::string path, expected;
    };
    // Device names are matched on the part before the dot, with trailing spaces ignored and a
    // superscript digit counted as a digit, so `LPT9 .x` and `COM¹` are kept verbatim. `console`
    // and `COM10` merely start like one and lose the prefix. The UNC row and `C:k.exe`, which has
    // no backslash after the drive, stay as they are.
    for (const auto& c : std::vector<Case>{
             {R"(\\?\C:\Program Files\Kelvaro\kelvaro.exe)", R"(C:\Program Files\Kelvaro\kelvaro.exe)"},
             {R"(\\?\c:\k.exe)", R"(c:\k.exe)"},
             {R"(\\?\C:\Học\kelvaro.exe)", R"(C:\Học\kelvaro.exe)"},
             {R"(C:\Program Files\Kelvaro\kelvaro.exe)", R"(C:\Program Files\Kelvaro\kelvaro.exe)"},
             // 259 UTF-16 units without the prefix: still an ordinary path; 260: not.
             {R"(\\?\C:\)" + long_dir + R"(\k.exe)", R"(C:\)" + long_dir + R"(\k.exe)"},
             {R"(\\?\C:\)" + long_dir + R"(\kk.exe)", R"(\\?\C:\)" + long_dir + R"(\kk.exe)"},
             {R"(\\?\C:\)" + std::string(300, 'x') + R"(\k.exe)", R"(\\?\C:\)" + std::string(300, 'x') + R"(\k.exe)"},
             {R"(\\?\C:\apps\CON\k.exe)", R"(\\?\C:\apps\CON\k.exe)"},
             {R"(\\?\C:\apps\nul.txt\k.exe)", R"(\\?\C:\apps\nul.txt\k.exe)"},
             {R"(\\?\C:\apps\com1\k.exe)", R"(\\?\C:\apps\com1\k.exe)"},
             {R"(\\?\C:\apps\LPT9 .x\k.exe)", R"(\\?\C:\apps\LPT9 .x\k.exe)"},
             {R"(\\?\C:\apps\COM¹\k.exe)", R"(\\?\C:\apps\COM¹\k.exe)"},
             {R"(\\?\C:\apps\console\k.exe)", R"(C:\apps\console\k.exe)"},
             {R"(\\?\C:\apps\COM10\k.exe)", R"(C:\apps\COM10\k.exe)"},
             {R"(\\?\C:\apps.\k.exe)", R"(\\?\C:\apps.\k.exe)"},
             {R"(\\?\C:\apps \k.exe)", R"(\\?\C:\apps \k.exe)"},
             {R"(\\?\C:\apps\k.exe.)", R"(\\?\C:\apps\k.exe.)"},
             {R"(\\?\C:\apps\..\k.exe)", R"(\\?\C:\apps\..\k.exe)"},
             {R"(\\?\C:\apps\\k.exe)", R"(\\?\C:\apps\\k.exe)"},
             {R"(\\?\C:\a?b\k.exe)", R"(\\?\C:\a?b\k.exe)"},
             {R"(\\?\C:\a/b\k.exe)", R"(\\?\C:\a/b\k.exe)"},
             {R"(\\?\C:\a:b\k.exe)", R"(\\?\C:\a:b\k.exe)"},
             {"\\\\?\\C:\\a\tb\\k.exe", "\\\\?\\C:\\a\tb\\k.exe"},
             {R"(\\?\UNC\server\share\k.exe)", R"(\\?\UNC\server\share\k.exe)"},
             {R"(\\?\C:k.exe)", R"(\\?\C:k.exe)"},
         }) {
        EXPECT_EQ(without_verbatim_prefix(c.path), c.expected) << c.path;
    }
}

// GoogleTest builds a new fixture object for each test, so no test sees the keys, call log or
// injected failures of another.
class Registration : public testing::Test {
protected:
    platform::testing::FakeRegistry registry;
    const std::string key = R"(HKCU\Software\Classes\kelvaro)";
    const std::string exe = R"(C:\Program Files\Kelvaro\kelvaro.exe)";
    // The quotes keep a path with spaces in one piece, and the shell puts the link in place of
    // `%1`. Several tests expect this command to match without setting an executable path, so it
    // has to agree with the path the fake starts with.
    const std::string command = R"("C:\Program Files\Kelvaro\kelvaro.exe" "%1")";
};

TEST_F(Registration, WritesTheFourValuesAndIsRegisteredUntilTheExecutableMoves) {
    // The path is given with the verbatim prefix, and the values expected below lack it, so
    // registering must strip it before it builds the icon and the command.
    registry.set_executable_path("\\\\?\\" + exe);
    ASSERT_TRUE(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"));
    // Each map key is the subkey in lower case, a bar and the value's name; nothing after the bar
    // means the default value. The `sv` suffix keeps the final `\0`, so the terminator is compared
    // as well.
    EXPECT_EQ(registry.values_below(key),
              (std::map<std::string, RegistryValue>{
                  {"|", sz(u"URL:app.kelvaro.desktop protocol\0"sv)},
                  {"|url protocol", sz(u"\0"sv)},
                  {"defaulticon|", sz(u"C:\\Program Files\\Kelvaro\\kelvaro.exe,0\0"sv)},
                  {"shell\\open\\command|", sz(u"\"C:\\Program Files\\Kelvaro\\kelvaro.exe\" \"%1\"\0"sv)},
              }));
    // The answer is an expected holding a bool, so it is compared with true. EXPECT_TRUE on it
    // alone would test only that no error came back and would pass for a stored false.
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), true);
    // The user's classes show through the merged view whatever the case of the scheme's name.
    EXPECT_EQ(is_scheme_registered(registry, "KELVARO"), true);
    EXPECT_EQ(is_scheme_registered(registry, "other"), false);

    // The registry isn't touched here: only the program's own path changes, and that is enough for
    // the old command to stop matching.
    registry.set_executable_path(R"(D:\moved\kelvaro.exe)");
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), false);
    // Registering again from the new place rewrites the same four values with the new path.
    ASSERT_TRUE(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"));
    EXPECT_EQ(registry.values_below(key).size(), 4u);
    // The new path has no spaces and is quoted all the same.
    EXPECT_EQ(registry.value(key + R"(\shell\open\command)", ""), sz0(R"("D:\moved\kelvaro.exe" "%1")"));
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), true);
}

// HKCR shows the machine's and the user's classes as one tree, with the user's on top. The
// machine's command matches alone, but once the user's key names another program the answer turns
// false, though the machine's value is still right.
TEST_F(Registration, TheMergedViewPrefersTheUsersClasses) {
    const std::string machine = R"(HKLM\Software\Classes\kelvaro\shell\open\command)";
    registry.put(machine, "", sz0(command));
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), true);
    registry.put(key + R"(\shell\open\command)", "", sz0(R"("C:\elsewhere.exe" "%1")"));
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), false);
}

TEST_F(Registration, ReadingTheStoredCommand) {
    const std::string at = R"(HKLM\Software\Classes\kelvaro\shell\open\command)";
    // Converted without a terminator, so each row can add its own ending.
    const std::u16string cmd = support::utf8_to_utf16(command);
    struct Case {
        const char* what;
        RegistryValue value;
        std::expected<bool, std::string> answer;
    };
    // Zeros at the end and a lone last byte are ignored, but a zero inside the text stays and
    // makes the comparison fail. A readable string that differs answers false; a value that isn't
    // a string, or can't be converted, is an error. The binary row holds the right text and still
    // fails, because the type decides.
    for (const auto& c : std::vector<Case>{
             {"terminated", sz(cmd + u'\0'), true},
             {"unterminated", sz(cmd), true},
             {"several zeros", sz(cmd + u"\0\0\0"s), true},
             {"odd last byte", {platform::reg_sz, support::utf16le_bytes(cmd + u'\0') + "x"}, true},
             {"expandable string", sz(cmd + u'\0', platform::reg_expand_sz), true},
             {"a zero inside", sz(cmd + u"\0x"s), false},
             {"empty", sz(u""), false},
             {"number",
              {platform::reg_dword, std::string("\x01\0\0\0", 4)},
              std::unexpected("The data is invalid. (0x0000000D)")},
             {"binary",
              {platform::reg_binary, support::utf16le_bytes(cmd)},
              std::unexpected("The data is invalid. (0x0000000D)")},
             {"unpaired surrogate", sz(u"\"C:\\k\xD800.exe\" \"%1\""),
              std::unexpected(
                  "No mapping for the Unicode character exists in the target multi-byte code page. (0x00000459)")},
         }) {
        // Each row overwrites the same value, so the rows don't depend on one another.
        registry.put(at, "", c.value);
        EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), c.answer) << c.what;
    }
}

TEST_F(Registration, UnregisterRemovesTheMachinesKeyThenTheUsers) {
    // Nothing is registered yet: both keys are looked for, neither is deleted, and the absence
    // counts as success.
    EXPECT_TRUE(unregister_scheme(registry, "kelvaro"));
    EXPECT_THAT(registry.calls(),
                ElementsAre(R"(open HKLM\Software\Classes\kelvaro)", R"(open HKCU\Software\Classes\kelvaro)"));

    ASSERT_TRUE(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"));
    registry.put(R"(HKLM\Software\Classes\kelvaro\shell\open\command)", "", sz0(command));
    // A neighbour whose name starts with the same text, to show that whole keys are removed and
    // not everything with that prefix.
    registry.put(R"(HKCU\Software\Classes\kelvaro-other)", "", sz0("kept"));
    // Without this the two opens from the first call would still lead the log and the exact list
    // below would not match.
    registry.clear_calls();
    EXPECT_TRUE(unregister_scheme(registry, "kelvaro"));
    EXPECT_THAT(registry.calls(),
                ElementsAre(R"(open HKLM\Software\Classes\kelvaro)", R"(delete HKLM\Software\Classes\kelvaro)",
                            R"(open HKCU\Software\Classes\kelvaro)", R"(delete HKCU\Software\Classes\kelvaro)"));
    EXPECT_FALSE(registry.has_key(R"(HKCR\kelvaro)"));
    EXPECT_TRUE(registry.has_key(R"(HKCU\Software\Classes\kelvaro-other)"));
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), false);
}

TEST_F(Registration, SystemErrorsEndTheCommandAndKeepWhatWasWritten) {
    // Failures are addressed by operation and key, with a bar and the value's name where a value
    // is meant.
    registry.fail(R"(create HKCU\Software\Classes\kelvaro\DefaultIcon)", platform::error_access_denied);
    EXPECT_EQ(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"),
              std::unexpected("Access is denied. (0x00000005)"));
    // The default value and `URL Protocol` were written before the icon's key failed. They are not
    // rolled back, and the command's key is never reached.
    EXPECT_EQ(registry.values_below(key).size(), 2u);
    EXPECT_FALSE(registry.has_key(key + R"(\shell)"));

    // A code the system has no text for is answered alone; a text's line break is not kept.
    registry.fail(R"(set HKCU\Software\Classes\kelvaro|URL Protocol)", 0xC0DE);
    EXPECT_EQ(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"), std::unexpected("0x0000C0DE"));
    // The failure stays in force after it has fired, so the next call meets the same code, now
    // with a text. The line break is trimmed and the code follows in brackets as eight hex digits.
    registry.set_message(0xC0DE, "Something broke.\r\n");
    EXPECT_EQ(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"),
              std::unexpected("Something broke. (0x0000C0DE)"));

    registry.put(R"(HKLM\Software\Classes\kelvaro)", "", sz0("x"));
    // The machine's key goes first, so a refusal here ends the command before the user's key is
    // tried.
    registry.fail(R"(delete HKLM\Software\Classes\kelvaro)", platform::error_access_denied);
    EXPECT_EQ(unregister_scheme(registry, "kelvaro"), std::unexpected("Access is denied. (0x00000005)"));
    EXPECT_TRUE(registry.has_key(key)) << "the user's key is left when the machine's cannot go";

    registry.fail(R"(query HKCR\kelvaro\shell\open\command|)", 0xC0DE);
    // The stored command would match, so the error below can come only from the failed query and
    // not from a difference.
    registry.put(key + R"(\shell\open\command)", "", sz0(command));
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"), std::unexpected("Something broke. (0x0000C0DE)"));
}

TEST_F(Registration, AnExecutablePathThatCannotBeFoundIsAnsweredAndNothingIsWritten) {
    // The path is looked up before the first write, which is why no half-made key is left. The
    // registered check needs the path as well and passes on the same error, even with a matching
    // command stored.
    registry.set_executable_path(std::unexpected(platform::error_file_not_found));
    EXPECT_EQ(register_scheme(registry, "app.kelvaro.desktop", "kelvaro"),
              std::unexpected("The system cannot find the file specified. (0x00000002)"));
    EXPECT_FALSE(registry.has_key(key));
    registry.put(key + R"(\shell\open\command)", "", sz0(command));
    EXPECT_EQ(is_scheme_registered(registry, "kelvaro"),
              std::unexpected("The system cannot find the file specified. (0x00000002)"));
}

// The group in a built application on the in-process platform.
class DeepLinkApp : public Routing {
protected:
    // Replaces the inherited set-up with nothing, so each test calls start() with the arguments
    // and settings it needs.
    void SetUp() override {}

    // Builds the application, opens its first window and fills `app`, `view` and `group`, so it
    // must run before run() or any request. It returns void because the ASSERT macros require
    // that.
    void start(std::vector<std::string> arguments,
               nlohmann::json settings = {{"desktop", {{"schemes", {"kelvaro"}}}}}) {
        auto m = *manifest::build_manifest();
        m.plugins["deep-link"] = std::move(settings);
        auto builder = kelvaro::groups::builder(platform);
        // The listener is added first because the link is announced while the application is being
        // built; subscribing afterwards would miss it.
        builder->group(std::make_unique<Listener>(heard))
            .group(std::make_unique<DeepLink>())
            .arguments(std::move(arguments));
        auto built = std::move(*builder).build(std::move(m));
        ASSERT_TRUE(built) << built.error();
        app = std::move(*built);
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        view = platform.webviews.at(0);
        // The cast is unchecked and relies on the group found under this name being the DeepLink
        // added above.
        group = static_cast<DeepLink*>(app->group("deep-link"))->commands();
    }

    // Runs a command of the group as the bridge does after its checks.
    bridge::Answer run(const std::string& command, nlohmann::json payload) {
        bridge::Invocation call{app->bridge(), "main", "main", command, bridge::LocalOrigin{}, {}};
        // The request carries the full command name, while the group's table is searched by the
        // bare one. The search result is used unchecked, so the command must exist.
        call.request.cmd = "plugin:deep-link|" + command;
        call.request.body = std::move(payload);
        return group->find(command)->run(call);
    }

    // Hears "deep-link://new-url" from before the deep-link group starts.
    struct Listener final : shell::Group {
        // Holds a reference to the fixture's vector, so the test can read the payloads without
        // going through the application.
        explicit Listener(std::vector<std::string>& heard) : heard(heard) {}
        std::string_view name() const override { return "listener"; }
        std::expected<void, std::string> initialize(shell::GroupContext& context) override {
            context.events().listen_host(
                std::string(new_url_event), {},
                [this](const std::string&, const std::string& payload) { heard.push_back(payload); });
            return {};
        }
        std::vector<std::string>& heard;
    };

    std::vector<std::string> heard;
    const bridge::Commands* group = nullptr;
};

TEST_F(DeepLinkApp, ALinkInTheArgumentsIsCurrentAndAnnouncedOnce) {
    start({"/opt/kelvaro/kelvaro", "KELVARO://lesson/5"});
    EXPECT_THAT(heard, ElementsAre(R"(["kelvaro://lesson/5"])"));
    EXPECT_EQ(run("get_current", nlohmann::json::object()).data, R"(["kelvaro://lesson/5"])");
    // Asked twice on purpose: reading the link doesn't use it up.
    EXPECT_EQ(run("get_current", nlohmann::json::object()).data, R"(["kelvaro://lesson/5"])");

    // From the page: the permission table lets it read the link, not register a scheme.
    std::optional<HttpResponse> got;
    // `%3A` and `%7C` are the encoded colon and bar of the command's name.
    app->bridge().handle_scheme_request("main", post("plugin%3Adeep-link%7Cget_current"),
                                        [&](HttpResponse r) { got = std::move(r); });
    // The answer arrives through the callback, so events are run until it has come.
    ASSERT_TRUE(drain_until([&] { return got.has_value(); }));
    EXPECT_EQ(got->body, R"(["kelvaro://lesson/5"])");
    auto refused = call(post("plugin%3Adeep-link%7Cregister", R"({"protocol":"kelvaro"})"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, R"("Command plugin:deep-link|register not allowed by ACL")");
    // The refused command never reached the registry, and starting with a configured scheme
    // doesn't register it either.
    EXPECT_TRUE(platform.registry.calls().empty());
}

// Three ways to have no link: no argument, one argument too many, and no configured schemes. In
// each case get_current answers JSON null, not an empty list.
TEST_F(DeepLinkApp, NoLinkNoEvent) {
    for (auto [arguments, settings] : std::vector<std::pair<std::vector<std::string>, nlohmann::json>>{
             {{"/opt/kelvaro/kelvaro"}, {{"desktop", {{"schemes", {"kelvaro"}}}}}},
             {{"/opt/kelvaro/kelvaro", "kelvaro://lesson/5", "x"}, {{"desktop", {{"schemes", {"kelvaro"}}}}}},
             {{"/opt/kelvaro/kelvaro", "kelvaro://lesson/5"}, nullptr},
         }) {
        heard.clear();
        start(arguments, settings);
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(run("get_current", nlohmann::json::object()).data, "null");
        // Ends this application before the next round builds another on the same platform object.
        app.reset();
    }
}

TEST_F(DeepLinkApp, ProtocolIsCheckedBeforeAnythingIsTouched) {
    start({"/opt/kelvaro/kelvaro"});
    const std::string rule = "expected a URL scheme name: a letter followed by letters, digits, `+`, `-` or `.`";
    for (const std::string command : {"register", "unregister", "is_registered"}) {
        const std::string invalid = "invalid args `protocol` for command `" + command + "`: ";
        struct Case {
            nlohmann::json payload;
            std::string error;
        };
        // A backslash matters most here, since the name becomes part of a key path:
        // `kelvaro\shell` would reach a key below the scheme's own. A value of the wrong type
        // keeps the same opening with another reason, and a missing one has its own wording.
        for (const auto& c : std::vector<Case>{
                 {{{"protocol", ""}}, invalid + rule},
                 {{{"protocol", "a\\b"}}, invalid + rule},
                 {{{"protocol", "kelvaro\\shell"}}, invalid + rule},
                 {{{"protocol", "1kelvaro"}}, invalid + rule},
                 {{{"protocol", "kel varo"}}, invalid + rule},
                 {{{"protocol", "kelvaro:"}}, invalid + rule},
                 {{{"protocol", "học"}}, invalid + rule},
                 {{{"protocol", 5}}, invalid + "invalid type: integer `5`, expected a string"},
                 {nlohmann::json::object(), "command " + command + " missing required key protocol"},
             }) {
            auto answer = run(command, c.payload);
            EXPECT_TRUE(answer.is_error()) << command << " " << c.payload;
            // Error data is JSON text, so the expected message is dumped to get the same quotes
            // and escapes.
            EXPECT_EQ(answer.data, nlohmann::json(c.error).dump()) << command << " " << c.payload;
        }
    }
    // Nine payloads for each of three commands have been refused by now, with no call to the
    // registry.
    EXPECT_TRUE(platform.registry.calls().empty());

    // A scheme name with every allowed kind of character goes through to the registry.
    EXPECT_EQ(run("register", {{"protocol", "k1+v-a.ro"}}).data, "null");
    EXPECT_EQ(run("is_registered", {{"protocol", "k1+v-a.ro"}}).data, "true");
    EXPECT_EQ(run("unregister", {{"protocol", "k1+v-a.ro"}}).data, "null");
    EXPECT_EQ(run("is_registered", {{"protocol", "k1+v-a.ro"}}).data, "false");
    EXPECT_EQ(run("unregister", {{"protocol", "absent"}}).data, "null");
    // Unregistering an unknown scheme succeeds and leaves no default value behind.
    EXPECT_EQ(platform.registry.value(R"(HKCU\Software\Classes\absent)", ""), std::nullopt);
}

}  // namespace
