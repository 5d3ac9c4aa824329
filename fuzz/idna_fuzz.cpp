// Domain processing compared with ICU: any bytes, repaired to UTF-8, must give the same ASCII
// domain or the same failure from both. The event names' letter-or-digit test is compared on
// each code point of the input as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "icu_oracle.hpp"
#include "support/unicode/character.hpp"
#include "support/unicode/uts46.hpp"
#include "support/url/utf8.hpp"

namespace {

namespace unicode = kelvaro::support::unicode;
namespace utf8 = kelvaro::support::url::detail;

void fail(std::string_view input, const char* what) {
    std::fprintf(stderr, "%s differs from ICU for <", what);
    for (const char c : input) std::fprintf(stderr, "%02X", static_cast<unsigned char>(c));
    std::fprintf(stderr, ">\n");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::string input;
    utf8::append_valid_utf8(input, std::string_view(reinterpret_cast<const char*>(data), size));
    const auto ours = unicode::uts46_to_ascii(input);
    const auto icu = kelvaro::test::icu_to_ascii(input);
    if (ours != icu) fail(input, "domain to ASCII");
    for (std::size_t i = 0; i < input.size();) {
        const char32_t c = utf8::next_code_point(input, i);
        if (unicode::is_letter_or_digit(c) != kelvaro::test::icu_letter_or_digit(c)) fail(input, "letter or digit");
    }
    return 0;
}
