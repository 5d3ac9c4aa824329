// The core command groups (app, window, webview, image, path, resources) through the bridge, on the
// in-process platform, and the pure rules beneath them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "bridge_fixture.hpp"
#include "groups/path/base_directory.hpp"
#include "groups/path/path_rules.hpp"
#include "groups/window/monitors.hpp"
#include "shell/image.hpp"

using namespace kelvaro;
using nlohmann::json;
using platform::Bounds;
using platform::KnownFolder;
using platform::Monitor;

namespace {

// A call from the service page of the main web view: {true, result} or {false, error text}.
struct Result {
    // Set from the `Sash-Response` header rather than from the HTTP status, so a command that
    // refuses its arguments is still a completed call.
    bool ok;
    // The parsed body: the command's answer, or on failure normally a JSON string holding the
    // error text.
    json value;
};

// Fixture for the tests that go through the bridge. They call `ok` or `error`, which both go
// through `invoke`, so each call also states which outcome it expects. The window, web view and
// platform behind the bridge are fakes that a test can set up beforehand.
class CoreGroups : public Routing {
protected:
    // Posts the arguments as the JSON body to `plugin:<group>|<command>`; `%3A` and `%7C` are the
    // escaped colon and bar. With no arguments given, the body is an empty object, not an empty
    // string.
    Result invoke(const std::string& group, const std::string& command, const json& args = json::object()) {
        auto r = call(post("plugin%3A" + group + "%7C" + command, args.dump()));
        // An ASSERT macro cannot be used in a function that returns a value, so a call without a
        // response is recorded here and the next line leaves before `r` is dereferenced.
        EXPECT_TRUE(r) << group << "|" << command;
        if (!r) return {false, nullptr};
        return {header(*r, "Sash-Response") == "ok", json::parse(r->body)};
    }
    // Returns the value even after a failed expectation. The caller then compares its expected
    // answer with the error text, so a single broken command can report two failures.
    json ok(const std::string& group, const std::string& command, const json& args = json::object()) {
        auto r = invoke(group, command, args);
        EXPECT_TRUE(r.ok) << group << "|" << command << " " << args << ": " << r.value;
        return r.value;
    }
    // The mirror of `ok`. A value that is not a string is dumped as JSON, so an unexpected success
    // shows up as a readable mismatch instead of throwing on the conversion.
    std::string error(const std::string& group, const std::string& command, const json& args = json::object()) {
        auto r = invoke(group, command, args);
        EXPECT_FALSE(r.ok) << group << "|" << command << " " << args << ": " << r.value;
        return r.value.is_string() ? r.value.get<std::string>() : r.value.dump();
    }
    // The first window the fake platform opened. `at` throws when there is none, which fails the
    // test instead of reading past the end.
    platform::testing::FakeWindow& window() { return *platform.open_windows.at(0); }
};

// The rules work on text alone, so the paths need not exist. `normalize` rewrites a path, while
// `dirname` and `basename` keep the spelling they were given: "//a//b/" normalizes to "/a/b/" but
// its parent is "//a".
TEST(PathRules, PosixRules) {
    namespace rules = groups::path::rules;  // ::basename is the C library's
    const auto posix = rules::Flavour::Posix;
    const auto normalize = [&](std::string_view p) { return rules::normalize(posix, p); };
    const auto dirname = [&](std::string_view p) { return rules::dirname(posix, p); };
    const auto extname = [&](std::string_view p) { return rules::extname(posix, p); };
    const auto is_absolute = [&](std::string_view p) { return rules::is_absolute(posix, p); };
    const auto join = [&](const std::vector<std::string>& parts) { return rules::join(posix, parts); };
    const auto resolve = [&](const std::vector<std::string>& parts, std::string_view base) {
        return rules::resolve(posix, parts, base);
    };
    // One row gives a path and the four results expected for it, in the order in which the loop
    // checks them.
    struct Case {
        std::string path, normalized, dir, ext, base;
    };
    // "!" marks an error.
    for (const auto& c : std::vector<Case>{
             {"", ".", "!", "!", "!"},
             {"/", "/", "!", "!", "!"},
             {"//a//b/", "/a/b/", "//a", "!", "b"},
             {"a", "a", ".", "!", "a"},
             {"a/b/../../..", "..", "a/b/../..", "!", "!"},
             {"/../x/./y.txt", "/x/y.txt", "/../x/.", "txt", "y.txt"},
             {"./", "./", ".", "!", "!"},
             {"dir/.profile", "dir/.profile", "dir", "!", ".profile"},
             {"archive.tar.gz", "archive.tar.gz", ".", "gz", "archive.tar.gz"},
             {"trailing.", "trailing.", ".", "!", "trailing."},
             {"bài học/tệp.mp3", "bài học/tệp.mp3", "bài học", "mp3", "tệp.mp3"},
         }) {
        // `normalize` has an answer for each input here, even "" which becomes ".". For
        // "a/b/../../.." the first two ".." cancel b and a, and the third stays because a relative
        // path has no root to stop at; in "/../x/./y.txt" the ".." at the root is dropped.
        EXPECT_EQ(normalize(c.path), c.normalized) << c.path;
        // The parent is found by cutting off the last component without resolving dots, so
        // "a/b/../../.." gives "a/b/../.." and not a real ancestor.
        EXPECT_EQ(dirname(c.path).value_or("!"), c.dir) << c.path;
        // Only the text after the last dot counts ("archive.tar.gz" gives "gz"). A leading dot as
        // in ".profile" starts a name, and a final dot as in "trailing." leaves an empty
        // extension, so both are errors.
        EXPECT_EQ(extname(c.path).value_or("!"), c.ext) << c.path;
        // A last component of "." or ".." is no name, so "./" and "a/b/../../.." give errors here
        // although they normalize well.
        EXPECT_EQ(rules::basename(posix, c.path).value_or("!"), c.base) << c.path;
    }
    // The messages quote the path as it was passed in, and each function words its own failure.
    EXPECT_EQ(dirname("/").error(), R"(the path "/" has no parent folder)");
    EXPECT_EQ(extname("a").error(), R"(the path "a" has no extension)");
    EXPECT_EQ(rules::basename(posix, "..").error(), R"(the path ".." has no base name)");
    // The extension may be given with or without its dot, and the dot goes with it either way:
    // "b.txt" becomes "b", not "b.".
    EXPECT_EQ(*rules::basename(posix, "/a/b.txt", "txt"), "b");
    EXPECT_EQ(*rules::basename(posix, "/a/b.txt", ".txt"), "b");
    EXPECT_EQ(*rules::basename(posix, "/a/.txt", ".txt"), ".txt");  // nothing would be left
    EXPECT_TRUE(is_absolute("/x"));
    EXPECT_FALSE(is_absolute("x/"));

    // Joining glues the parts together and normalizes once. An empty part adds nothing and a
    // leading slash in a later part does not restart the path: "a", "/b/" and "../c" make
    // a/b/../c, hence "a/c".
    EXPECT_EQ(join({}), ".");
    EXPECT_EQ(join({"a", "", "/b/", "../c"}), "a/c");
    EXPECT_EQ(join({"/", "..", "etc"}), "/etc");
    // Resolving starts from the base and lets an absolute part replace what came before. With
    // "/x", "/y", "z" the "/y" discards "/x", giving "/y/z". The result also loses a trailing
    // slash, which `normalize` would keep.
    EXPECT_EQ(resolve({}, "/home/u"), "/home/u");
    EXPECT_EQ(resolve({"a", "b/"}, "/home/u"), "/home/u/a/b");
    EXPECT_EQ(resolve({"/x", "/y", "z", ""}, "/home/u"), "/y/z");
    // Four steps up from a folder two levels deep stop at the root instead of leaving ".." in the
    // result.
    EXPECT_EQ(resolve({"../../../.."}, "/home/u"), "/");
}

// Windows paths add drives, shares and verbatim prefixes, so what counts as the root differs from
// row to row, and with it where ".." stops and whether a parent exists.
TEST(PathRules, WindowsRules) {
    namespace rules = groups::path::rules;
    // The flavour is chosen from the platform's name for its OS, not from the machine the tests
    // run on, so these rules are checked on each host.
    const auto windows = rules::flavour_for("windows");
    ASSERT_EQ(windows, rules::Flavour::Windows);
    EXPECT_EQ(rules::flavour_for("linux"), rules::Flavour::Posix);
    // The columns match the Posix table, with one more because absoluteness is less obvious here:
    // "C:" and "C:x" depend on a drive's current folder and are relative, while a lone backslash
    // counts as absolute.
    struct Case {
        std::string path, normalized, dir, ext, base;
        bool absolute;
    };
    // "!" marks an error.
    for (const auto& c : std::vector<Case>{
             {"", ".", "!", "!", "!", false},
             {R"(C:\)", R"(C:\)", "!", "!", "!", true},
             {"c:/", R"(c:\)", "!", "!", "!", true},
             {"C:", "C:", "!", "!", "!", false},
             {R"(C:a\..\..\b)", R"(C:..\b)", R"(C:a\..\..)", "!", "b", false},
             {R"(C:\a\..\..\b.txt)", R"(C:\b.txt)", R"(C:\a\..\..)", "txt", "b.txt", true},
             {R"(C:\Users/u\\Tài liệu\bài.MP3)", R"(C:\Users\u\Tài liệu\bài.MP3)", R"(C:\Users/u\\Tài liệu)", "MP3",
              "bài.MP3", true},
             {R"(C:\a)", R"(C:\a)", R"(C:\)", "!", "a", true},
             {"C:x", "C:x", "C:", "!", "x", false},
             {R"(\)", R"(\)", "!", "!", "!", true},
             {R"(\a\b\)", R"(\a\b\)", R"(\a)", "!", "b", true},
             {"/a/./b/../c", R"(\a\c)", "/a/./b/..", "!", "c", true},
             {R"(a\b\..\..\..)", "..", R"(a\b\..\..)", "!", "!", false},
             {R"(.\)", R"(.\)", ".", "!", "!", false},
             {R"(\\server\share)", R"(\\server\share\)", "!", "!", "!", true},
             {R"(\\server\share\..\x)", R"(\\server\share\x)", R"(\\server\share\..)", "!", "x", true},
             {"//server/share/d/f.tar.gz", R"(\\server\share\d\f.tar.gz)", "//server/share/d", "gz", "f.tar.gz", true},
             {R"(\\server)", R"(\\server\)", "!", "!", "!", true},
             {R"(\\.\COM1)", R"(\\.\COM1\)", "!", "!", "!", true},
             {R"(\\?\C:\a\..\b/c)", R"(\\?\C:\a\..\b/c)", R"(\\?\C:\a\..)", "!", "b/c", true},
             {R"(\\?\C:\)", R"(\\?\C:\)", "!", "!", "!", true},
             {R"(\\?\UNC\server\share\d\.x)", R"(\\?\UNC\server\share\d\.x)", R"(\\?\UNC\server\share\d)", "!", ".x",
              true},
             {R"(\\?\UNC\server\share\)", R"(\\?\UNC\server\share\)", "!", "!", "!", true},
             {R"(dir\.profile)", R"(dir\.profile)", "dir", "!", ".profile", false},
         }) {
        // Both slashes separate and come out as backslashes. A drive without a root keeps its
        // "..", so `C:a\..\..\b` becomes `C:..\b`, but `C:\a\..\..\b.txt` stops at the root. After
        // `\\?\` the text is left untouched.
        EXPECT_EQ(rules::normalize(windows, c.path), c.normalized) << c.path;
        // A drive root and a share have no parent. The parent of `C:\a` keeps its backslash, since
        // `C:` alone would mean the drive's current folder.
        EXPECT_EQ(rules::dirname(windows, c.path).value_or("!"), c.dir) << c.path;
        EXPECT_EQ(rules::extname(windows, c.path).value_or("!"), c.ext) << c.path;
        // In a `\\?\` path the forward slash is an ordinary character, so the last component of
        // `\\?\C:\a\..\b/c` is "b/c".
        EXPECT_EQ(rules::basename(windows, c.path).value_or("!"), c.base) << c.path;
        EXPECT_EQ(rules::is_absolute(windows, c.path), c.absolute) << c.path;
    }
    // The message shows the path raw, with single backslashes and not escaped ones.
    EXPECT_EQ(rules::dirname(windows, R"(C:\)").error(), R"(the path "C:\" has no parent folder)");
    EXPECT_EQ(*rules::basename(windows, R"(C:\a\B.TXT)", "txt"), "B");  // its file systems ignore case
    EXPECT_EQ(*rules::basename(windows, R"(C:\a\b.txt)", ".TXT"), "b");

    // The same parts go through `join` and `resolve` side by side, because the two differ most
    // when a later part is rooted or names a drive.
    struct Combined {
        std::vector<std::string> parts;
        std::string joined, resolved;
    };
    // The working folder is passed in as an argument, so the results do not depend on where the
    // tests are started.
    const std::string cwd = R"(C:\Users\u)";
    for (const auto& c : std::vector<Combined>{
             {{}, ".", R"(C:\Users\u)"},
             {{"a", "", "/b/", R"(..\c)"}, R"(a\c)", R"(C:\c)"},
             {{"a", R"(.\b\)"}, R"(a\b\)", R"(C:\Users\u\a\b)"},
             {{R"(C:\x)", "y", R"(\z)"}, R"(C:\x\y\z)", R"(C:\z)"},   // rooted: the drive of the rest
             {{R"(D:\x)", "C:y"}, R"(D:\x\C:y)", R"(C:\Users\u\y)"},  // C: relative to the current folder
             {{"D:x"}, "D:x", R"(D:\x)"},                             // another drive: from its root
             {{R"(D:\x)", "C:y", R"(D:\z)"}, R"(D:\x\C:y\D:\z)", R"(D:\z)"},
             {{R"(\\srv\sh\a)", R"(..\..\..)"}, R"(\\srv\sh\)", R"(\\srv\sh\)"},  // a share is a root
             {{R"(\\?\C:\a)", "b"}, R"(\\?\C:\a\b)", R"(\\?\C:\a\b)"},
             {{R"(..\..\..\..)"}, R"(..\..\..\..)", R"(C:\)"},
         }) {
        // `join` treats a later drive as plain text: `D:\x` and `C:y` make `D:\x\C:y`.
        EXPECT_EQ(rules::join(windows, c.parts), c.joined) << testing::PrintToString(c.parts);
        // `resolve` reads each part as a change of folder. With "a", "/b/" and `..\c`, the rooted
        // "/b/" keeps only the drive C: and gives `C:\b`, then `..\c` leads to `C:\c`.
        EXPECT_EQ(rules::resolve(windows, c.parts, cwd), c.resolved) << testing::PrintToString(c.parts);
    }
}

TEST(Monitors, WhichMonitorAPointOrWindowIsOn) {
    // Position and size of the whole monitor, then of its work area, which is 32 pixels shorter
    // here, then the scale factor and whether it is the primary one.
    Monitor left{"left", {{0, 0}, {1600, 1000}}, {{0, 0}, {1600, 968}}, 1, true};
    // A monitor without a name that starts above the left one: it covers x from 1600 to 2880 and y
    // from -200 to 824, so negative coordinates are valid positions.
    Monitor right{std::nullopt, {{1600, -200}, {1280, 1024}}, {{1600, -200}, {1280, 1024}}, 2, false};
    const std::vector<Monitor> both{left, right};
    // Turns a result into a word to compare. "right" stands for a monitor without a name, which
    // works only because a single one of the two lacks it.
    auto name = [](const std::optional<Monitor>& m) { return m ? m->name.value_or("right") : "none"; };
    EXPECT_EQ(name(groups::window::monitor_at(both, 0, 0)), "left");
    // Points may be fractional: 1599.5 still lies left of the edge at 1600, so it must not be
    // rounded up onto the neighbour.
    EXPECT_EQ(name(groups::window::monitor_at(both, 1599.5, 999)), "left");
    // The left and top edges belong to a monitor, the right and bottom ones do not, so x = 1600 is
    // on exactly one of the two.
    EXPECT_EQ(name(groups::window::monitor_at(both, 1600, -200)), "right");
    // The right monitor reaches above zero, but only from x = 1600 on, so this point is in the gap
    // above the left one.
    EXPECT_EQ(name(groups::window::monitor_at(both, 100, -1)), "none");
    // 1600 + 1280 = 2880 is the first column beyond the right monitor.
    EXPECT_EQ(name(groups::window::monitor_at(both, 2880, 0)), "none");
    // The monitor that shows the larger part of the window wins. Both windows here lie fully
    // within the height of both monitors, so the widths decide.
    EXPECT_EQ(name(groups::window::monitor_of(both, Bounds{{1000, 100}, {1000, 500}})), "left");   // 600 px against 400
    EXPECT_EQ(name(groups::window::monitor_of(both, Bounds{{1300, 100}, {1000, 500}})), "right");  // 300 against 700
    EXPECT_EQ(name(groups::window::monitor_of(both, Bounds{{-5000, 0}, {100, 100}})), "none");
    // The far edge is INT32_MIN + INT32_MAX = -1, just short of both monitors' shared area.
    // Distances from such a corner do not fit in 32 bits, so the overlap has to be worked out in a
    // wider type.
    EXPECT_EQ(name(groups::window::monitor_of(both, Bounds{{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}})), "none");
    // A list without a primary monitor gives none; the first entry is not taken in its place.
    EXPECT_EQ(name(groups::window::primary_monitor({right})), "none");
    // A missing name is sent as null and not left out, and the scale factor stays a floating-point
    // number.
    EXPECT_EQ(groups::window::monitor_json(right), json::parse(R"({"name":null,"size":{"width":1280,"height":1024},
        "position":{"x":1600,"y":-200},"workArea":{"position":{"x":1600,"y":-200},"size":{"width":1280,"height":1024}},
        "scaleFactor":2.0})"));
}

// The fake platform is filled with values first, then each command is expected to hand them back
// in its JSON form.
TEST_F(CoreGroups, WindowCommandsAnswerWhatThePlatformReports) {
    platform.monitor_list = {{"screen", {{0, 0}, {1600, 1000}}, {{0, 0}, {1600, 968}}, 1, true},
                             {"side", {{1600, 0}, {800, 600}}, {{1600, 0}, {800, 600}}, 1.5, false}};
    platform.cursor = {1700, 20};
    auto& s = window().state;
    // The inner and outer rectangles differ in all four numbers, so a command that read the wrong
    // one would fail.
    s.inner = {{161, 90}, {1280, 860}};
    s.outer = {{160, 70}, {1282, 881}};
    s.scale_factor = 1;
    s.theme = platform::Theme::Dark;
    s.resizable = false;
    s.always_on_top = true;
    window().focused = true;
    // The expected JSON comes from the same function the commands' answers are compared in; its
    // exact form is pinned by the monitor test above.
    const json monitor = groups::window::monitor_json(platform.monitor_list[0]);
    struct Case {
        std::string command;
        json args, answer;
    };
    // In nlohmann's braced lists, pairs that start with a string make an object and other lists
    // make an array, so the answer {"main"} is an array of one label. The point (1600, 599.5) is
    // in the first column and last row of "side", and (-1, 0) is on no monitor, hence null.
    for (const auto& c : std::vector<Case>{
             {"get_all_windows", json::object(), {"main"}},
             {"title", {{"label", "main"}}, "Kelvaro - Học tiếng Đức"},
             {"inner_size", {{"label", "main"}}, {{"width", 1280}, {"height", 860}}},
             {"outer_size", {{"label", "main"}}, {{"width", 1282}, {"height", 881}}},
             {"inner_position", {{"label", "main"}}, {{"x", 161}, {"y", 90}}},
             {"outer_position", {{"label", "main"}}, {{"x", 160}, {"y", 70}}},
             {"scale_factor", {{"label", "main"}}, 1.0},
             {"theme", {{"label", "main"}}, "dark"},
             {"is_focused", {{"label", "main"}}, true},
             {"is_maximized", {{"label", "main"}}, false},
             {"is_visible", {{"label", "main"}}, true},
             {"is_resizable", {{"label", "main"}}, false},
             {"is_always_on_top", {{"label", "main"}}, true},
             {"is_closable", {{"label", "main"}}, true},
             {"current_monitor", {{"label", "main"}}, monitor},
             {"primary_monitor", {{"label", "main"}}, monitor},
             {"available_monitors",
              {{"label", "main"}},
              {monitor, groups::window::monitor_json(platform.monitor_list[1])}},
             {"monitor_from_point",
              {{"label", "main"}, {"x", 1600}, {"y", 599.5}},
              groups::window::monitor_json(platform.monitor_list[1])},
             {"monitor_from_point", {{"label", "main"}, {"x", -1}, {"y", 0}}, nullptr},
             {"cursor_position", {{"label", "main"}}, {{"x", 1700}, {"y", 20}}},
         }) {
        EXPECT_EQ(ok("window", c.command, c.args), c.answer) << c.command;
    }
    // The theme is optional in the window's state; an unset one is answered as null instead of a
    // guessed "light" or "dark".
    window().state.theme.reset();
    EXPECT_EQ(ok("window", "theme", {{"label", "main"}}), nullptr);
    // The table above found the window not maximized, so one toggle must make the next query true.
    EXPECT_EQ(ok("window", "internal_toggle_maximize", {{"label", "main"}}), nullptr);
    EXPECT_EQ(ok("window", "is_maximized", {{"label", "main"}}), true);

    EXPECT_EQ(error("window", "inner_size", {{"label", "other"}}), "window not found");
    // The cursor does not belong to a window, yet the label is still looked up and an unknown one
    // refused.
    EXPECT_EQ(error("window", "cursor_position", {{"label", "other"}}), "window not found");
    // A string holding a number is not converted; the message names the argument, the command, the
    // type found and the type wanted.
    EXPECT_EQ(error("window", "monitor_from_point", {{"label", "main"}, {"x", "1"}, {"y", 0}}),
              "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected f64");
    EXPECT_EQ(error("window", "title", {{"label", 5}}),
              "invalid args `label` for command `title`: invalid type: integer `5`, expected a string");
}

TEST_F(CoreGroups, WebviewCommands) {
    // The area is set on the fake view itself, and the position and size commands each report one
    // half of it.
    view->area = {{0, 0}, {1280, 860}};
    EXPECT_EQ(ok("webview", "get_all_webviews"), json::parse(R"([{"windowLabel":"main","label":"main"}])"));
    EXPECT_EQ(ok("webview", "webview_position", {{"label", "main"}}), json::parse(R"({"x":0,"y":0})"));
    EXPECT_EQ(ok("webview", "webview_size", {{"label", "main"}}), json::parse(R"({"width":1280,"height":860})"));
    // The web view group has its own wording for an unknown label, distinct from "window not
    // found".
    EXPECT_EQ(error("webview", "webview_size", {{"label", "nope"}}), "webview not found");
}

TEST_F(CoreGroups, ImagesLiveInTheResourceTableOfTheirWebView) {
    // Eight bytes are two pixels of four bytes each, so the same data fits both a 2x1 and a 1x2
    // image.
    const json pixels = {1, 2, 3, 4, 255, 0, 0, 255};
    const auto first = ok("image", "new", {{"rgba", pixels}, {"width", 2}, {"height", 1}});
    const auto second = ok("image", "new", {{"rgba", pixels}, {"width", 1}, {"height", 2}});
    // Ids start at 1 and count up, which leaves 0 free to be an id that is never valid.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(ok("image", "rgba", {{"rid", first}}), pixels);
    EXPECT_EQ(ok("image", "size", {{"rid", second}}), json::parse(R"({"width":1,"height":2})"));

    EXPECT_EQ(ok("resources", "close", {{"rid", first}}), nullptr);
    // A closed id, zero and an id not yet given out get the same answer, from the command that
    // closes as well as from the one that reads.
    for (const json& rid : {first, json(0), json(99)}) {
        const std::string invalid = "The resource id " + rid.dump() + " is invalid.";
        EXPECT_EQ(error("resources", "close", {{"rid", rid}}), invalid);
        EXPECT_EQ(error("image", "size", {{"rid", rid}}), invalid);
    }
    // A closed id is never handed out again.
    EXPECT_EQ(ok("image", "new", {{"rgba", pixels}, {"width", 2}, {"height", 1}}), 3);
    // A negative id fails while the arguments are read, before the table is asked, hence the
    // different message.
    EXPECT_EQ(error("resources", "close", {{"rid", -1}}),
              "invalid args `rid` for command `close`: invalid value: integer `-1`, expected an integer from 0 to "
              "18446744073709551615");

    // Another web view cannot reach them; its own go with it.
    auto& table = app->bridge().resources();
    // Image 2 is still open, but it belongs to "main"; a lookup needs both the owner's label and
    // the id, and the error does not reveal that the id exists elsewhere.
    EXPECT_EQ(table.get<shell::Image>("other", 2).error(), "The resource id 2 is invalid.");
    // The pixels are charged to the account of the web view that will own the image, so the label
    // here and in `add` must agree.
    auto made = shell::Image::from_json(pixels, 2, 1, table.pixels("other"));  // a value built in C++, not parsed
    ASSERT_TRUE(made) << made.error();
    // One counter serves the whole table: "main" has used ids 1 to 3, so this image gets 4
    // although it is the first of "other".
    ASSERT_TRUE(table.add("other", std::make_shared<shell::Image>(std::move(*made))));
    EXPECT_EQ(error("image", "size", {{"rid", 4}}), "The resource id 4 is invalid.");
    // Images 2 and 3 go with "main", which leaves only number 4 in the table.
    app->bridge().webview_destroyed("main");
    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.get<shell::Image>("other", 4));
}

