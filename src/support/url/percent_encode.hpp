#pragma once
// Percent-encoding of UTF-8 bytes by encode set, and percent-decoding.
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::support::url::detail {

// The sets nest: C0 control < fragment; C0 control < query < special query;
// query < path < userinfo < component.
enum class EncodeSet : std::uint8_t {
    c0_control = 1 << 0,
    fragment = 1 << 1,
    query = 1 << 2,
    special_query = 1 << 3,
    path = 1 << 4,
    userinfo = 1 << 5,
    component = 1 << 6,
};

[[nodiscard]] bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte` to `out`, as "%XX" when the set contains it.
inline void percent_encode_byte(std::string& out, unsigned char byte, EncodeSet set) {
    if (!in_encode_set(byte, set)) {
        out += static_cast<char>(byte);
        return;
    }
    constexpr char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

void percent_encode(std::string& out, std::string_view bytes, EncodeSet set);

// "%XX" with two hex digits becomes the byte; any other "%" stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace kelvaro::support::url::detail
