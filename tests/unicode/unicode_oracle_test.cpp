// The program's own Unicode tables and domain processing against ICU: every code point, alone and
// in contexts that bring in the bidi, joiner and composition rules, then random domains.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <random>
#include <string>
#include <vector>

#include "icu_oracle.hpp"
#include "support/unicode/character.hpp"
#include "support/unicode/punycode.hpp"
#include "support/unicode/uts46.hpp"
#include "support/url/utf8.hpp"

namespace {

namespace unicode = kelvaro::support::unicode;
using kelvaro::support::url::detail::append_utf8;

// Surrogates are not characters and have no UTF-8 form, so the loops that build UTF-8 input leave
// them out.
bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

std::string utf8(std::u32string_view text) {
    std::string out;
    for (const char32_t c : text) append_utf8(out, c);
    return out;
}

// Lists code points for failure messages, stopping after 40 so that labels of thousands stay
// readable; the size given then is in bytes, not code points.
std::string hex(std::string_view text) {
    std::string out;
    std::size_t i = 0, shown = 0;
    while (i < text.size()) {
        if (++shown > 40) return out + " ... (" + std::to_string(text.size()) + " bytes)";
        char buffer[16];
        // next_code_point moves `i` forward, which is what ends the loop. A space, at most six
        // digits and the terminator need 8 of the 16 bytes.
        std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ",
                      unsigned(kelvaro::support::url::detail::next_code_point(text, i)));
        out += buffer;
    }
    return out;
}

// Compares ours and ICU's ToASCII; at most a few differences are reported in full.
struct Comparison {
    int differences = 0;
    void check(const std::string& input) {
        const auto ours = unicode::uts46_to_ascii(input);
        const auto icu = kelvaro::test::icu_to_ascii(input);
        // Optionals are compared: two refusals agree whatever their reasons, while a refusal
        // against a result, or two different results, counts as a difference.
        if (ours == icu) return;
        // Counting goes on after the twelfth report, so the total that the tests compare with 0
        // covers the unreported differences too.
        if (++differences <= 12) {
            const auto shown = [](const std::optional<std::string>& r) {
                return r ? "\"" + r->substr(0, 120) + (r->size() > 120 ? "...\"" : "\"") : std::string("(error)");
            };
            ADD_FAILURE() << "input " << hex(input) << "\n  ours " << shown(ours) << "\n  ICU  " << shown(icu);
        }
    }
};

// Indexed by the number of our own bidi class, so the order must follow that enum. ICU numbers its
// classes differently, which rules out a plain cast: the Arabic letter class is at index 2 here
// but is 13 in ICU.
constexpr UCharDirection icu_bidi[] = {U_LEFT_TO_RIGHT,
                                       U_RIGHT_TO_LEFT,
                                       U_RIGHT_TO_LEFT_ARABIC,
                                       U_EUROPEAN_NUMBER,
                                       U_EUROPEAN_NUMBER_SEPARATOR,
                                       U_EUROPEAN_NUMBER_TERMINATOR,
                                       U_ARABIC_NUMBER,
                                       U_COMMON_NUMBER_SEPARATOR,
                                       U_DIR_NON_SPACING_MARK,
                                       U_BOUNDARY_NEUTRAL,
                                       U_BLOCK_SEPARATOR,
                                       U_SEGMENT_SEPARATOR,
                                       U_WHITE_SPACE_NEUTRAL,
                                       U_OTHER_NEUTRAL,
                                       U_LEFT_TO_RIGHT_EMBEDDING,
                                       U_LEFT_TO_RIGHT_OVERRIDE,
                                       U_RIGHT_TO_LEFT_EMBEDDING,
                                       U_RIGHT_TO_LEFT_OVERRIDE,
                                       U_POP_DIRECTIONAL_FORMAT,
                                       U_LEFT_TO_RIGHT_ISOLATE,
                                       U_RIGHT_TO_LEFT_ISOLATE,
                                       U_FIRST_STRONG_ISOLATE,
                                       U_POP_DIRECTIONAL_ISOLATE};