// To a page every number is a double: each one that becomes an id, index, size or byte is refused
// unless it is a whole number in range, and a point is clamped to where no screen is.
TEST_F(CoreGroups, APagesNumbersAreCheckedBeforeTheyBecomeIntegers) {
    // The two endings of the range message: image sizes are read as 32-bit numbers, ids and
    // positions as 64-bit ones.
    const std::string u32 = ", expected an integer from 0 to 4294967295",
                      u64 = ", expected an integer from 0 to 18446744073709551615";
    // The menu takes id 1 and must exist, so that the menu cases below fail on their numbers and
    // not on an unknown id.
    const auto menu = ok("menu", "new", {{"kind", "Menu"}})["rid"];
    struct Case {
        std::string group, command;
        json args;
        std::string error;
    };
    // The empty pixel arrays would be refused too, so these rows also show that width and height
    // are read first. 9007199254740992 is whole and in range, so it passes the reading and is
    // refused by the table instead.
    for (const auto& c : std::vector<Case>{
             {"image",
              "new",
              {{"rgba", json::array()}, {"width", 1e300}, {"height", 1}},
              "invalid args `width` for command `new`: invalid value: floating point `1e+300`" + u32},
             {"image",
              "new",
              {{"rgba", json::array()}, {"width", 1}, {"height", 4294967296u}},
              "invalid args `height` for command `new`: invalid value: integer `4294967296`" + u32},
             {"image",
              "new",
              {{"rgba", {0, 0, 0, 1e300}}, {"width", 1}, {"height", 1}},
              "the RGBA data holds floating point `1e+300` at index 3, but each byte is an integer from 0 to 255"},
             {"resources",
              "close",
              {{"rid", 1.5}},
              "invalid args `rid` for command `close`: invalid value: floating point `1.5`" + u64},
             {"resources", "close", {{"rid", 9007199254740992u}}, "The resource id 9007199254740992 is invalid."},
             {"menu",
              "insert",
              {{"rid", menu}, {"items", json::array()}, {"position", 1e300}},
              "invalid args `position` for command `insert`: invalid value: floating point `1e+300`" + u64},
             {"menu",
              "remove_at",
              {{"rid", menu}, {"position", -1}},
              "invalid args `position` for command `remove_at`: invalid value: integer `-1`" + u64},
             {"menu",
              "append",
              {{"rid", menu}, {"items", {-1e300}}},
              "invalid args `items` for command `append`: invalid value: floating point `-1e+300`" + u64},
             // A page's NaN and infinities arrive as null (JSON has neither).
             {"window",
              "monitor_from_point",
              {{"label", "main"}, {"x", 1}, {"y", std::nan("")}},
              "invalid args `y` for command `monitor_from_point`: invalid type: null, expected f64"},
         }) {
        EXPECT_EQ(error(c.group, c.command, c.args), c.error) << c.group << "|" << c.command << " " << c.args;
    }
    // Whole numbers written as 4.0, 1.0 or 1e0 are accepted. The answer is 2 because the menu
    // holds id 1 and the refused images above used up no ids.
    EXPECT_EQ(ok("image", "new", {{"rgba", {1, 2, 3, 4.0}}, {"width", 1.0}, {"height", json::parse("1e0")}}), 2);
    EXPECT_EQ(ok("image", "rgba", {{"rid", 2}}), json({1, 2, 3, 4}));
    // The refused calls left the menu empty, and removing at a position that holds nothing is
    // answered with null, not an error.
    EXPECT_EQ(ok("menu", "remove_at", {{"rid", menu}, {"position", 0.0}}), nullptr);
    // 2147483648 is one more than a signed 32-bit integer holds. Converting such a double directly
    // would be undefined behaviour in C++, so these points have to be brought into range first.
    for (double far : {1e300, -1e300, 2147483648.0})
        EXPECT_EQ(ok("window", "monitor_from_point", {{"label", "main"}, {"x", far}, {"y", 0}}), nullptr) << far;
}

