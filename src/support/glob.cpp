/*
 * Compiles a glob pattern into a flat list of tokens and matches whole texts against it. compile()
 * resolves escapes, classes and repeated stars once, so matches() only walks tokens and bytes,
 * asking each token whether it accepts a byte.
 */
#include "support/glob.hpp"

namespace kelvaro::support {

bool Glob::Token::accepts(unsigned char c) const {
    switch (kind) {
        case Kind::Literal: return c == byte;
        case Kind::AnyOne:
        case Kind::AnyRun: return true;
        case Kind::Class: {
            bool in = false;
            for (auto [lo, hi] : ranges) in = in || (lo <= c && c <= hi);
            // For `[!a-c]`, 'b' is in a range and is refused, while 'x' is in none and is
            // accepted.
            return in != negated;
        }
    }
    return false;
}

std::expected<Glob, std::string> Glob::compile(std::string_view pattern) {
    Glob g;
    g.pattern_ = pattern;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        Token t{Token::Kind::Literal, 0, false, {}};
        if (c == '*') {
            // A run of stars becomes one token: `a**b` gives three tokens. An escaped star is a
            // Literal and does not merge.
            if (!g.tokens_.empty() && g.tokens_.back().kind == Token::Kind::AnyRun) continue;
            t.kind = Token::Kind::AnyRun;
        } else if (c == '?') {
            t.kind = Token::Kind::AnyOne;
        } else if (c == '\\') {
            if (++i == pattern.size()) return std::unexpected("glob pattern `" + g.pattern_ + "` ends with an escape");
            t.byte = static_cast<unsigned char>(pattern[i]);
        } else if (c == '[') {
            t.kind = Token::Kind::Class;
            std::size_t j = i + 1;
            if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) t.negated = true, ++j;
            bool first = true;
            // `first` makes a `]` right after the opening or the negation a member: `[]a]` accepts
            // ']' and 'a', and `[]` is unclosed.
            for (; j < pattern.size() && (pattern[j] != ']' || first); ++j, first = false) {
                auto lo = static_cast<unsigned char>(pattern[j]);
                // A '-' just before the closing bracket is no range: `[a-]` accepts 'a' and '-'.
                if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
                    auto hi = static_cast<unsigned char>(pattern[j + 2]);
                    if (hi < lo) return std::unexpected("glob pattern `" + g.pattern_ + "` has a reversed range");
                    t.ranges.emplace_back(lo, hi);
                    j += 2;
                } else {
                    t.ranges.emplace_back(lo, lo);
                }
            }
            if (j == pattern.size()) return std::unexpected("glob pattern `" + g.pattern_ + "` has an unclosed `[`");
            // Stops on the `]`, which the outer loop's own increment then passes.
            i = j;
        } else {
            t.byte = c;
        }
        g.tokens_.push_back(std::move(t));
    }
    return g;
}

bool Glob::matches(std::string_view text) const {
    // Classic two-pointer match with one backtrack point per `*`: O(pattern x text) worst case.
    std::size_t p = 0, s = 0, star = std::string::npos, mark = 0;
    while (s < text.size()) {
        const auto c = static_cast<unsigned char>(text[s]);
        // Tested before accepts(), which is true for AnyRun too and would make the star use up
        // exactly one byte.
        if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
            star = p++;
            mark = s;
        } else if (p < tokens_.size() && tokens_[p].accepts(c)) {
            ++p;
            ++s;
        } else if (star != std::string::npos) {
            // Lets the latest star take one more byte and retries after it. With `*ab` on "aab",
            // 'b' fails against the second 'a', so matching restarts at index 1 and succeeds.
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) ++p;
    // Tokens left over here each need a byte the text no longer has; an empty pattern matches only
    // empty text.
    return p == tokens_.size();
}

}  // namespace kelvaro::support
