/*
 * Follows permissions from the manifest's vocabulary, through the table resolved from it, to the
 * checker's answer for one caller. The vocabulary tests pin the groups and their naming, the
 * resolution tests compare rows of grants as text, and the check tests ask a PermissionChecker
 * about commands, labels and origins. Some tests use the program's own data, where changing a
 * grant means changing the expected counts and the fixture as well. Others build small groups and
 * capabilities to reach rules that the program's data does not exercise. A table has to be
 * resolved before a checker can be made, since the checker takes it over.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/permission_check.hpp"
#include "bridge/permission_table.hpp"
#include "manifest/permissions.hpp"

namespace kelvaro::bridge {
namespace {

using manifest::PermissionData;
using manifest::PermissionGroup;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An empty list gives an empty string, so a grant without web view patterns renders as a bare []
// and stays visible in the comparison.
std::string join(const std::vector<support::Glob>& patterns) {
    std::string out;
    for (const auto& p : patterns) out += (out.empty() ? "" : ",") + p.pattern();
    return out;
}

// One row per line, in the notation of tests/data/permission_table.txt.
std::vector<std::string> render(const CommandGrants& rows) {
    // A row reads like "plugin:g|do_it = Local[w*][v]#0": the command, then for each grant its
    // origin, window patterns, web view patterns and scope number. Rows and grants keep the
    // table's order, so comparing the text also checks the order.
    std::vector<std::string> lines;
    for (const auto& [name, grants] : rows) {
        std::string line = name + " =";
        for (const auto& g : grants) {
            // The pointer is null for a local origin, and that alone decides between the two
            // notations.
            const auto* remote = std::get_if<RemoteUrlPattern>(&g.origin);
            line += remote ? " Remote(" + remote->url.pattern() + ")" : " Local";
            line += "[" + join(g.windows) + "][" + join(g.webviews) + "]";
            // Tests whether a number is present, not whether it is nonzero, so scope 0 is still
            // written as #0.
            if (g.scope_id) line += "#" + std::to_string(*g.scope_id);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// A file that cannot be opened gives an empty list and no error here, so callers have to check the
// number of lines before they compare. Blank lines and lines starting with # are dropped.
std::vector<std::string> read_fixture(const std::string& name) {
    std::ifstream in(std::string(KELVARO_TEST_DATA) + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && !line.starts_with('#')) lines.push_back(line);
    }
    return lines;
}

// A group whose commands each get an allow- and a deny- permission.
PermissionGroup make_group(const std::string& key, const std::vector<std::string>& commands,
                           std::vector<std::string> defaults) {
    PermissionGroup group{.key = key};
    for (const auto& c : commands) {
        // For the command do_it the two names are allow-do-it and deny-do-it. Each permission is
        // stored under its own identifier and lists the command on one side only, the shape the
        // program's groups are tested for below.
        auto allow = manifest::allow_permission_name(c), deny = manifest::deny_permission_name(c);
        group.permissions[allow] = {.identifier = allow, .commands_allowed = {c}};
        group.permissions[deny] = {.identifier = deny, .commands_denied = {c}};
    }
    // The default members are stored unchecked. They may name a set that the caller adds later, or
    // a member of another group such as core:g:default.
    group.default_set = manifest::PermissionSet{.identifier = "default", .members = std::move(defaults)};
    return group;
}

// Resolves the data the program is built with, afresh on each call, so a test may move the table
// away. The error is read only if the check fails, because the message after the macro is not
// evaluated on success.
PermissionTable program_table() {
    auto table = resolve_permission_table(manifest::build_permission_data());
    EXPECT_TRUE(table.has_value()) << table.error();
    return std::move(*table);
}

TEST(PermissionVocabulary, GroupsCarryAnAllowAndADenyPermissionPerCommand) {
    struct Expected {
        const char* key;
        std::size_t commands;
        std::size_t default_members;
    };
    // Each row holds the number of commands and then the size of the default set. core has no
    // commands and so no permissions of its own, which means that its nine default members must be
    // qualified names to pass the membership check below.
    const Expected expected[] = {
        {"core", 0, 9},          {"core:app", 14, 7},      {"core:event", 4, 4},     {"core:image", 5, 5},
        {"core:menu", 22, 22},   {"core:path", 8, 8},      {"core:resources", 1, 1}, {"core:tray", 11, 11},
        {"core:webview", 18, 4}, {"core:window", 76, 26},  {"deep-link", 4, 1},      {"global-shortcut", 5, 0},
        {"log", 1, 1},           {"notification", 17, 17}, {"updater", 4, 4},
    };
    const auto data = manifest::build_permission_data();
    // With equal sizes and the keys of the list all distinct, finding each key also proves that
    // there is no further group.
    ASSERT_EQ(data.groups.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        const auto& group = data.groups.at(e.key);
        EXPECT_EQ(group.key, e.key);
        ASSERT_TRUE(group.default_set.has_value());
        EXPECT_EQ(group.default_set->members.size(), e.default_members);
        // One allow and one deny per command: core:app has 14 commands and so 28 permissions.
        EXPECT_EQ(group.permissions.size(), 2 * e.commands);
        for (const auto& [id, permission] : group.permissions) {
            EXPECT_EQ(id, permission.identifier);
            // The prefix of the identifier decides which of the two lists must hold the command.
            // The other has to be empty, so a permission cannot allow and deny at once.
            const bool allow = id.starts_with("allow-");
            const auto& named = allow ? permission.commands_allowed : permission.commands_denied;
            const auto& other = allow ? permission.commands_denied : permission.commands_allowed;
            // Fatal, because named[0] is read below.
            ASSERT_EQ(named.size(), 1u) << id;
            EXPECT_THAT(other, IsEmpty()) << id;
            EXPECT_EQ(id, allow ? manifest::allow_permission_name(named[0]) : manifest::deny_permission_name(named[0]));
        }
        // Own-group members must name a permission of the group.
        for (const auto& member : group.default_set->members) {
            // A member with a colon is qualified by a group and is skipped here. Such references
            // are followed when the table is resolved, which fails on an unknown name.
            if (!member.contains(':')) {
                EXPECT_TRUE(group.permissions.contains(member)) << member;
            }
        }
    }
    // ElementsAre compares the order too. These seven make up the whole default, half of the
    // group's 14 commands.
    EXPECT_THAT(data.groups.at("core:app").default_set->members,
                ElementsAre("allow-version", "allow-name", "allow-sash-version", "allow-identifier",
                            "allow-bundle-type", "allow-register-listener", "allow-remove-listener"));
}

// The core: part of a group key is left out of the command prefix, while a key without it is kept
// whole. Underscores in a command become hyphens in its permission name.
TEST(PermissionVocabulary, NamesAndPrefixes) {
    EXPECT_EQ(manifest::command_prefix("core:window"), "plugin:window|");
    EXPECT_EQ(manifest::command_prefix("deep-link"), "plugin:deep-link|");
    EXPECT_EQ(manifest::allow_permission_name("set_as_help_menu_for_nsapp"), "allow-set-as-help-menu-for-nsapp");
    // The split is at the last colon, since a group key may contain one itself. An identifier
    // without a colon, or with nothing after it, gives no result.
    const auto ref = manifest::split_permission_identifier("core:path:default");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->group, "core:path");
    EXPECT_EQ(ref->name, "default");
    EXPECT_FALSE(manifest::split_permission_identifier("default"));
    EXPECT_FALSE(manifest::split_permission_identifier("core:"));
}

TEST(PermissionResolution, ProgramTableEqualsTheFixtureRowByRow) {
    const auto table = program_table();
    const auto rows = render(table.allowed);
    const auto fixture = read_fixture("permission_table.txt");
    // Checked first, so an unreadable fixture fails here with size 0. The next line makes the
    // sizes equal, which keeps the index in the loop within both lists.
    ASSERT_EQ(fixture.size(), 109u);
    ASSERT_EQ(rows.size(), fixture.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], fixture[i]) << "row " << i;

    EXPECT_THAT(table.denied, IsEmpty());
    EXPECT_THAT(table.command_scopes, IsEmpty());
    EXPECT_THAT(table.global_scopes, IsEmpty());
    EXPECT_EQ(table.groups.size(), 15u);

    std::map<std::string, int> per_group;
    // Cuts the group out of the command name: plugin: is seven characters long, and in
    // "plugin:app|version" the bar is at 10, so three characters from position 7 give "app". The
    // counts below add up to the 109 rows. global-shortcut has three although its default set is
    // empty, and log and updater have none although theirs are not.
    for (const auto& [name, grants] : table.allowed) ++per_group[name.substr(7, name.find('|') - 7)];
    EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 7},
                                                     {"deep-link", 1},
                                                     {"event", 4},
                                                     {"global-shortcut", 3},
                                                     {"image", 5},
                                                     {"menu", 22},
                                                     {"notification", 17},
                                                     {"path", 8},
                                                     {"resources", 1},
                                                     {"tray", 11},
                                                     {"webview", 4},
                                                     {"window", 26}}));
}

TEST(PermissionResolution, ExpandsNestedSetsInOrderAndMergesNothing) {
    PermissionData data;
    // The default set of this group names a permission and the set extra, which in turn holds a
    // deny and a scoped allow. Group h reaches all of it through core:g:default, so the expansion
    // crosses both set and group borders.
    auto g = make_group("core:g", {"do_it", "undo"}, {"allow-do-it", "extra"});
    g.sets["extra"] = {.identifier = "extra", .members = {"deny-undo", "allow-scoped"}};
    g.permissions["allow-scoped"] = {
        .identifier = "allow-scoped", .commands_allowed = {"do_it"}, .allowed_scope = nlohmann::json{{"path", "/a"}}};
    data.groups.emplace("core:g", std::move(g));
    data.groups.emplace("h", make_group("h", {"ping"}, {"core:g:default", "allow-ping"}));
    // The first capability is both local and remote, so each permission it reaches yields two
    // grants, local first. The second is neither, so it yields none and its window "two" appears
    // in no row.
    data.capabilities = {
        {.windows = {"w*"},
         .webviews = {"v"},
         .local = true,
         .remote_urls = {"https://x.test/*"},
         .permissions = {"h:default", "core:g:allow-do-it"}},
        {.windows = {"two"}, .local = false, .permissions = {"h:allow-ping"}},
    };
    auto table = resolve_permission_table(std::move(data));
    ASSERT_TRUE(table) << table.error();
    // do_it is reached three times (g's default, its scoped permission, then directly): nine grants.
    EXPECT_THAT(render(table->allowed), ElementsAre("plugin:g|do_it = Local[w*][v] Remote(https://x.test/*)[w*][v]"
                                                    " Local[w*][v]#0 Remote(https://x.test/*)[w*][v]#0"
                                                    " Local[w*][v] Remote(https://x.test/*)[w*][v]",
                                                    "plugin:h|ping = Local[w*][v] Remote(https://x.test/*)[w*][v]"));
    // A deny carries the same origins and patterns as an allow but goes into a table of its own,
    // so undo has no row among the allowed commands.
    EXPECT_THAT(render(table->denied), ElementsAre("plugin:g|undo = Local[w*][v] Remote(https://x.test/*)[w*][v]"));
    // Both grants of the scoped permission, local and remote, share the one stored scope and refer
    // to it by number 0.
    ASSERT_EQ(table->command_scopes.size(), 1u);
    EXPECT_EQ(table->command_scopes.at(0).allow, (std::vector<nlohmann::json>{{{"path", "/a"}}}));
}

TEST(PermissionResolution, RefusesBrokenGrants) {
    struct Case {
        const char* what;
        manifest::Capability capability;
        const char* error;
    };
    // The first four cases fail on a permission name, the last two on a pattern: there g:default
    // is valid, so only the glob can be refused. The URL literal ends in a single backslash, an
    // escape with nothing after it.
    const Case cases[] = {
        {"unknown group", {.local = true, .permissions = {"nope:default"}}, "unknown permission group `nope`"},
        {"unknown permission", {.local = true, .permissions = {"g:allow-x"}}, "unknown permission `g:allow-x`"},
        {"no group key", {.local = true, .permissions = {"default"}}, "malformed permission identifier `default`"},
        {"set contains itself", {.local = true, .permissions = {"g:loop"}}, "permission set `g:loop` contains itself"},
        {"window glob", {.windows = {"[main"}, .local = true, .permissions = {"g:default"}}, "unclosed `[`"},
        {"url glob", {.remote_urls = {"https://a\\"}, .permissions = {"g:default"}}, "ends with an escape"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PermissionData data;
        auto g = make_group("g", {"a"}, {"allow-a"});
        // The set lists a valid permission before itself, so the expansion has already begun when
        // it meets g:loop again. Without a check for this it would not end.
        g.sets["loop"] = {.identifier = "loop", .members = {"allow-a", "g:loop"}};
        data.groups.emplace("g", std::move(g));
        data.capabilities = {c.capability};
        const auto table = resolve_permission_table(std::move(data));
        ASSERT_FALSE(table);
        // A substring is enough, so a message may say more than the part given in the case.
        EXPECT_THAT(table.error(), ::testing::HasSubstr(c.error));
    }
}

TEST(PermissionCheck, ProgramTableAnswers) {
    const PermissionChecker checker(program_table());
    const OriginClass local = LocalOrigin{};
    const OriginClass remote = RemoteOrigin{"https://elsewhere.test/chat"};
    struct Case {
        const char* command;
        const char* window;
        const char* webview;
        OriginClass origin;
        std::size_t grants;  // 0: refused
    };
    // Command names and labels must match exactly: another case, a trailing space, an empty label
    // or a missing plugin: prefix is refused. A count of 2 means that the command is reached by
    // two permissions or sets, and the checker returns both grants although they are equal.
    const Case cases[] = {
        {"plugin:window|title", "main", "main", local, 1},
        {"plugin:window|internal_toggle_maximize", "main", "main", local, 1},
        {"plugin:notification|notify", "main", "main", local, 2},
        {"plugin:notification|request_permission", "main", "main", local, 2},
        {"plugin:notification|is_permission_granted", "main", "main", local, 2},
        {"plugin:notification|show", "main", "main", local, 1},
        {"plugin:app|sash_version", "main", "main", local, 1},
        {"plugin:window|set_title", "main", "main", local, 0},
        {"plugin:window|hide", "main", "main", local, 0},
        {"plugin:window|close", "main", "main", local, 0},
        {"plugin:window|start_dragging", "main", "main", local, 0},
        {"plugin:webview|create_webview_window", "main", "main", local, 0},
        {"plugin:webview|set_webview_size", "main", "main", local, 0},
        {"plugin:global-shortcut|register", "main", "main", local, 1},
        {"plugin:global-shortcut|register_all", "main", "main", local, 0},
        {"plugin:global-shortcut|unregister_all", "main", "main", local, 0},
        {"plugin:deep-link|get_current", "main", "main", local, 1},
        {"plugin:deep-link|register", "main", "main", local, 0},
        {"plugin:updater|check", "main", "main", local, 0},
        {"plugin:log|log", "main", "main", local, 0},
        {"plugin:window|title", "main", "main", remote, 0},
        {"plugin:notification|notify", "main", "main", remote, 0},
        {"plugin:window|title", "Main", "Main", local, 0},
        {"plugin:window|title", "main ", "main", local, 0},
        {"plugin:window|title", "", "", local, 0},
        {"plugin:window|title", "other", "main", local, 0},  // the grant has no web view patterns
        {"plugin:window|title", "main", "other", local, 1},  // the window pattern suffices
        {"plugin:notification|no_such_command", "main", "main", local, 0},
        {"plugin:notification|", "main", "main", local, 0},
        {"plugin:Window|title", "main", "main", local, 0},
        {"window|title", "main", "main", local, 0},
        {"", "main", "main", local, 0},
    };
    // What a matching grant of the program looks like: local, for the window main, with no web
    // view patterns and no scope. Comparing whole grants catches a change in any of these, not
    // just in their number.
    const CommandGrant main_grant{LocalOrigin{}, {*support::Glob::compile("main")}, {}, std::nullopt};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + c.window + "/" + c.webview);
        const auto grants = checker.check_command(c.command, c.window, c.webview, c.origin);
        // A refusal is an absent result and not an empty list, so a caller has to test for a value
        // before reading grants.
        if (c.grants == 0) {
            EXPECT_FALSE(grants.has_value());
        } else {
            ASSERT_TRUE(grants.has_value());
            EXPECT_EQ(*grants, std::vector<CommandGrant>(c.grants, main_grant));
        }
    }
}

// Rules the program's own table cannot show: web view patterns, remote grants, filtering within a
// row, and denied rows.
TEST(PermissionCheck, MatchesOriginsAndLabelsPerGrant) {
    PermissionData data;
    data.groups.emplace("g", make_group("g", {"run", "stop"}, {"allow-run"}));
    // Each capability has a different window pattern, so the pattern of a returned grant tells
    // which capability it came from. The last one both allows and denies stop, which sets up the
    // denied row for the final check.
    data.capabilities = {
        {.windows = {"a"}, .local = true, .permissions = {"g:allow-run"}},
        {.windows = {"b*"},
         .webviews = {"view-?"},
         .remote_urls = {"https://ok.test/*"},
         .permissions = {"g:allow-run"}},
        {.windows = {"*"}, .local = true, .permissions = {"g:allow-run", "g:allow-stop", "g:deny-stop"}},
    };
    auto table = resolve_permission_table(std::move(data));
    ASSERT_TRUE(table) << table.error();
    const PermissionChecker checker(std::move(*table));

    // Maps a refusal to an empty list, so the checks below can treat refused and admitted callers
    // alike.
    const auto windows_of = [&](std::string_view window, std::string_view webview, const OriginClass& origin) {
        std::vector<std::string> out;
        if (auto grants = checker.check_command("plugin:g|run", window, webview, origin)) {
            for (const auto& g : *grants) out.push_back(join(g.windows));
        }
        return out;
    };
    // Both local grants match the window a, and they come back in the order of the capabilities.
    EXPECT_THAT(windows_of("a", "x", LocalOrigin{}), ElementsAre("a", "*"));
    // The window matches b* as well, but that grant is for a remote origin and is filtered out,
    // which leaves one grant of the row.
    EXPECT_THAT(windows_of("bx", "x", LocalOrigin{}), ElementsAre("*"));
    EXPECT_THAT(windows_of("bx", "x", RemoteOrigin{"https://ok.test/page"}), ElementsAre("b*"));
    // The window zz does not match b*, but the web view label matches view-?, and one of the two
    // labels is enough.
    EXPECT_THAT(windows_of("zz", "view-1", RemoteOrigin{"https://ok.test/"}), ElementsAre("b*"));
    // A question mark stands for exactly one character, so view-12 does not match, and * is no
    // help because its grant is local.
    EXPECT_THAT(windows_of("zz", "view-12", RemoteOrigin{"https://ok.test/"}), IsEmpty());
    // The slash after the host in the pattern stops a longer host name from matching, and the next
    // check shows that the scheme has to match too.
    EXPECT_THAT(windows_of("bx", "x", RemoteOrigin{"https://ok.test.evil/"}), IsEmpty());
    EXPECT_THAT(windows_of("bx", "x", RemoteOrigin{"http://ok.test/"}), IsEmpty());

    // A denied row refuses although an allowed row would admit the caller.
    EXPECT_FALSE(checker.check_command("plugin:g|stop", "a", "a", LocalOrigin{}));
}

}  // namespace
}  // namespace kelvaro::bridge