// Calls the image's own constructor function without the bridge, to check the rules that link the
// size and the data.
TEST(Image, SizesAndBytesAreChecked) {
    struct Case {
        json rgba;
        // Wider than the 32 bits a page may send, so the largest sizes can be passed on without
        // being cut.
        std::uint64_t width, height;
        std::string error;
    };
    // A 0x3 image needs 0 bytes and the empty array has 0, so a size of zero needs its own check.
    // The largest size needs about four times what 64 bits can count, so the sum must not wrap
    // round to a small number.
    for (const auto& c : std::vector<Case>{
             {json::array({0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}), 2, 2,
              "the RGBA data has 12 bytes, but a 2x2 image needs 16"},
             {json::array(), 0, 3, "an image needs a positive width and height, not 0x3"},
             {json::array({0, 0, 0, 0}), 4294967295u, 4294967295u,
              "the RGBA data has 4 bytes, but a 4294967295x4294967295 image needs 73786976260478468100"},
             {json::array({0, 0, 256, 0}), 1, 1,
              "the RGBA data holds integer `256` at index 2, but each byte is an integer from 0 to 255"},
             {json::array({0, -1, 0, 0}), 1, 1,
              "the RGBA data holds integer `-1` at index 1, but each byte is an integer from 0 to 255"},
             {json::array({0, 0, 0, 0.5}), 1, 1,
              "the RGBA data holds floating point `0.5` at index 3, but each byte is an integer from 0 to 255"},
             {"AAAA", 1, 1, "the RGBA data must be an array of bytes"},
         }) {
        // Each case has a fresh account, so pixels left behind by one refusal cannot be mistaken
        // for another's.
        auto account = std::make_shared<bridge::PixelAccount>();
        auto image = shell::Image::from_json(c.rgba, c.width, c.height, account);
        // Ends the test when an image was made after all, because there would be no error to read
        // on the next line.
        ASSERT_FALSE(image) << c.rgba;
        EXPECT_EQ(image.error(), c.error);
        EXPECT_EQ(account->used(), 0u) << "a refused image holds no pixels";
    }
}

