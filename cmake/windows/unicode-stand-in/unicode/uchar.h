#pragma once
// Windows build only, until the Unicode tables of our own land: the two character properties the
// event names use, answered for ASCII (every other code point is neither letter nor digit).
#include <cstdint>

using UChar32 = std::int32_t;

enum UCharCategory { U_OTHER_CATEGORY = 0, U_DECIMAL_DIGIT_NUMBER = 9, U_LETTER_NUMBER = 10, U_OTHER_NUMBER = 11 };

inline bool u_isUAlphabetic(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline std::int8_t u_charType(UChar32 c) { return c >= '0' && c <= '9' ? U_DECIMAL_DIGIT_NUMBER : U_OTHER_CATEGORY; }
