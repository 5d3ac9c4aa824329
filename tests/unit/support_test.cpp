/*
 * Checks the support helpers for version numbers, glob patterns, Z85 text and strict JSON with
 * fixed inputs, many of them at the edge of what is accepted. The four groups share no state and
 * can run in any order. Refusals come back as a result that tests false, and where the wording
 * matters the error text is compared too. For JSON values, nlohmann's own parser serves as the
 * reference.
 */
#include <gtest/gtest.h>

#include <array>

#include "support/glob.hpp"
#include "support/json_reader.hpp"
#include "support/semver.hpp"
#include "support/url/utf8.hpp"
#include "support/z85.hpp"

using namespace kelvaro::support;

namespace {

// The first hyphen starts the pre-release part and the plus the build part. After the plus a
// hyphen is ordinary text, so build.7-x splits at its dot into build and 7-x.
TEST(Semver, ParsesCorePreAndBuild) {
    auto v = Version::parse("1.22.333-alpha.1+build.7-x");
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 22u);
    EXPECT_EQ(v->patch, 333u);
    EXPECT_EQ(v->pre, (std::vector<std::string>{"alpha", "1"}));
    EXPECT_EQ(v->build, (std::vector<std::string>{"build", "7-x"}));
    EXPECT_EQ(v->to_string(), "1.22.333-alpha.1+build.7-x");
    EXPECT_EQ(Version::parse("0.2.0")->to_string(), "0.2.0");
}

TEST(Semver, RejectsMalformedVersions) {
    // Besides missing or surplus parts, the list covers leading zeros (01 as a number and as a
    // numeric pre-release part), empty identifiers and a patch number of 23 digits, more than 64
    // bits can hold.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3+", "1.2.3-a..b", "1.2.3-01",
                            "1.2.3-a b", "-1.2.3", "1.2.99999999999999999999999"}) {
        EXPECT_FALSE(Version::parse(bad)) << bad;
    }
}

TEST(Glob, MatchesWholeTextCaseSensitively) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // In aXbYbZc the second star has to stretch over YbZ, because the text must be used up to its
    // end; acb fails since no c follows the b. The C++ literal for the escaped star is the
    // two-character pattern of a backslash and a star.
    for (const auto& c : std::initializer_list<Case>{
             {"main", "main", true},
             {"main", "Main", false},
             {"main", "main2", false},
             {"main", "xmain", false},
             {"*", "", true},
             {"*", "anything", true},
             {"ma*", "main", true},
             {"*in", "main", true},
             {"m?in", "main", true},
             {"m?in", "mn", false},
             {"a*b*c", "aXbYbZc", true},
             {"a*b*c", "aXbYc", true},
             {"a*b*c", "acb", false},
             {"[mn]ain", "nain", true},
             {"[!m]ain", "main", false},
             {"w[0-9]", "w7", true},
             {"\\*", "*", true},
             {"\\*", "x", false},
             {"", "", true},
             {"", "a", false},
         }) {
        auto g = Glob::compile(c.pattern);
        ASSERT_TRUE(g) << c.pattern;
        EXPECT_EQ(g->matches(c.text), c.match) << c.pattern << " vs " << c.text;
    }
}

TEST(Glob, RejectsBrokenPatternsAndStaysLinear) {
    // Refused when compiled, not when matched: an unclosed set, a backslash with nothing after it,
    // and a range that runs backwards.
    EXPECT_FALSE(Glob::compile("[abc"));
    EXPECT_FALSE(Glob::compile("abc\\"));
    EXPECT_FALSE(Glob::compile("[z-a]"));
    // Many stars against a long non-matching text finishes quickly (no exponential backtracking).
    auto g = Glob::compile("*a*a*a*a*a*a*a*a*a*a*b");
    // No time is measured, so a matcher that backtracks exponentially would show as a test that
    // does not finish.
    EXPECT_FALSE(g->matches(std::string(5000, 'a')));
}