// What one document may hold: resources by number, pixels by the image; pixels are counted once
// however many menu entries show them, until the last holder lets go; the next document starts
// with none of it.
TEST_F(CoreGroups, ADocumentsResourcesAndPixelsAreBudgeted) {
    auto& table = app->bridge().resources();
    // The account is shared, so keeping it here allows a look at the old document's count after
    // that document has ended.
    const auto account = table.pixels("main");
    const json side = 256;
    // 256 x 256 pixels of four bytes make 262144 numbers.
    const json rgba = json(std::vector<int>(std::size_t{256} * 256 * 4, 7));
    const auto image = ok("image", "new", {{"rgba", rgba}, {"width", side}, {"height", side}});
    // The account counts pixels, not bytes: 256 x 256 = 65536.
    EXPECT_EQ(account->used(), 65536u);
    // The entries are all given the same image id, so a copy for each would show up as 150 times
    // the pixels.
    for (int i = 0; i < 150; ++i)
        ok("menu", "new", {{"kind", "Icon"}, {"id", "i" + std::to_string(i)}, {"text", "Ảnh"}, {"icon", image}});
    auto held = table.get<shell::Image>("main", image.get<bridge::ResourceId>());
    ASSERT_TRUE(held);
    // `held` shares the image object and not its pixel data, so it does not add to this count.
    EXPECT_EQ((*held)->pixels().use_count(), 151) << "the image and 150 entries share one copy";
    // Lets go of this test's own hold on the image. Otherwise closing the id would not destroy it,
    // and the next check would not show that the menu entries alone keep the pixels.
    held->reset();
    ok("resources", "close", {{"rid", image}});
    EXPECT_EQ(account->used(), 65536u) << "the entries still show it, once";

    // Filled up to one pixel short, a 1 x 1 image fits and the next is refused before its data is read.
    ASSERT_TRUE(account->reserve(bridge::max_document_pixels - 65537));
    ok("image", "new", {{"rgba", json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}});
    EXPECT_EQ(error("image", "new", {{"rgba", json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}}),
              "a page's images may hold at most 16777216 pixels at once; 16777216 are held and this image has 1");
    // This reservation was made by hand and belongs to no resource, so ending the document would
    // not return it and the count below could not reach zero.
    account->release(bridge::max_document_pixels - 65537);

    // The next document starts afresh; the old one's pixels are given back as they go.
    app->bridge().document_ended("main");
    // The image's id was closed earlier; now the 150 entries and the 1 x 1 image go as well, and
    // with the last holder the pixels are released.
    EXPECT_EQ(account->used(), 0u);
    EXPECT_EQ(table.size(), 0u);
    // Asks for the account anew, since the one kept above belongs to the document that ended.
    EXPECT_EQ(table.pixels("main")->used(), 0u);
    ok("image", "new", {{"rgba", json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}});
}

