/*
 * Turns each group of four bytes into five base-85 digits and back, with the first byte and the
 * first digit the most significant. Both directions refuse a length that is not a whole number of
 * groups, give an empty result for empty input and report failure as text; a failed decode returns
 * none of the bytes already made.
 */
#include "support/z85.hpp"

#include <array>
#include <cstdint>

namespace kelvaro::support {
namespace {

constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// The inverse of alphabet, built at compile time. Bytes that are not digits hold -1, since 0 is
// the value of the digit '0'.
constexpr std::array<int, 256> decoder = [] {
    std::array<int, 256> d{};
    d.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) d[static_cast<unsigned char>(alphabet[i])] = int(i);
    return d;
}();

}  // namespace

std::expected<std::string, std::string> z85_encode(std::span<const std::byte> data) {
    if (data.size() % 4 != 0) return std::unexpected("z85: input length must be a multiple of 4");
    std::string out;
    out.reserve(data.size() / 4 * 5);
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | std::to_integer<std::uint32_t>(data[i + k]);
        char chunk[5];
        // The remainders come out lowest digit first, so the chunk is filled from the back.
        for (int k = 4; k >= 0; --k) chunk[k] = alphabet[v % 85], v /= 85;
        out.append(chunk, 5);
    }
    return out;
}

std::expected<std::vector<std::byte>, std::string> z85_decode(std::string_view text) {
    if (text.size() % 5 != 0) return std::unexpected("z85: input length must be a multiple of 5");
    std::vector<std::byte> out;
    out.reserve(text.size() / 5 * 4);
    for (std::size_t i = 0; i < text.size(); i += 5) {
        // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum needs 64
        // bits for the range check below to see the excess.
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            int d = decoder[static_cast<unsigned char>(text[i + k])];
            if (d < 0) return std::unexpected("z85: invalid character");
            v = v * 85 + unsigned(d);
        }
        if (v > 0xffffffffu) return std::unexpected("z85: group out of range");
        for (int k = 3; k >= 0; --k) out.push_back(std::byte(v >> (8 * k) & 0xff));
    }
    return out;
}

}  // namespace kelvaro::support
