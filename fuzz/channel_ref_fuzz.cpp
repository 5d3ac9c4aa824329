// Channel arguments ("__CHANNEL__:<u32>"): what parses is the prefix and a decimal u32 and writes
// back to an equal reference; what does not is refused with the fixed text naming the value.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bridge/delivery.hpp"
#include "support/url/utf8.hpp"

namespace {

constexpr std::string_view prefix = "__CHANNEL__:";

void require(bool ok, const char* what, std::string_view input) {
    if (ok) return;
    std::fprintf(stderr, "invariant broken: %s\ninput <%.*s>\n", what, int(input.size()), input.data());
    std::abort();
}

// Reads the number independently of the parser, so the two can be compared. One leading plus is
// allowed, a minus is refused, and out is written only on success.
bool decimal_u32(std::string_view s, std::uint32_t& out) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return false;
    std::size_t i = 0;
    while (i + 1 < s.size() && s[i] == '0') ++i;  // leading zeros do not count toward the width
    // The loop stops before the last character, so "000" leaves "0" rather than an empty text.
    s.remove_prefix(i);
    // Ten digits make at most 9999999999, so the 64-bit sum cannot wrap before the range check:
    // 4294967295 passes, 4294967296 is refused.
    if (s.size() > 10) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    if (v > 0xffffffffu) return false;
    out = std::uint32_t(v);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kelvaro::bridge::PageChannel;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    auto parsed = PageChannel::parse(input);
    std::uint32_t expected = 0;
    // The prefix test comes first because substr throws when its start lies past the end of a
    // shorter input.
    const bool valid = input.starts_with(prefix) && decimal_u32(input.substr(prefix.size()), expected);
    require(parsed.has_value() == valid, "accepted exactly the prefix and a decimal u32", input);
    if (parsed) {
        require(*parsed == expected, "the identifier written", input);
        // Values are compared, not texts: after the prefix, "+007" is written back as "7".
        const std::string written = std::string(prefix) + std::to_string(*parsed);
        auto again = PageChannel::parse(written);
        require(again && *again == *parsed, "a written reference reads back", input);
    } else {
        require(parsed.error() == "invalid channel value `" + std::string(input) +
                                      "`, expected a string in the `__CHANNEL__:ID` format",
                "the fixed refusal text", input);
        // The refusal quotes the input's bytes, so it can be valid UTF-8 only when they are.
        if (kelvaro::support::url::detail::is_valid_utf8(input))
            require(kelvaro::support::url::detail::is_valid_utf8(parsed.error()), "a text value gives a text refusal",
                    input);
    }

    // Any identifier round-trips.
    std::uint32_t id = 0;
    // With fewer than four input bytes, the remaining bytes of id stay zero.
    std::memcpy(&id, data, std::min<std::size_t>(size, sizeof id));
    auto back = PageChannel::parse(std::string(prefix) + std::to_string(id));
    require(back && *back == id, "identifier round trip", input);
    return 0;
}
