#pragma once
// ICU as the reference the program's own Unicode code is compared with (Linux only: tests and
// fuzzing). The same options and the same ignored errors as the URL parser's domain processing.
#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/unicode/tables.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::test {

// The mappings of later UTS #46 revisions our tables carry, applied before ICU (its data is 15.0).
inline std::string apply_newer_mappings(std::string_view utf8) {
    namespace tables = support::unicode::tables;
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = support::url::detail::next_code_point(utf8, i);
        const tables::NewerMapping* hit = nullptr;
        for (std::size_t k = 0; k < tables::newer_mapping_count; ++k) {
            if (c >= tables::newer_mappings[k].first && c <= tables::newer_mappings[k].last)
                hit = &tables::newer_mappings[k];
        }
        if (hit == nullptr) {
            out.append(utf8.substr(start, i - start));
        } else if (hit->to != 0) {
            support::url::detail::append_utf8(out, hit->to + (c - hit->first));
        }
    }
    return out;
}

// UTS #46 ToASCII by ICU; `utf8` is well-formed.
inline std::optional<std::string> icu_to_ascii(std::string_view utf8) {
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        return uidna_openUTS46(
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
            &status);
    }();
    constexpr std::uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                      UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                      UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    const std::string input = apply_newer_mappings(utf8);
    std::string out(input.size() * 4 + 64, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length = uidna_nameToASCII_UTF8(idna, input.data(), int32_t(input.size()), out.data(),
                                                  int32_t(out.size()), &info, &status);
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::nullopt;
    out.resize(std::size_t(length));
    return out;
}

// The event names' letter-or-digit test, as ICU answers it.
inline bool icu_letter_or_digit(char32_t c) {
    if (u_isUAlphabetic(UChar32(c))) return true;
    const auto type = u_charType(UChar32(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace kelvaro::test
