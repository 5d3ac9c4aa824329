/*
 * Decides which bytes are percent-encoded and reverses the encoding. A table built at compile time
 * holds one bit per encode set for every byte value, so a membership test is one lookup and one
 * mask. Encoding goes byte by byte through that test, while decoding ignores the sets and looks
 * for a percent sign with two hex digits.
 */
#include "support/url/percent_encode.hpp"

#include <array>

namespace kelvaro::support::url::detail {
namespace {

constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(set); }

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const bool c0 = b < 0x20 || b > 0x7E;
        const bool fragment = c0 || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
        const bool query = c0 || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
        const bool special_query = query || b == '\'';
        const bool path = query || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
        const bool userinfo =
            path || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') || b == '|';
        const bool component = userinfo || (b >= '$' && b <= '&') || b == '+' || b == ',';
        // A byte may be in several sets, so the bits are combined: '?' gets path, userinfo and
        // component, but neither query nor fragment.
        std::uint8_t mask = 0;
        if (c0) mask |= bit(EncodeSet::c0_control);
        if (fragment) mask |= bit(EncodeSet::fragment);
        if (query) mask |= bit(EncodeSet::query);
        if (special_query) mask |= bit(EncodeSet::special_query);
        if (path) mask |= bit(EncodeSet::path);
        if (userinfo) mask |= bit(EncodeSet::userinfo);
        if (component) mask |= bit(EncodeSet::component);
        table[b] = mask;
    }
    return table;
}

constexpr auto table = make_table();

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) { return (table[byte] & bit(set)) != 0; }

void percent_encode(std::string& out, std::string_view bytes, EncodeSet set) {
    for (const char c : bytes) percent_encode_byte(out, static_cast<unsigned char>(c), set);
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first, so a '%' among the last two bytes is copied unchanged.
        // "%41" gives 4 * 16 + 1 = 65, 'A'. Decoded bytes are not examined again: "%2541" becomes
        // "%41".
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace kelvaro::support::url::detail
