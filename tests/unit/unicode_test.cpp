// The program's own Unicode code where no ICU is at hand to compare with (the Windows build):
// Punycode, and domain processing on cases that bring in each of its rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/unicode/punycode.hpp"
#include "support/unicode/uts46.hpp"

namespace {

namespace unicode = kelvaro::support::unicode;

TEST(Punycode, EncodesAndDecodesTheRfcSamples) {
    const std::pair<std::u32string, std::string> samples[] = {
        {U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
         "egbpdaj6bu4bxfgehfvwxn"},
        {U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
        {U"T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
         "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g"},
        {U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
        {U"abc", "abc-"},
    };
    for (const auto& [text, encoded] : samples) {
        std::string out;
        EXPECT_TRUE(unicode::append_punycode(out, text));
        EXPECT_EQ(out, encoded);
        EXPECT_EQ(unicode::decode_punycode(encoded), text) << encoded;
    }
}

TEST(Punycode, RefusesInvalidInputAndOverlongLabels) {
    for (const std::string bad : {"a-b!", "99999999999", "\xC3\xA9-ba", "ib9b", "a-qo7g", "a-9"}) {
        EXPECT_EQ(unicode::decode_punycode(bad), std::nullopt) << bad;
    }
    const std::size_t limit = unicode::punycode_max_code_points;
    EXPECT_EQ(unicode::decode_punycode(std::string(limit, 'a') + "-").value_or(U"").size(), limit);
    EXPECT_EQ(unicode::decode_punycode(std::string(limit + 1, 'a') + "-"), std::nullopt);
    std::string out;
    EXPECT_TRUE(unicode::append_punycode(out, std::u32string(limit, U'\u00E9')));
    EXPECT_EQ(unicode::decode_punycode(out), std::u32string(limit, U'\u00E9'));
    EXPECT_FALSE(unicode::append_punycode(out, std::u32string(limit + 1, U'\u00E9')));
}

TEST(Uts46, MapsNormalisesAndChecksEachRule) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"B\u00FCcher.de", "xn--bcher-kva.de"},
        {"fa\u00DF.de", "xn--fa-hia.de"},         // nontransitional: ß stays
        {"\u1E9E", "xn--zca"},                    // a later revision's mapping
        {"A\u030A", "xn--5ca"},                   // composed
        {"\u1100\u1161\u11A8", "xn--p39a"},       // Hangul jamo composed
        {"a\u3002B", "a.b"},                      // ideographic full stop
        {"\u00AD", ""},                           // ignored
        {"\uFFFD", std::nullopt},                 // disallowed
        {"\u0301a", std::nullopt},                // leading combining mark
        {"\u0915\u094D\u200D", "xn--11b6iy14e"},  // joiner after a virama
        {"a\u200Db", std::nullopt},
        {"\u0628\u200C\u0628", "xn--ngba799q"},  // non-joiner between joining letters
        {"\u0628\u200Cb", std::nullopt},
        {"\u05D0.a", "xn--4db.a"},        // bidi domain
        {"\u05D0.1", std::nullopt},       // a label starting with a digit in it
        {"\u05D01\u0661", std::nullopt},  // European and Arabic digits together
        {"\u00E9.xn--ZCA", "xn--9ca.xn--zca"},
        {"\u00E9.xn--a", std::nullopt},  // decodes to a disallowed code point
        {"\u00E9.xn--", std::nullopt},
        {"\u00E9.xn--ab-", std::nullopt},
        {"xn--te\u0161la", std::nullopt},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(unicode::uts46_to_ascii(input), expected) << input;
}

}  // namespace
