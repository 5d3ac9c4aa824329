/*
 * Looks up character properties in the generated tables and maps domain text to its normalised
 * form. The mapping replaces each code point by its table sequence, inserts the results in
 * canonical order as they arrive, and then composes the appended part in place. Composition relies
 * on that order, so it must come last.
 */
#include "support/unicode/character.hpp"

#include <algorithm>

#include "support/unicode/tables.hpp"

namespace kelvaro::support::unicode {
namespace {

// tables::entry indexes without a bound, so larger values are replaced before the lookup.
const tables::Properties& properties(char32_t c) {
    return tables::properties[tables::entry(c <= 0x10FFFF ? c : 0xFFFD).properties];
}

// Hangul syllables compose and decompose by arithmetic.
constexpr char32_t s_base = 0xAC00, l_base = 0x1100, v_base = 0x1161, t_base = 0x11A7;
constexpr char32_t l_count = 19, v_count = 21, t_count = 28, s_count = l_count * v_count * t_count;

// The composition of `first` and `second`, or 0.
char32_t compose(char32_t first, char32_t second) {
    // Unsigned subtraction wraps for values below the base, so one comparison tests both ends of
    // the range. U+1112 with U+1161 gives (18 * 21 + 0) * 28 = 0x2958, hence U+D558.
    if (first - l_base < l_count && second - v_base < v_count) {
        return s_base + ((first - l_base) * v_count + (second - v_base)) * t_count;
    }
    // Only a syllable without a trailing consonant can take one. Index 0 means "none", so `t_base`
    // itself is not accepted: U+D558 with U+11AB gives U+D55C.
    if (first - s_base < s_count && (first - s_base) % t_count == 0 && second - t_base - 1 < t_count - 1) {
        return first + (second - t_base);
    }
    const tables::Composition* begin = tables::compositions;
    const tables::Composition* end = begin + tables::composition_count;
    const auto* found = std::lower_bound(begin, end, std::pair{first, second}, [](const auto& entry, const auto& key) {
        return entry.first < key.first || (entry.first == key.first && entry.second < key.second);
    });
    return found != end && found->first == first && found->second == second ? found->composite : 0;
}

// Appends `c` to the decomposed text `out`, keeping combining marks in canonical order.
void append_ordered(std::u32string& out, char32_t c) {
    const std::uint8_t ccc = properties(c).combining_class;
    out.push_back(c);
    if (ccc == 0) return;
    std::size_t i = out.size() - 1;
    while (i > 0) {
        const std::uint8_t before = properties(out[i - 1]).combining_class;
        // Equal classes stop the move, so such marks keep their order, and a class of 0 stops it
        // too, so no mark crosses a starter. U+0301 (230) followed by U+0323 (220) is swapped.
        if (before <= ccc) break;
        std::swap(out[i - 1], out[i]);
        --i;
    }
}

// Canonical composition of out[from, end), in place (the algorithm of UAX #15).
void compose_from(std::u32string& out, std::size_t from) {
    if (out.size() - from < 2) return;
    std::size_t starter = from;
    // Class of the last code point kept after the starter; 0 when that is the starter itself, and
    // above every class while the text has not reached a starter yet.
    int last_class = properties(out[from]).combining_class == 0 ? 0 : 256;
    // `write` never passes `read`, so no unread code point is overwritten.
    std::size_t write = from + 1;
    for (std::size_t read = from + 1; read < out.size(); ++read) {
        const char32_t c = out[read];
        const auto& p = properties(c);
        const int ccc = p.combining_class;
        // A mark with a kept mark of the same or a higher class before it is blocked from the
        // starter. A composed mark is dropped without touching `last_class`, so the next one is
        // still compared with the last mark kept.
        if ((p.flags & tables::combines_back) && (last_class < ccc || last_class == 0)) {
            if (const char32_t composite = compose(out[starter], c)) {
                out[starter] = composite;
                continue;
            }
        }
        if (ccc == 0) starter = write;
        last_class = ccc;
        out[write++] = c;
    }
    out.resize(write);
}

}  // namespace

BidiClass bidi_class(char32_t c) { return BidiClass(properties(c).bidi_class); }
JoiningType joining_type(char32_t c) { return JoiningType(properties(c).joining_type); }
std::uint8_t combining_class(char32_t c) { return properties(c).combining_class; }
bool is_mark(char32_t c) { return (properties(c).flags & tables::mark) != 0; }
bool is_letter_or_digit(char32_t c) { return (properties(c).flags & tables::letter_or_digit) != 0; }

void append_domain_mapping(std::u32string& out, std::u32string_view text) {
    const std::size_t from = out.size();
    bool may_compose = false;
    for (char32_t c : text) {
        if (c > 0x10FFFF) c = 0xFFFD;
        const tables::Entry& entry = tables::entry(c);
        // A replacement is appended as the table gives it and is not mapped a second time.
        if (entry.sequence == 0) {
            may_compose |= (tables::properties[entry.properties].flags & tables::combines_back) != 0;
            append_ordered(out, c);
        } else if (entry.sequence != 0xFFFF) {
            const tables::Sequence& s = tables::sequences[entry.sequence];
            for (std::uint32_t k = 0; k < s.length; ++k) {
                const char32_t m = tables::sequence_code_points[s.offset + k];
                may_compose |= (properties(m).flags & tables::combines_back) != 0;
                append_ordered(out, m);
            }
        }
    }
    // Text without a code point that combines with an earlier one, such as plain ASCII, cannot
    // change here, so the pass is skipped.
    if (may_compose) compose_from(out, from);
}

}  // namespace kelvaro::support::unicode