// Uses a table of its own, without a bridge or pages, so the count starts at zero and only the
// additions here matter.
TEST(ResourceTable, ADocumentHoldsAtMostItsShareOfResources) {
    bridge::ResourceTable table;
    // The table needs nothing more from a resource than its base class, so an empty type is enough
    // to fill it.
    struct Thing : bridge::Resource {};
    for (std::size_t i = 0; i < bridge::max_document_resources; ++i)
        ASSERT_TRUE(table.add("main", std::make_shared<Thing>()));
    const auto full = table.add("main", std::make_shared<Thing>());
    // The refusal is an error value and not an exception, and the table keeps what it already
    // holds.
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "a page may hold at most 10000 resources at once; close some first");
    EXPECT_TRUE(table.add("other", std::make_shared<Thing>())) << "each web view has its own share";
    // The first resource added has id 1. Taking it out lowers the owner's count by one, which
    // makes room for exactly one more.
    ASSERT_TRUE(table.take("main", 1));
    EXPECT_TRUE(table.add("main", std::make_shared<Thing>())) << "a closed one makes room";
    // Taking everything must also reset the owner's count. If it stayed at the limit, the three
    // additions that follow would be refused.
    table.take_all("main");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(table.add("main", std::make_shared<Thing>()));
}

TEST_F(CoreGroups, PathCommands) {
    // The cache folder ends in a slash on purpose: the folder and the rest are joined and
    // normalized, so the answers hold no double slash. Folders left out of this map count as
    // absent from the desktop.
    platform.folders = {{KnownFolder::Data, "/home/u/.local/share"},
                        {KnownFolder::Home, "/home/u"},
                        {KnownFolder::Cache, "/home/u/.cache/"}};
    struct Case {
        std::string command;
        json args, answer;
    };
    // The number picks the base folder: 21 is the home folder as it is, while 14 and 16 add the
    // app's identifier to the data and cache folders. A further path is normalized, so
    // "bài/../tệp" leaves only "tệp".
    for (const auto& c : std::vector<Case>{
             {"resolve_directory", {{"directory", 21}}, "/home/u"},
             {"resolve_directory", {{"directory", 21}, {"path", "bài/../tệp"}}, "/home/u/tệp"},
             {"resolve_directory", {{"directory", 14}}, "/home/u/.local/share/app.kelvaro.desktop"},
             {"resolve_directory", {{"directory", 16}, {"path", "x"}}, "/home/u/.cache/app.kelvaro.desktop/x"},
             {"join", {{"paths", {"/a", "b", "../c"}}}, "/a/c"},
             {"normalize", {{"path", "/a/./b/.."}}, "/a"},
             {"dirname", {{"path", "/a/b"}}, "/a"},
             {"extname", {{"path", "/a/b.txt"}}, "txt"},
             {"basename", {{"path", "/a/b.txt"}, {"ext", "txt"}}, "b"},
             {"is_absolute", {{"path", "a"}}, false},
             {"resolve", {{"paths", {"/x", "y"}}}, "/x/y"},
         }) {
        EXPECT_EQ(ok("path", c.command, c.args), c.answer) << c.command << " " << c.args;
    }
#ifdef _WIN32
    // The working folder is the real one, so on a Windows host the fake has to report Windows; by
    // Posix rules a path that starts with a drive letter would not be absolute.
    platform.os = "windows";
#endif
    // On top of the working folder, by the rules of the OS the tests run on.
    const auto resolved = ok("path", "resolve", {{"paths", {"y"}}}).get<std::string>();
    // The working folder varies from run to run, so only the absolute start and the "y" at the end
    // can be checked.
    EXPECT_TRUE(groups::path::rules::is_absolute(groups::path::rules::flavour_for(platform.os), resolved)) << resolved;
    EXPECT_TRUE(resolved.ends_with("y")) << resolved;
    // Sets the OS back, because the paths and messages that follow assume Posix rules.
    platform.os = "linux";
    EXPECT_EQ(error("path", "resolve_directory", {{"directory", 1}}), "unknown path: this desktop has no Audio folder");
    // This folder sits below the local data folder, which the map above does not contain, so the
    // missing base is reported under the name of the folder that was asked for.
    EXPECT_EQ(error("path", "resolve_directory", {{"directory", 17}}),
              "unknown path: this desktop has no AppLog folder");
    // A number outside the range gets another message than a known folder that this desktop lacks.
    EXPECT_EQ(error("path", "resolve_directory", {{"directory", 24}}),
              "unknown base directory 24: the folders are numbered 1 to 23");
    EXPECT_EQ(error("path", "dirname", {{"path", "/"}}), R"(the path "/" has no parent folder)");
    // One wrong element refuses the whole list; the number is not turned into a string.
    EXPECT_EQ(error("path", "join", {{"paths", {"a", 1}}}),
              "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string");
    EXPECT_EQ(error("path", "normalize"), "command normalize missing required key path");
}

