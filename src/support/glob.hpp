#pragma once
// Glob patterns over whole texts, compiled once: `*` any run of bytes, `?` one byte,
// `[...]` a byte class (ranges, leading `!` negates), `\` escapes. Case-sensitive.
// Matching is linear in pattern x text and never recurses. Safe from any thread (immutable).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::support {

class Glob {
public:
    static std::expected<Glob, std::string> compile(std::string_view pattern);

    [[nodiscard]] bool matches(std::string_view text) const;
    [[nodiscard]] const std::string& pattern() const { return pattern_; }

private:
    struct Token {
        enum class Kind { Literal, AnyOne, AnyRun, Class } kind;
        unsigned char byte = 0;                                       // Literal
        bool negated = false;                                         // Class
        std::vector<std::pair<unsigned char, unsigned char>> ranges;  // Class
        [[nodiscard]] bool accepts(unsigned char c) const;
    };
    std::string pattern_;
    std::vector<Token> tokens_;
};

}  // namespace kelvaro::support
