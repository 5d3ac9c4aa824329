/*
 * Lower-cases an ASCII domain directly and sends any other through UTS #46 mapping, then puts both
 * results through the same empty check and forbidden-code-point scan.
 */
#include "support/url/idna.hpp"

#include "support/unicode/uts46.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::support::url::detail {
namespace {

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
        auto mapped = unicode::uts46_to_ascii(domain);
        if (!mapped) return std::unexpected(UrlError::domain_to_ascii);
        result = std::move(*mapped);
    }
    if (result.empty()) return std::unexpected(UrlError::domain_to_ascii);
    // The scan has to follow the mapping, because UTS #46 can turn a non-ASCII character into a
    // forbidden ASCII one: fullwidth U+FF0F maps to '/'.
    for (const char c : result) {
        if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
            return std::unexpected(UrlError::host_invalid_code_point);
        }
    }
    return result;
}

}  // namespace kelvaro::support::url::detail