// Indexed in the same way by the value of unicode::joining_type; reordering that enum means
// reordering this table.
constexpr UJoiningType icu_joining[] = {U_JT_NON_JOINING,  U_JT_JOIN_CAUSING,  U_JT_DUAL_JOINING,
                                        U_JT_LEFT_JOINING, U_JT_RIGHT_JOINING, U_JT_TRANSPARENT};

TEST(UnicodeOracle, PropertiesOfEveryCodePoint) {
    int differences = 0;
    // Surrogates stay in this loop, because properties are looked up by number and no UTF-8 is
    // involved.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const auto cp = UChar32(c);
        // The comparisons stop at the first that fails, so a report names the code point but not
        // the property that differs.
        const bool same =
            icu_bidi[int(unicode::bidi_class(c))] == u_charDirection(cp) &&
            icu_joining[int(unicode::joining_type(c))] == UJoiningType(u_getIntPropertyValue(cp, UCHAR_JOINING_TYPE)) &&
            unicode::combining_class(c) == u_getCombiningClass(cp) &&
            unicode::is_mark(c) == ((U_GET_GC_MASK(cp) & U_GC_M_MASK) != 0) &&
            unicode::is_letter_or_digit(c) == kelvaro::test::icu_letter_or_digit(c);
        if (!same && ++differences <= 12) ADD_FAILURE() << "properties of U+" << std::hex << unsigned(c);
    }
    EXPECT_EQ(differences, 0);
}

