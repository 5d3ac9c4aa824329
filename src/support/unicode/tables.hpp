#pragma once
// The Unicode data the text functions read, generated at build time (tools/unicode_tables.py).
// Read-only constants: safe from any thread.
#include <cstddef>
#include <cstdint>

namespace kelvaro::support::unicode::tables {

struct Entry {
    std::uint16_t properties;  // index into `properties`
    std::uint16_t sequence;    // 0: the code point stays; 0xFFFF: it is removed; else index into `sequences`
};

struct Properties {
    std::uint8_t bidi_class;    // BidiClass
    std::uint8_t joining_type;  // JoiningType
    std::uint8_t combining_class;
    std::uint8_t flags;  // Flag bits
};

// The code points that replace one: sequence_code_points[offset, offset + length).
struct Sequence {
    std::uint32_t offset : 24;
    std::uint32_t length : 8;
};

// Canonical composition of `first` followed by `second`; sorted by (first, second).
struct Composition {
    char32_t first, second, composite;
};

// A mapping of a later UTS #46 revision the tables apply: first..last to to.. in order (to 0: removed).
struct NewerMapping {
    char32_t first, last, to;
};

enum Flag : std::uint8_t { mark = 1, letter_or_digit = 2, combines_back = 4 };

extern const std::uint16_t top[];     // cp >> 10
extern const std::uint16_t middle[];  // blocks of 16, by (cp >> 6) & 15
extern const Entry leaves[];          // blocks of 64, by cp & 63
extern const Properties properties[];
extern const Sequence sequences[];
extern const char32_t sequence_code_points[];
extern const Composition compositions[];
extern const std::size_t composition_count;
extern const NewerMapping newer_mappings[];
extern const std::size_t newer_mapping_count;

// `c` is at most U+10FFFF.
inline const Entry& entry(char32_t c) {
    return leaves[std::size_t(middle[std::size_t(top[c >> 10]) * 16 + ((c >> 6) & 15)]) * 64 + (c & 63)];
}

}  // namespace kelvaro::support::unicode::tables