TEST_F(CoreGroups, PathCommandsFollowWindowsRulesOnWindows) {
    // The path commands take their rules from the platform's OS at the time of the call, so this
    // one setting switches them even on a Linux host.
    platform.os = "windows";
    platform.folders = {{KnownFolder::Data, R"(C:\Users\u\AppData\Roaming)"},
                        {KnownFolder::LocalData, R"(C:\Users\u\AppData\Local)"}};
    struct Case {
        std::string command;
        json args, answer;
    };
    // The expected paths use backslashes throughout, though several arguments use forward slashes.
    // Number 17 builds on the local data folder and adds both the identifier and "logs", while 14
    // builds on the roaming one.
    for (const auto& c : std::vector<Case>{
             {"resolve_directory",
              {{"directory", 14}, {"path", "a/b"}},
              R"(C:\Users\u\AppData\Roaming\app.kelvaro.desktop\a\b)"},
             {"resolve_directory", {{"directory", 17}}, R"(C:\Users\u\AppData\Local\app.kelvaro.desktop\logs)"},
             {"join", {{"paths", {"C:/a", "b", "../c"}}}, R"(C:\a\c)"},
             {"resolve", {{"paths", {R"(\\srv\sh)", "x"}}}, R"(\\srv\sh\x)"},
             {"normalize", {{"path", "C:/a/./b/.."}}, R"(C:\a)"},
             {"dirname", {{"path", R"(C:\a)"}}, R"(C:\)"},
             {"basename", {{"path", R"(C:\a\b.TXT)"}, {"ext", "txt"}}, "b"},
             {"is_absolute", {{"path", R"(C:\a)"}}, true},
             {"is_absolute", {{"path", "/a"}}, true},
             {"is_absolute", {{"path", "C:a"}}, false},
         }) {
        EXPECT_EQ(ok("path", c.command, c.args), c.answer) << c.command << " " << c.args;
    }
}

