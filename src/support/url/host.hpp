#pragma once
// The host parser: domains (through IDNA), IPv4 in all its number forms, bracketed IPv6,
// and the opaque hosts of non-special URLs. Hosts are kept in their serialized form.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/url/url.hpp"

namespace kelvaro::support::url::detail {

// What the parsers read past the end of their input, and the ASCII digits.
inline constexpr int eof = -1;
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

struct Host {
    HostKind kind = HostKind::empty;
    std::string text;  // serialized: "example.com", "10.0.0.1", "[::1]", "" for the empty host
};

// `opaque` selects the opaque-host parser (non-special URLs) for input without brackets.
[[nodiscard]] std::expected<Host, UrlError> parse_host(std::string_view input, bool opaque);

[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input);
[[nodiscard]] std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces);

}  // namespace kelvaro::support::url::detail