// Mapping and NFC, against ICU's UTS #46 normaliser, one code point at a time and after a letter
// and before a combining mark (where composition happens).
TEST(UnicodeOracle, MappingOfEveryCodePoint) {
    UErrorCode status = U_ZERO_ERROR;
    // This instance does the mapping and the composition in one step, as append_domain_mapping
    // does. It belongs to ICU and must not be deleted.
    const icu::Normalizer2* uts46 = icu::Normalizer2::getInstance(nullptr, "uts46", UNORM2_COMPOSE, status);
    ASSERT_TRUE(U_SUCCESS(status));
    int differences = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (is_surrogate(c)) continue;
        // The second text shows what the code point does to its neighbours. With the soft hyphen
        // U+00AD, which maps to nothing, the e and the acute U+0301 meet and must compose to
        // U+00E9.
        for (const std::u32string& text : {std::u32string{c}, std::u32string{U'e', c, 0x0301}}) {
            std::u32string ours;
            unicode::append_domain_mapping(ours, text);
            // Only ICU's input gets the newer mappings; our tables already contain them, so `ours`
            // starts from the plain text.
            const std::string input = kelvaro::test::apply_newer_mappings(utf8(text));
            std::string icu;
            uts46->normalize(icu::UnicodeString::fromUTF8(input), status).toUTF8String(icu);
            if (utf8(ours) != icu && ++differences <= 12) {
                ADD_FAILURE() << "mapping of " << hex(utf8(text)) << ": ours " << hex(utf8(ours)) << ", ICU "
                              << hex(icu);
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(UnicodeOracle, ToAsciiOfEveryCodePointInContexts) {
    // Around the code point: plain labels, right-to-left labels (bidi rule), a virama and joining
    // letters (joiner rule), an ASCII label beside it, a Punycode label.
    const std::u32string contexts[][2] = {
        {U"", U""},       {U"a", U"b"},           {U"\u05D0", U""},
        {U"", U"\u0627"}, {U"\u0915\u094D", U""}, {U"\u0628", U"\u0628"},
        {U"1.", U""},     {U"xn--zca.", U".a"},
    };
    Comparison comparison;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (is_surrogate(c)) continue;
        // Eight contexts for 1,112,064 code points make about 8.9 million domains. One example:
        // U+05D0 after "1." makes the whole domain right-to-left, and the bidi rule then refuses
        // the label "1" because it starts with a digit.
        for (const auto& [before, after] : contexts) comparison.check(utf8(before + c + after));
    }
    EXPECT_EQ(comparison.differences, 0);
}

// Code points that exercise the rules, and random ones.
std::u32string random_label(std::mt19937& random) {
    // The set includes other full stops, such as U+3002, which are mapped to a dot, so one random
    // label can turn into several.
    static const std::u32string interesting =
        U"ab0-_X\u00DF\u03C2\u0130\u00AD\u034F\u200C\u200D\u0301\u0308\u0323\u0327\u0344\u094D\u0915\u0958"
        U"\u0627\u0628\u0644\u0640\u064B\u0660\u06F0\u05D0\u05B0\u0031\u3002\uFF0E\uFF61\u1100\u1161\u11A8"
        U"\uAC00\uAC01\u1E9E\u04C0\u10A0\u180E\u2132\uFFFD\u2488\u00BD\uFB01\u1E0A\u0F71\u0F72\u0F73\u0FB5"
        U"\u0E01\u0E3A\U0002F868\U0001D15E\U0001E900\U000E0100";
    std::uniform_int_distribution<int> length(1, 7), kind(0, 9);
    std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
    std::uniform_int_distribution<char32_t> any(0x80, 0x10FFFF);
    std::u32string label;
    for (int n = length(random); n > 0; --n) {
        const int k = kind(random);
        // Seven draws in ten come from the set above, two from U+0080 to U+2FFF, where 0x80 +
        // 0x2F7F is the top, and one from the whole range above ASCII.
        char32_t c = k < 7 ? interesting[pick(random)] : k < 9 ? char32_t(0x80 + random() % 0x2F80) : any(random);
        // Replacing a surrogate, rather than drawing again, keeps the label at its chosen length
        // and the text encodable.
        if (is_surrogate(c)) c = U'a';
        label += c;
    }
    return label;
}

TEST(UnicodeOracle, ToAsciiOfRandomDomains) {
    // The engine's sequence is fixed by the C++ standard, but the way distributions use it is not,
    // so another standard library may produce other domains from this seed.
    std::mt19937 random(18);  // NOLINT(bugprone-random-generator-seed): the same domains on every run
    Comparison comparison;
    for (int n = 0; n < 200000; ++n) {
        std::string domain;
        for (int labels = 1 + int(random() % 3); labels > 0; --labels) {
            const std::u32string label = random_label(random);
            if (random() % 4 == 0) {
                // A Punycode label: a proper encoding, or one with a digit changed.
                std::string encoded;
                // A refused label is skipped together with its dot, so a domain can be shorter
                // than planned, end in a dot or be empty; both sides get the same input in any
                // case.
                if (!unicode::append_punycode(encoded, label)) continue;
                // One encoding in three has a character overwritten, which may make it
                // undecodable, decode to something else or leave it as it was.
                if (random() % 3 == 0 && !encoded.empty()) encoded[random() % encoded.size()] = "a9-"[random() % 3];
                domain += "xn--" + encoded;
            } else {
                domain += utf8(label);
            }
            if (labels > 1) domain += '.';
        }
        comparison.check(domain);
    }
    EXPECT_EQ(comparison.differences, 0);
}

// Punycode's limit of 1000 code points a label, on both sides of it, encoding and decoding (the
// decoded labels here are invalid or short for ICU too, which decodes labels of any length).
TEST(UnicodeOracle, ToAsciiOfLongLabels) {
    Comparison comparison;
    // The first three lengths lie around the 63 characters DNS allows in a label, the others
    // around the limit of 1000, with 4000 far beyond it.
    for (const std::size_t length : {62, 63, 64, 998, 999, 1000, 1001, 4000}) {
        const std::u32string label(length, U'\u00E9');
        comparison.check(utf8(label));
        // The label has one code point more than `length`, so 999 lands on the limit and 1000 just
        // past it.
        comparison.check("a." + utf8(U"\u00E9" + std::u32string(length, U'b')));
        std::string encoded;
        // One code point fewer than `length`: 1001 encodes exactly 1000. When the encoder refuses,
        // as it must for 3999, there is no label to compare.
        if (unicode::append_punycode(encoded, std::u32string(length - 1, U'\u00E9'))) {
            comparison.check("\u00E9.xn--" + encoded);
        }
        // Here the label is written by hand, so decoding is tested past the point where our
        // encoder stops. The letters before the last hyphen are copied as they stand and the
        // digits after it insert more, so the decoded label is longer than `length`.
        comparison.check("\u00E9.xn--" + std::string(length, 'a') + "-9ba");
    }
    EXPECT_EQ(comparison.differences, 0);
}

}  // namespace
