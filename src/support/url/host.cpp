/*
 * Parses the host part of a URL and writes addresses in their canonical text. Bracketed input is
 * IPv6; an opaque host is only checked and percent-encoded; anything else is decoded, mapped to
 * ASCII and then tested for being an IPv4 address. The address parsers return nothing on bad
 * input, and parse_host turns that into the matching error.
 */
#include "support/url/host.hpp"

#include <vector>

#include "support/url/idna.hpp"
#include "support/url/percent_encode.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::support::url::detail {
namespace {

int hex_digit(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_forbidden_host_code_point(char c) {
    using namespace std::string_view_literals;
    // The list starts with a NUL, so it needs the sized literal; as a plain C string it would be
    // empty.
    return "\0\t\n\r #/:<>?@[\\]^|"sv.find(c) != std::string_view::npos;
}

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// One IPv4 part: decimal, "0x" hex or "0" octal. Values saturate above 2^32, which no valid
// address reaches.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    if (input.empty()) return std::nullopt;
    int radix = 10;
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        // "0x" with no digits after it passes the loop below and counts as 0.
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    constexpr std::uint64_t cap = std::uint64_t{1} << 33;
    std::uint64_t value = 0;
    for (const char c : input) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= radix) return std::nullopt;
        // The cap of 2^33 leaves ample room in 64 bits for one more digit, so input of any length
        // cannot wrap round to a small, valid value.
        value = std::min(cap, value * radix + digit);
    }
    return value;
}

// Whether a domain must be read as an IPv4 address: its last label is a number.
bool ends_in_number(std::string_view domain) {
    auto parts = split_dots(domain);
    if (parts.back().empty()) {
        // One trailing dot is ignored, but an empty domain has no last label to look at.
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

}  // namespace

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
    auto parts = split_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parse_ipv4_number(part);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return std::nullopt;
    }
    // The last number fills all bytes the others leave. "127.1" has two numbers, so the last may
    // go up to 2^24 - 1, and the address is 127.0.0.1.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
    std::array<std::uint16_t, 8> address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reading past the end yields `eof`, so the look-ahead below needs no bounds checks.
    const auto at = [&](std::size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : eof; };

    if (at(p) == ':') {
        if (at(p + 1) != ':') return std::nullopt;
        p += 2;
        // `compress` is the index just after the "::", which uses up one piece itself and so
        // stands for at least one zero group.
        compress = ++piece;
    }
    while (at(p) != eof) {
        if (piece == 8) return std::nullopt;
        if (at(p) == ':') {
            // The colon after a group is consumed with that group, so one found here is the second
            // of a "::". Two of those would be ambiguous.
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // A fifth hex digit is left unread and then refused below as an unexpected character.
        while (length < 4 && hex_digit(at(p)) >= 0) {
            value = value * 16 + hex_digit(at(p));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            if (length == 0) return std::nullopt;
            // The digits just read as hex are the first decimal number of an embedded IPv4
            // address, so go back and read them again. It needs two pieces, hence the limit of 6.
            p -= length;
            if (piece > 6) return std::nullopt;
            int numbers_seen = 0;
            while (at(p) != eof) {
                if (numbers_seen > 0) {
                    if (at(p) != '.' || numbers_seen >= 4) return std::nullopt;
                    ++p;
                }
                if (!is_digit(at(p))) return std::nullopt;
                int ipv4_piece = -1;
                while (is_digit(at(p))) {
                    const int number = at(p) - '0';
                    // A digit after a leading 0 is refused, so "01" is no IPv4 part here, unlike
                    // in parse_ipv4.
                    if (ipv4_piece == 0) return std::nullopt;
                    ipv4_piece = ipv4_piece < 0 ? number : ipv4_piece * 10 + number;
                    if (ipv4_piece > 255) return std::nullopt;
                    ++p;
                }
                // Two decimal numbers share a piece: 192.168 gives 192 * 256 + 168 = 0xC0A8.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return std::nullopt;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end, as in "1:", is an error; in "1::" the next character is
            // another colon and the loop goes on.
            if (at(p) == eof) return std::nullopt;
        } else if (at(p) != eof) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // Moves the pieces after the "::" to the end, last one first, leaving zeros in the gap.
        // "1::2:3" has them at 2 and 3, and they go to 6 and 7. With seven groups before the "::"
        // there is nothing to move.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) out += '.';
    }
    return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces) {
    // The first longest run of two or more zero pieces is written as "::".
    std::size_t best_start = 8, best_length = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        if (j - i > best_length) {
            best_start = i;
            best_length = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == best_start) {
            // The group before has already written its colon, so one more completes the "::"; at
            // the start there is no such group.
            out += i == 0 ? "::" : ":";
            i += best_length - 1;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (pieces[i] >> shift) & 0xF;
            // Skips leading zeros but not the last digit, so a zero piece is written as "0".
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            out += hex[digit];
        }
        if (i != 7) out += ':';
    }
    return out;
}

std::expected<Host, UrlError> parse_host(std::string_view input, bool opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return std::unexpected(UrlError::ipv6_invalid);
        const auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address) return std::unexpected(UrlError::ipv6_invalid);
        Host host{HostKind::ipv6, "["};
        host.text += serialize_ipv6(*address);
        host.text += ']';
        return host;
    }
    if (opaque) {
        // An opaque host is not percent-decoded: "%" is not in the forbidden list, so escapes are
        // allowed to stand.
        for (const char c : input) {
            if (is_forbidden_host_code_point(c)) return std::unexpected(UrlError::host_invalid_code_point);
        }
        if (input.empty()) return Host{};
        Host host{HostKind::opaque, {}};
        percent_encode(host.text, input, EncodeSet::c0_control);
        return host;
    }
    std::string domain;
    // Decoding precedes the mapping so that "%41" is treated like "A". The decoded bytes need not
    // be valid UTF-8, hence the detour through append_valid_utf8.
    append_valid_utf8(domain, percent_decode(input));
    auto ascii = domain_to_ascii(domain);
    if (!ascii) return std::unexpected(ascii.error());
    if (ends_in_number(*ascii)) {
        const auto address = parse_ipv4(*ascii);
        if (!address) return std::unexpected(UrlError::ipv4_invalid);
        return Host{HostKind::ipv4, serialize_ipv4(*address)};
    }
    return Host{HostKind::domain, std::move(*ascii)};
}

}  // namespace kelvaro::support::url::detail
