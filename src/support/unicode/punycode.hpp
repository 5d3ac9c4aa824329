#pragma once
// Punycode (RFC 3492) for domain labels, without case annotations. Safe from any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::support::unicode {

// Longest label, in code points, either function takes. It keeps Punycode's arithmetic far from
// overflow and decoding (quadratic) cheap, and is the limit of the encoder browsers use.
inline constexpr std::size_t punycode_max_code_points = 1000;

// The Punycode form of `label` (without the "xn--" prefix), appended to `out`; false when the
// label is too long or holds a value above U+10FFFF.
[[nodiscard]] bool append_punycode(std::string& out, std::u32string_view label);

// The code points `encoded` (ASCII, without "xn--") stands for; nothing when it is not valid
// Punycode or decodes to a surrogate or a value above U+10FFFF.
[[nodiscard]] std::optional<std::u32string> decode_punycode(std::string_view encoded);

}  // namespace kelvaro::support::unicode
