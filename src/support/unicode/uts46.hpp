#pragma once
// Domain to ASCII (UTS #46 ToASCII) with the options the URL Standard uses: nontransitional,
// CheckHyphens false, CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules false,
// VerifyDnsLength false, IgnoreInvalidPunycode false. Safe from any thread.
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::support::unicode {

// `domain` is well-formed UTF-8. Nothing when processing records an error: a disallowed code
// point, invalid Punycode, an "xn--" label that does not decode to a valid, normalised label, a
// label starting with a combining mark, a bidi rule (RFC 5893) or joiner rule (RFC 5892) broken.
// Empty labels and hyphen placement are not errors; labels and the domain have no length limit
// beyond Punycode's own: a label of more than 1000 code points fails, encoded or decoded.
[[nodiscard]] std::optional<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace kelvaro::support::unicode
