#pragma once
// Character properties and the domain-name mapping of UTS #46, from the generated tables
// (Unicode 15.0, plus the few mappings of later revisions the URL parser relies on).
// Pure functions over constant data: safe from any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::support::unicode {

enum class BidiClass : std::uint8_t {
    L,
    R,
    AL,
    EN,
    ES,
    ET,
    AN,
    CS,
    NSM,
    BN,
    B,
    S,
    WS,
    ON,
    LRE,
    LRO,
    RLE,
    RLO,
    PDF,
    LRI,
    RLI,
    FSI,
    PDI
};
enum class JoiningType : std::uint8_t { U, C, D, L, R, T };

// Every function takes a code point of at most U+10FFFF; larger values are read as U+FFFD.
[[nodiscard]] BidiClass bidi_class(char32_t c);
[[nodiscard]] JoiningType joining_type(char32_t c);
[[nodiscard]] std::uint8_t combining_class(char32_t c);
// General_Category Mark (Mn, Mc, Me).
[[nodiscard]] bool is_mark(char32_t c);
// Alphabetic, or a number (General_Category Nd, Nl, No).
[[nodiscard]] bool is_letter_or_digit(char32_t c);

// Appends the UTS #46 mapping of `text` (nontransitional, without the STD3 rules; a disallowed
// code point becomes U+FFFD, an ignored one nothing), normalised to NFC.
void append_domain_mapping(std::u32string& out, std::u32string_view text);

}  // namespace kelvaro::support::unicode
