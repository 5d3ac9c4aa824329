// Windows build only, until the Unicode tables of our own land: domain to ASCII for ASCII domains;
// a domain with any other code point fails IDNA processing.
#include <string_view>

#include "support/url/idna.hpp"

namespace kelvaro::support::url::detail {

std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
    using namespace std::string_view_literals;
    if (domain.empty()) return std::unexpected(UrlError::domain_to_ascii);
    std::string out(domain);
    for (auto& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) return std::unexpected(UrlError::domain_to_ascii);
        if (u < 0x20 || u == 0x7F || " #%/:<>?@[\\]^|"sv.find(c) != std::string_view::npos)
            return std::unexpected(UrlError::host_invalid_code_point);
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    }
    return out;
}

}  // namespace kelvaro::support::url::detail