// Calls the resolver directly with a platform of its own, so the identifier can be a short "id"
// and no page is needed.
TEST(BaseDirectory, AppFoldersSitBelowThePlatformFolders) {
    platform::testing::FakePlatform platform;
    platform.folders = {
        {KnownFolder::LocalData, "/d"}, {KnownFolder::Config, "/c"}, {KnownFolder::ProgramFolder, "/opt/k"}};
    // An error becomes "!", so a lookup that fails can be compared like a path.
    auto at = [&](int n) { return groups::path::resolve_base_directory(platform, n, "id").value_or("!"); };
    EXPECT_EQ(at(13), "/c/id");
    EXPECT_EQ(at(15), "/d/id");
    EXPECT_EQ(at(17), "/d/id/logs");
    // The program folder is returned as it is, without the app's identifier.
    EXPECT_EQ(at(11), "/opt/k");
    // The numbering starts at 1, so 0 is an error and not the first folder.
    EXPECT_EQ(at(0), "!");
}

// Registers, repeats and removes listeners, then checks by the messages sent to the view which
// channels were still held at the end.
TEST_F(CoreGroups, AppListenersGoWithTheirWebView) {
    EXPECT_EQ(ok("app", "register_listener", {{"event", "ready"}, {"handler", "__CHANNEL__:7"}}), nullptr);
    // Registering the same event and channel again is accepted; the last check of this test shows
    // that it does not add a second listener.
    EXPECT_EQ(ok("app", "register_listener", {{"event", "ready"}, {"handler", "__CHANNEL__:7"}}), nullptr);
    EXPECT_EQ(ok("app", "register_listener", {{"event", "ready"}, {"handler", "__CHANNEL__:8"}}), nullptr);
    EXPECT_EQ(ok("app", "remove_listener", {{"event", "ready"}, {"channelId", 8}}), nullptr);
    // Removing a listener that was never registered is not an error, so a page may do so without
    // keeping track.
    EXPECT_EQ(ok("app", "remove_listener", {{"event", "other"}, {"channelId", 1}}), nullptr);
    // `rfind` with position 0 tests whether the text starts with the prefix, so the rest of the
    // message is not pinned here.
    EXPECT_EQ(
        error("app", "register_listener", {{"event", "ready"}, {"handler", "7"}}).rfind("invalid args `handler`", 0),
        0u);
    // An event name with a space in it is refused, and the message blames `event`, since the
    // handler is well formed.
    EXPECT_EQ(error("app", "register_listener", {{"event", "a b"}, {"handler", "__CHANNEL__:9"}})
                  .rfind("invalid args `event`", 0),
              0u);
    // Channel 7 is still held: dropping it with the web view sends its end message.
    view->evaluated.clear();
    app->bridge().webview_destroyed("main");
    platform.drain();
    // One message, not two or three: channel 7 is held once despite its two registrations, and
    // channel 8 was removed before the list was cleared.
    EXPECT_EQ(view->evaluated.size(), 1u);
}