TEST(Z85, RfcTestVectorAndRoundTrip) {
    // Each 4 bytes are read as one big-endian number and written as five base-85 digits.
    // 0x864FD26F is 2253378159, whose digits 43, 14, 21, 21, 24 spell Hello.
    const std::array<std::byte, 8> hello{std::byte{0x86}, std::byte{0x4F}, std::byte{0xD2}, std::byte{0x6F},
                                         std::byte{0xB5}, std::byte{0x59}, std::byte{0xF7}, std::byte{0x5B}};
    EXPECT_EQ(*z85_encode(hello), "HelloWorld");
    auto back = z85_decode("HelloWorld");
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::equal(back->begin(), back->end(), hello.begin(), hello.end()));

    std::array<std::byte, 16> key{};
    // Gives different bytes from 3 upwards; the last, 15 * 17 + 3 = 258, wraps to 2.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = std::byte(i * 17 + 3);
    auto text = z85_encode(key);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 20u);
    for (char c : *text)
        EXPECT_NE(
            std::string_view("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#")
                .find(c),
            std::string_view::npos);
}

TEST(Z85, RejectsBadLengthsAndCharacters) {
    std::array<std::byte, 3> three{};
    // Encoding needs a multiple of 4 bytes and decoding a multiple of 5 characters. The text with
    // a space has the right length and fails on the character.
    EXPECT_FALSE(z85_encode(three));
    EXPECT_FALSE(z85_decode("abcd"));
    EXPECT_FALSE(z85_decode("abc d"));
    // The character # is the highest digit, 84, so five of them make 85^5 - 1 = 4437053124, more
    // than 32 bits hold.
    EXPECT_FALSE(z85_decode("#####"));  // above 2^32
}

TEST(JsonStrict, NestingStopsAtTheLimitWhateverTheDepth) {
    auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The innermost value is a plain 1 and adds no level: a depth of 2 gives {"a":{"a":1}}.
    auto objects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\":";
        return text + "1" + std::string(depth, '}');
    };
    // The limit itself is still accepted; one level more is refused, for arrays and objects alike.
    EXPECT_TRUE(parse_json_strict(arrays(max_json_depth)));
    EXPECT_TRUE(parse_json_strict(objects(max_json_depth)));
    EXPECT_EQ(parse_json_strict(arrays(max_json_depth + 1)).error(), "recursion limit exceeded");
    EXPECT_EQ(parse_json_strict(objects(max_json_depth + 1)).error(), "recursion limit exceeded");
    // Far deeper than a copy of the value would survive on the stack: refused, not crashed.
    EXPECT_EQ(parse_json_strict(arrays(1'000'000)).error(), "recursion limit exceeded");
}

TEST(JsonStrict, ReadsEveryValueAsThePlainParserDoes) {
    // Where a member is named twice, the plain parser keeps the later value too.
    for (std::string_view text : {"0", "-1", "18446744073709551615", "1.5e3", "true", "null", "\"\\u00e9\"", "[]", "{}",
                                  "[[],{},[1,[2,[3]]]]", R"({"a":{"b":[{"c":1},{"c":2,"c":3}]},"a":[4],"d":{}})",
                                  R"([{"x":[{"y":{"z":[null,false]}}]}])", R"({"":1,"":{"":[]}})"}) {
        auto parsed = parse_json_noting_duplicates(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->value, nlohmann::json::parse(text)) << text;
    }
    auto nested = parse_json_noting_duplicates(R"([{"a":[0,{"b":1,"b":2}]},{"":{"":1,"":2}}])");
    ASSERT_TRUE(nested);
    // Each entry pairs the JSON pointer of the enclosing object with the repeated name. /0/a/1 is
    // the second element of a in the first element, and /1/ ends in a slash because the member
    // holding that object has an empty name.
    EXPECT_EQ(nested->duplicates, (std::vector<DuplicateMember>{{"/0/a/1", "b"}, {"/1/", ""}}));
}

TEST(JsonStrict, FailsWithUtf8MessagesAndNeverThrows) {
    // The first four are broken UTF-8: an encoded surrogate, a byte that cannot occur, a cut-off
    // sequence and a code point above U+10FFFF. The last two are numbers too large for a double.
    for (std::string_view text :
         {"\"\xed\xa0\x80\"", "[\xff]", "{\"a\":\xc3}", "\xf4\x90\x80\x80", "[1e400]", "-1e99999"}) {
        auto parsed = parse_json_strict(text);
        ASSERT_FALSE(parsed) << text;
        // The input is not valid UTF-8 but the message must be, since nlohmann's dump throws by
        // default on a string that is not.
        EXPECT_TRUE(url::detail::is_valid_utf8(parsed.error())) << parsed.error();
        EXPECT_NO_THROW((void)nlohmann::json(parsed.error()).dump());
    }
}

}  // namespace
