// The path rules on inputs far longer than any real path, and the path commands' limits on what a
// page may send them.
#include <gtest/gtest.h>

#include <functional>

#include "bridge_fixture.hpp"
#include "groups/path/path_rules.hpp"

using namespace kelvaro;
using nlohmann::json;
namespace rules = groups::path::rules;

namespace {

// The whole length is reserved before the loop, so a text of a megabyte grows without being copied
// again on the way. Zero times gives an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Expands run-length pairs in the order given, so a case can state a huge list in a few words:
// {{"x", 2}, {"/r", 1}} becomes "x", "x", "/r". Adjacent runs are neither merged nor separated.
std::vector<std::string> parts(std::initializer_list<std::pair<std::string, std::size_t>> runs) {
    std::vector<std::string> out;
    for (const auto& [part, times] : runs) out.insert(out.end(), times, part);
    return out;
}

// Inputs far longer than a page may send a command (100,000 parts, megabytes of text), built in one
// pass by the rules: bench/path_bench.cpp shows the time per part staying flat up to 10^6 parts.
TEST(PathRules, LongInputsGiveTheirResults) {
    // A hundred times the 1000 paths that join and resolve accept as commands, so these cases call
    // the rules directly and not through the bridge.
    constexpr std::size_t many = 100'000;
    const auto posix = rules::Flavour::Posix;
    const auto windows = rules::Flavour::Windows;
    struct Case {
        std::string name;
        std::function<std::string()> run;
        std::string expected;
    };
    // The expected strings are built together with this list, while each rule runs only when the
    // loop below calls it. The lambdas capture by reference, which holds because they are called
    // inside this test, where the locals are still alive.
    const std::vector<Case> cases{
        {"resolve: relative parts on the base",
         [&] {
             return rules::resolve(posix, parts({{"a", many}}), "/b");
         },
         "/b" + repeat("/a", many)},
        {"resolve: from the last absolute part",
         [&] {
             // The "/r" part is absolute, so the base and the 1000 "x" parts before it drop out.
             // The 1000 empty parts at the end add neither a name nor a separator.
             return rules::resolve(posix, parts({{"x", 1000}, {"/r", 1}, {"a", many}, {"", 1000}}), "/b");
         },
         "/r" + repeat("/a", many)},
        {"resolve: each part going back up",
         [&] {
             // The 100,000 ".." parts take back exactly as many "a" parts, which leaves the base
             // itself. One more would climb out of "/b".
             return rules::resolve(posix, parts({{"a", many}, {"..", many}}), "/b");
         },
         "/b"},
        {"resolve (Windows): relative parts on the base",
         [&] {
             return rules::resolve(windows, parts({{"a", many}}), R"(C:\b)");
         },
         R"(C:\b)" + repeat(R"(\a)", many)},
        {"resolve (Windows): drives without names",
         [&] {
             // "C:" names the drive of the base without a root or a name, so each one leaves the
             // path gathered so far as it is and does not start again at the drive's root.
             return rules::resolve(windows, parts({{"a", 1}, {"C:", many}}), R"(C:\b)");
         },
         R"(C:\b\a)"},
        {"resolve (Windows): other drives skipped",
         [&] {
             // The last part puts the result on drive C:, so the 100,000 parts relative to D:
             // contribute nothing and "C:a" lands under the base.
             return rules::resolve(windows, parts({{"D:x", many}, {"C:a", 1}}), R"(C:\b)");
         },
         R"(C:\b\a)"},
        {"join",
         [&] {
             // Empty parts leave no separator behind, so 100,000 names are held together by 99,999
             // separators, hence the many - 1.
             return rules::join(posix, parts({{"a", many}, {"", many}}));
         },
         "a" + repeat("/a", many - 1)},
        {"join (Windows)",
         [&] {
             return rules::join(windows, parts({{"a", many}}));
         },
         "a" + repeat(R"(\a)", many - 1)},
        {"normalize: names taken back", [&] { return rules::normalize(posix, repeat("a/../", many)); }, "./"},
        {"normalize: separators", [&] { return rules::normalize(posix, repeat("/", many) + "a"); }, "/a"},
        {"normalize (Windows): leading ..", [&] { return rules::normalize(windows, repeat(R"(..\)", many)); },
         repeat(R"(..\)", many)},
        {"dirname: trailing separators", [&] { return *rules::dirname(posix, "/a" + repeat("/", many)); }, "/"},
        {"dirname (Windows): one long name", [&] { return *rules::dirname(windows, R"(\\s\h\)" + repeat("a", many)); },
         R"(\\s\h\)"},
        {"basename with its extension",
         [&] { return *rules::basename(posix, repeat("a", many) + ".x" + repeat("/", many), ".x"); },
         repeat("a", many)},
        {"basename (Windows): extension of another case",
         [&] { return *rules::basename(windows, repeat("a", many) + ".X", "x"); }, repeat("a", many)},
        {"extname: a name of dots", [&] { return rules::extname(posix, repeat(".", many)).value_or("none"); }, "none"},
        {"extname (Windows)", [&] { return *rules::extname(windows, repeat(R"(a\)", many) + "b.txt"); }, "txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

// Calls from the service page of the main web view.
class PathLimits : public Routing {
protected:
    // The answer's JSON and whether it was a success.
    std::pair<bool, json> invoke(const std::string& command, const json& args) {
        // The colon and the bar of the command name travel percent-encoded: "join" is posted as
        // plugin%3Apath%7Cjoin, which stands for plugin:path|join.
        auto r = call(post("plugin%3Apath%7C" + command, args.dump()));
        EXPECT_TRUE(r) << command;
        // The check above records a failure but does not return, and the fatal ASSERT macros
        // cannot be used in a function that returns a value. Leaving here keeps the missing
        // response from being dereferenced.
        if (!r) return {false, nullptr};
        // Success is read from the header, not from the body. The body is JSON either way, so a
        // refusal comes back as a JSON string holding its message.
        return {header(*r, "Sash-Response") == "ok", json::parse(r->body)};
    }
};

// Most limits are tested from both sides, with the largest input that is answered and the smallest
// that is refused, so an off-by-one in either direction fails a row.
TEST_F(PathLimits, CommandsRefuseWhatNoPageSends) {
    platform.folders = {{platform::KnownFolder::Home, "/home/u"}};
    const std::string at_limit = repeat("a", 65536), over = repeat("a", 65537);
    // The parentheses matter: they pick the constructor that takes a count and a value, which
    // makes count copies of part before the vector turns into a JSON array.
    const auto list = [](std::size_t count, const std::string& part) { return json(std::vector(count, part)); };
    const std::string too_long_path = "the path is longer than 65536 bytes";
    struct Case {
        std::string command;
        json args;
        std::string error;  // empty: answered
    };
    // The list rows separate two limits. 1001 empty paths hold no bytes at all, so only the count
    // can refuse them. Two paths of 32768 bytes make exactly 65536 and pass, while 32768 + 32769 =
    // 65537 is refused although each path alone is well under the limit. Separators are therefore
    // not counted in the sum.
    for (const auto& c : std::vector<Case>{
             {"normalize", {{"path", at_limit}}, ""},
             {"normalize", {{"path", over}}, "invalid args `path` for command `normalize`: " + too_long_path},
             {"dirname", {{"path", over}}, "invalid args `path` for command `dirname`: " + too_long_path},
             {"extname", {{"path", over}}, "invalid args `path` for command `extname`: " + too_long_path},
             {"is_absolute", {{"path", over}}, "invalid args `path` for command `is_absolute`: " + too_long_path},
             {"basename", {{"path", "a.x"}, {"ext", at_limit}}, ""},
             {"basename",
              {{"path", "a.x"}, {"ext", over}},
              "invalid args `ext` for command `basename`: the extension is longer than 65536 bytes"},
             {"resolve_directory", {{"directory", 21}, {"path", at_limit}}, ""},
             {"resolve_directory",
              {{"directory", 21}, {"path", over}},
              "invalid args `path` for command `resolve_directory`: " + too_long_path},
             {"join", {{"paths", list(1000, "a")}}, ""},
             {"join",
              {{"paths", list(1001, "a")}},
              "invalid args `paths` for command `join`: a list holds at most 1000 paths"},
             {"resolve",
              {{"paths", list(1001, "")}},
              "invalid args `paths` for command `resolve`: a list holds at most 1000 paths"},
             {"resolve", {{"paths", list(2, repeat("a", 32768))}}, ""},
             {"resolve",
              {{"paths", json::array({repeat("a", 32768), repeat("a", 32769)})}},
              "invalid args `paths` for command `resolve`: the paths together are longer than 65536 bytes"},
         }) {
        const auto [ok, value] = invoke(c.command, c.args);
        // An answered path can be 65536 bytes long, so the failure message shows just its first
        // 200 characters. A refusal is compared as a whole, which pins the argument name, the
        // command name and the wording.
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << c.command << ": " << value.dump().substr(0, 200);
        } else {
            EXPECT_FALSE(ok) << c.command;
            EXPECT_EQ(value, c.error) << c.command;
        }
    }
}

}  // namespace
