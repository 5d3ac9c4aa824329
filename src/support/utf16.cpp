/*
 * Converts text between UTF-8 and UTF-16, and UTF-16 units to and from little-endian bytes. Text
 * coming from UTF-8 is repaired first and then decoded, while both UTF-16 to UTF-8 functions share
 * convert_utf16 and differ in what an unpaired surrogate does.
 */
#include "support/utf16.hpp"

#include "support/url/utf8.hpp"

namespace kelvaro::support {

std::u16string utf8_to_utf16(std::string_view input) {
    std::string valid;
    url::detail::append_valid_utf8(valid, input);
    std::u16string out;
    // Enough for the whole result, as no sequence yields more units than it has bytes (four bytes
    // make two units).
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        char32_t c = url::detail::next_code_point(valid, i);
        if (c < 0x10000) {
            out.push_back(char16_t(c));
        } else {
            // U+1F600 leaves F600, whose top bits 3D and low ten bits 200 make the pair D83D DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

namespace {

// UTF-8 of `input`; an unpaired surrogate ends the conversion (false) or becomes U+FFFD.
bool convert_utf16(std::u16string_view input, std::string& out, bool replace) {
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        char32_t c = input[i];
        // A pair is tried first, so a surrogate that reaches the next branch is unpaired: a high
        // one at the end or before something else, or a low one on its own.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < input.size() && input[i + 1] >= 0xDC00 && input[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (input[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (!replace) return false;
            c = 0xFFFD;
        }
        url::detail::append_utf8(out, c);
    }
    return true;
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view input) {
    std::string out;
    if (!convert_utf16(input, out, false)) return std::nullopt;
    return out;
}

std::string utf16_to_utf8_replacing(std::u16string_view input) {
    std::string out;
    convert_utf16(input, out, true);
    return out;
}

std::string utf16le_bytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t u : text) {
        out.push_back(char(u & 0xFF));
        out.push_back(char(u >> 8));
    }
    return out;
}

std::u16string from_utf16le_bytes(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // Testing i + 1 cannot wrap on empty input, as size() - 1 would. The bytes go through unsigned
    // char so that one above 7F does not sign-extend over the other half.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

}  // namespace kelvaro::support
