/*
 * Turns a UTF-8 domain into its ASCII form, or nothing if a rule is broken. The whole domain is
 * mapped and normalised first, then split at dots; each label is checked and written as ASCII or
 * as Punycode. An "xn--" label is decoded for the checks alone. The bidi results are gathered in
 * one state for all labels and judged after the last, because one right-to-left label puts the
 * others under the rule too.
 */
#include "support/unicode/uts46.hpp"

#include "support/unicode/character.hpp"
#include "support/unicode/punycode.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::support::unicode {
namespace {

using url::detail::next_code_point;

// One bit per class, so a set of classes is a mask; the 23 classes fit in 32 bits.
constexpr unsigned bit(BidiClass c) { return 1u << unsigned(c); }

constexpr unsigned l_mask = bit(BidiClass::L);
constexpr unsigned r_al_mask = bit(BidiClass::R) | bit(BidiClass::AL);
constexpr unsigned rtl_label_mask = r_al_mask | bit(BidiClass::AN);
// Classes allowed in labels of either direction. B, S, WS and the embedding and isolate classes
// are in no mask, so a label holding one fails the check.
constexpr unsigned common_mask = bit(BidiClass::EN) | bit(BidiClass::ES) | bit(BidiClass::CS) | bit(BidiClass::ET) |
                                 bit(BidiClass::ON) | bit(BidiClass::BN) | bit(BidiClass::NSM);

struct BidiState {
    bool bidi_domain = false;  // some label holds R, AL or AN
    bool all_labels_ok = true;
};

// RFC 5893 section 2, conditions 1 to 6, on one non-empty label.
void check_bidi(std::u32string_view label, BidiState& state) {
    const unsigned first = bit(bidi_class(label.front()));
    unsigned all = 0;
    for (const char32_t c : label) all |= bit(bidi_class(c));
    if (all & rtl_label_mask) state.bidi_domain = true;
    unsigned last = first;  // the last code point that is not NSM
    for (std::size_t i = label.size(); i > 1; --i) {
        const unsigned m = bit(bidi_class(label[i - 1]));
        if (m != bit(BidiClass::NSM)) {
            last = m;
            break;
        }
    }
    bool ok;
    if (first & l_mask) {
        // A left-to-right label must end in a letter or European digit, trailing marks aside: "a-"
        // fails this, since the hyphen is ES.
        ok = (all & ~(l_mask | common_mask)) == 0 && (last & (l_mask | bit(BidiClass::EN))) != 0;
    } else if (first & r_al_mask) {
        const unsigned en_an = bit(BidiClass::EN) | bit(BidiClass::AN);
        // A right-to-left label may hold European or Arabic digits, but not both.
        ok = (all & ~(r_al_mask | bit(BidiClass::AN) | common_mask)) == 0 && (all & en_an) != en_an &&
             (last & (r_al_mask | en_an)) != 0;
    } else {
        ok = false;
    }
    // Only recorded, not refused: "1a" breaks the rule by starting with a digit, yet it is fine in
    // "1a.com", where no label is right-to-left.
    if (!ok) state.all_labels_ok = false;
}

constexpr std::uint8_t virama = 9;

// RFC 5892 appendix A.1 and A.2 for every joiner of the label.
bool joiners_ok(std::u32string_view label) {
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] != 0x200C && label[i] != 0x200D) continue;
        if (i == 0) return false;
        if (combining_class(label[i - 1]) == virama) continue;
        // U+200D has no other permitted context than a preceding virama; the joining test below is
        // for U+200C alone.
        if (label[i] == 0x200D) return false;
        // (Joining_Type:{L,D})(Joining_Type:T)* ZWNJ (Joining_Type:T)*(Joining_Type:{R,D})
        std::size_t j = i;
        JoiningType type = JoiningType::T;
        // If the scan reaches the edge of the label through transparent characters alone, `type`
        // is still T and the test after it fails. The same holds for the scan to the right.
        while (j > 0 && (type = joining_type(label[--j])) == JoiningType::T) {
        }
        if (type != JoiningType::L && type != JoiningType::D) return false;
        j = i + 1;
        type = JoiningType::T;
        while (j < label.size() && (type = joining_type(label[j++])) == JoiningType::T) {
        }
        if (type != JoiningType::R && type != JoiningType::D) return false;
    }
    return true;
}

bool is_ascii(std::u32string_view label) {
    for (const char32_t c : label) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Lowercase is enough, because the label comes from mapped text, where "XN--" has already become
// "xn--".
bool starts_with_ace_prefix(std::u32string_view label) {
    return label.size() >= 4 && label[0] == 'x' && label[1] == 'n' && label[2] == '-' && label[3] == '-';
}

// Checks one label of the mapped domain (an "xn--" label in its decoded form); false on an error.
bool label_ok(std::u32string_view label, BidiState& bidi) {
    if (label.empty()) return true;
    // Declared outside the branch because `label` is later pointed at it and read until the end.
    std::u32string decoded;
    const bool ace = starts_with_ace_prefix(label);
    if (ace) {
        // "xn--" alone and "xn--ascii-" are other spellings of an ASCII label: refused.
        if (label.size() == 4 || (label.size() > 5 && label.back() == '-') || !is_ascii(label)) return false;
        std::string encoded;
        for (std::size_t k = 4; k < label.size(); ++k) encoded += static_cast<char>(label[k]);
        auto result = decode_punycode(encoded);
        if (!result) return false;
        // The decoded label must be one that mapping and normalisation leave as it is.
        std::u32string again;
        append_domain_mapping(again, *result);
        if (again != *result) return false;
        decoded = std::move(*result);
        label = decoded;
        if (label.empty()) return true;
    }
    for (const char32_t c : label) {
        // The mapping puts U+FFFD in place of a disallowed code point, so this is where such input
        // is refused.
        if (c == '.' || c == 0xFFFD) return false;
    }
    if (is_mark(label.front())) return false;
    check_bidi(label, bidi);
    return joiners_ok(label);
}

}  // namespace

std::optional<std::string> uts46_to_ascii(std::string_view domain) {
    std::u32string code_points;
    code_points.reserve(domain.size());
    for (std::size_t i = 0; i < domain.size();) code_points += next_code_point(domain, i);
    std::u32string mapped;
    mapped.reserve(code_points.size());
    // Must come before the split, since mapping can create dots: the ideographic full stop U+3002
    // becomes ".".
    append_domain_mapping(mapped, code_points);

    std::string out;
    out.reserve(mapped.size() + 8);
    BidiState bidi;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = mapped.find(U'.', start);
        const std::u32string_view label =
            std::u32string_view(mapped).substr(start, dot == std::u32string::npos ? std::u32string::npos : dot - start);
        if (!label_ok(label, bidi)) return std::nullopt;
        // An "xn--" label is kept as written.
        if (starts_with_ace_prefix(label) || is_ascii(label)) {
            for (const char32_t c : label) out += static_cast<char>(c);
        } else {
            out += "xn--";
            if (!append_punycode(out, label)) return std::nullopt;
        }
        // The dot is written only when another label follows, even an empty one, so "a." keeps its
        // trailing dot.
        if (dot == std::u32string::npos) break;
        out += '.';
        start = dot + 1;
    }
    if (bidi.bidi_domain && !bidi.all_labels_ok) return std::nullopt;
    return out;
}

}  // namespace kelvaro::support::unicode
