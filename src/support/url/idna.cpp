#include "support/url/idna.hpp"

#include <unicode/uidna.h>

#include <cstdint>

#include "support/url/utf8.hpp"

namespace kelvaro::support::url::detail {
namespace {

// One processor for the whole process; ICU's UTS #46 object is immutable once opened.
const UIDNA* processor() {
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* idna =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return U_SUCCESS(status) ? idna : nullptr;
    }();
    return instance;
}

// ICU's mapping table here is Unicode 15.0's. Later revisions of UTS #46 map a few characters it
// still disallows (case pairs and compatibility ideographs kept apart for IDNA2003's sake) and
// ignore a few format characters; those are applied before ICU sees the domain. 0 = ignored.
struct Remap {
    char32_t from, last, to;  // from..last map to to.. in order
};
constexpr Remap newer_mappings[] = {
    {0x04C0, 0x04C0, 0x04CF},    {0x10A0, 0x10C5, 0x2D00},   {0x180E, 0x180E, 0},
    {0x1E9E, 0x1E9E, 0x00DF},    {0x206A, 0x206F, 0},        {0x2132, 0x2132, 0x214E},
    {0x2183, 0x2183, 0x2184},    {0x2F868, 0x2F868, 0x36FC}, {0x2F874, 0x2F874, 0x5F53},
    {0x2F91F, 0x2F91F, 0x243AB}, {0x2F95F, 0x2F95F, 0x7AEE}, {0x2F9BF, 0x2F9BF, 0x45D7},
};

// `domain` is valid UTF-8.
std::string apply_newer_mappings(std::string_view domain) {
    std::string out;
    out.reserve(domain.size());
    for (std::size_t i = 0; i < domain.size();) {
        const std::size_t start = i;
        const char32_t c = next_code_point(domain, i);
        const Remap* remap = nullptr;
        for (const Remap& r : newer_mappings) {
            if (c >= r.from && c <= r.last) remap = &r;
        }
        if (remap == nullptr) {
            out.append(domain.substr(start, i - start));
        } else if (remap->to != 0) {
            append_utf8(out, remap->to + (c - remap->from));
        }
    }
    return out;
}

// Errors of rules the URL parser does not apply: hyphen placement and DNS lengths.
constexpr std::uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                         UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                         UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::expected<std::string, UrlError> unicode_to_ascii(std::string_view domain) {
    const UIDNA* idna = processor();
    if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
        return std::unexpected(UrlError::domain_to_ascii);
    }
    std::string out(domain.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                   static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status) || (info.errors & ~ignored_errors) != 0) break;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::unexpected(UrlError::domain_to_ascii);
}

bool is_forbidden_domain_code_point(unsigned char c) {
    using namespace std::string_view_literals;
    return c < 0x20 || c == 0x7F || " #%/:<>?@[\\]^|"sv.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
    std::string result;
    if (is_ascii(domain)) {
        result.reserve(domain.size());
        for (const char c : domain) result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    } else {
        auto mapped = unicode_to_ascii(apply_newer_mappings(domain));
        if (!mapped) return mapped;
        result = std::move(*mapped);
    }
    if (result.empty()) return std::unexpected(UrlError::domain_to_ascii);
    for (const char c : result) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return std::unexpected(UrlError::host_invalid_code_point);
        }
    }
    return result;
}

}  // namespace kelvaro::support::url::detail
