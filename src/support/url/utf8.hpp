#pragma once
// UTF-8 checks, for URL input and other text from outside.
#include <string>
#include <string_view>

namespace kelvaro::support::url::detail {

[[nodiscard]] bool is_ascii(std::string_view bytes);
// Whether `bytes` is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Appends `bytes` to `out` with each maximal ill-formed subsequence replaced by U+FFFD, as a
// UTF-8 decoder does.
void append_valid_utf8(std::string& out, std::string_view bytes);

// Appends code point `c` (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t c);
// The code point starting at `valid[i]`, and `i` moved past it; `valid` is well-formed UTF-8.
char32_t next_code_point(std::string_view valid, std::size_t& i);

}  // namespace kelvaro::support::url::detail