// Two limits apply, one on the number of listeners and one on the length of their text, and the
// steps below also fix which of them is reported first.
TEST_F(CoreGroups, AppListenersStayWithinTheDocumentsBudget) {
    using kelvaro::bridge::max_document_listeners;
    // Builds the arguments for one registration. With the event left the same, the channel number
    // alone makes the listeners distinct.
    auto listener = [](std::size_t channel, std::string event = "ready") {
        return nlohmann::json{{"event", std::move(event)}, {"handler", "__CHANNEL__:" + std::to_string(channel)}};
    };
    // One byte over the text limit, so it is the shortest name that must be refused.
    const std::string long_name(kelvaro::bridge::max_listener_text + 1, 'e');
    // Channels 0 to 9999 fill the budget, which makes the number 10000 the first that is one too
    // many.
    for (std::size_t i = 0; i < max_document_listeners; ++i)
        ASSERT_EQ(ok("app", "register_listener", listener(i)), nullptr) << i;
    EXPECT_EQ(error("app", "register_listener", listener(max_document_listeners)),
              "a page may hold at most 10000 listeners");
    // Registering a held channel again replaces it, within the budget.
    EXPECT_EQ(ok("app", "register_listener", listener(3)), nullptr);
    // Removing a listener frees its place, which the next registration takes, so the budget is
    // full again for the check after it.
    EXPECT_EQ(ok("app", "remove_listener", {{"event", "ready"}, {"channelId", 3}}), nullptr);
    EXPECT_EQ(ok("app", "register_listener", listener(max_document_listeners)), nullptr);
    // This name is too long as well, but with the budget full the count is reported, so it is
    // checked before the length.
    EXPECT_EQ(error("app", "register_listener", listener(1, long_name)), "a page may hold at most 10000 listeners");
    // A new document starts with none.
    app->bridge().document_ended("main");
    // The same request as before now fails on its length, which shows that the count went back
    // down with the old document.
    EXPECT_EQ(error("app", "register_listener", listener(1, long_name)),
              "a listener's event name and target label may hold at most 4096 bytes together");
    // The refusal just above did not use up a place or block the channel: with a short name it
    // registers.
    EXPECT_EQ(ok("app", "register_listener", listener(1)), nullptr);
}

}  // namespace
