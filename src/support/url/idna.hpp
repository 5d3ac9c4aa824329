#pragma once
// Domain to ASCII for host parsing (UTS #46 processing, support/unicode).
#include <expected>
#include <string>
#include <string_view>

#include "support/url/url.hpp"

namespace kelvaro::support::url::detail {

// `domain` is valid UTF-8. ASCII input is only lower-cased; anything else is mapped,
// normalised, checked (bidi and joiner rules; hyphen and length rules are not applied) and
// Punycode-encoded. The result never contains a forbidden domain code point.
[[nodiscard]] std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain);

}  // namespace kelvaro::support::url::detail
