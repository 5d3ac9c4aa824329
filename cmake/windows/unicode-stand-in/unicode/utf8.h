#pragma once
// Windows build only, until the Unicode tables of our own land: reads one UTF-8 code point at
// s[i] (i < length), advances i past it and gives -1 for an ill-formed sequence.
#include <cstdint>

inline std::int32_t kelvaro_stand_in_u8_next(const std::uint8_t* s, std::int32_t& i, std::int32_t length) {
    const std::uint8_t lead = s[i++];
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0) return -1;
    std::int32_t c = lead & (0x3F >> extra);
    const std::int32_t start = i;
    for (int k = 0; k < extra; ++k) {
        if (i >= length || (s[i] & 0xC0) != 0x80) return -1;
        c = (c << 6) | (s[i++] & 0x3F);
    }
    static constexpr std::int32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        i = start;
        return -1;
    }
    return c;
}

#define U8_NEXT(s, i, length, c) ((c) = kelvaro_stand_in_u8_next((s), (i), (length)))
