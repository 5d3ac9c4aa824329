/*
 * Converts labels between code points and Punycode. Both directions walk the non-ASCII code points
 * in rising order and express each as a distance from the previous state, written in digits of
 * varying weight. They share the bias rules in adapt() and threshold(), and must update the bias
 * at the same moments, or the digits would be read with the wrong weights.
 */
#include "support/unicode/punycode.hpp"

#include <cstdint>

namespace kelvaro::support::unicode {
namespace {

constexpr std::uint32_t base = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;
constexpr std::uint32_t initial_bias = 72, initial_n = 0x80;
constexpr std::uint32_t max_value = 0x7FFFFFFF;

// Picks the bias for the next number from the size of the last one. For the first number of
// "bücher", delta 745 with 6 points becomes 1, and the result is 36 * 1 / 39 = 0.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((base - t_min) * t_max) / 2) {
        delta /= base - t_min;
        k += base;
    }
    return k + (base - t_min + 1) * delta / (delta + skew);
}

char digit_char(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int digit_value(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
}

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    return k <= bias ? t_min : k >= bias + t_max ? t_max : k - bias;
}

}  // namespace

bool append_punycode(std::string& out, std::u32string_view label) {
    if (label.size() > punycode_max_code_points) return false;
    std::uint32_t basic = 0;
    for (const char32_t c : label) {
        if (c > 0x10FFFF) return false;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++basic;
        }
    }
    // Written even when nothing follows, so "abc" becomes "abc-"; without ASCII there is no
    // delimiter.
    if (basic > 0) out += '-';
    const auto total = static_cast<std::uint32_t>(label.size());
    std::uint32_t n = initial_n, delta = 0, bias = initial_bias, handled = basic;
    while (handled < total) {
        // Finds the smallest code point not yet handled. The start value is the largest one
        // allowed, so a label whose last open code point is U+10FFFF still gets the right answer.
        std::uint32_t m = 0x10FFFF;
        for (const char32_t c : label) {
            if (c >= n && c < m) m = c;
        }
        // Dividing the limit tests the product below without computing it, so it cannot overflow
        // first.
        if (m - n > (max_value - delta) / (handled + 1)) return false;
        delta += (m - n) * (handled + 1);
        n = m;
        for (const char32_t c : label) {
            if (c < n && ++delta == 0) return false;
            if (c != n) continue;
            // For "bücher" delta is (252 - 128) * 6 + 1 = 745, which gives the digits 10, 21 and
            // 0, so the output is "bcher-kva".
            std::uint32_t q = delta;
            for (std::uint32_t k = base;; k += base) {
                const std::uint32_t t = threshold(k, bias);
                if (q < t) break;
                out += digit_char(t + (q - t) % (base - t));
                q = (q - t) / (base - t);
            }
            out += digit_char(q);
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return true;
}

std::optional<std::u32string> decode_punycode(std::string_view encoded) {
    std::u32string out;
    const std::size_t delimiter = encoded.rfind('-');
    // The last hyphen is the delimiter, as earlier ones belong to the ASCII part. A sole hyphen at
    // the front is not skipped but read as a digit, which fails.
    const std::size_t basic = delimiter == std::string_view::npos ? 0 : delimiter;
    if (basic > punycode_max_code_points) return std::nullopt;
    for (std::size_t j = 0; j < basic; ++j) {
        const auto c = static_cast<unsigned char>(encoded[j]);
        if (c >= 0x80) return std::nullopt;
        out += c;
    }
    std::uint32_t n = initial_n, i = 0, bias = initial_bias;
    for (std::size_t in = basic > 0 ? basic + 1 : 0; in < encoded.size();) {
        const std::uint32_t old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            // A number ends only at a digit below its threshold, so input that stops earlier is
            // refused.
            if (in >= encoded.size()) return std::nullopt;
            const int digit = digit_value(encoded[in++]);
            if (digit < 0) return std::nullopt;
            const auto d = static_cast<std::uint32_t>(digit);
            if (d > (max_value - i) / w) return std::nullopt;
            i += d * w;
            const std::uint32_t t = threshold(k, bias);
            if (d < t) break;
            if (w > max_value / (base - t)) return std::nullopt;
            w *= base - t;
        }
        if (out.size() + 1 > punycode_max_code_points) return std::nullopt;
        const auto points = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, points, old_i == 0);
        if (i / points > max_value - n) return std::nullopt;
        // `i` packs two values: the quotient advances the code point and the remainder is the
        // position. "bcher-kva" gives 745 with 6 points: 128 + 124 = U+00FC at index 1.
        n += i / points;
        i %= points;
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

}  // namespace kelvaro::support::unicode
