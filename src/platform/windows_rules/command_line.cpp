/*
 * Splits a command line in one pass over a shared index: first the program name under its simpler
 * rule, then each argument by counting a run of backslashes before looking at what follows it.
 * Arguments are gathered as UTF-16 and converted whole at the end, so a surrogate pair is not cut
 * apart.
 */
#include "platform/windows_rules/command_line.hpp"

#include "support/utf16.hpp"

namespace kelvaro::platform::windows_rules {
namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::string> split_command_line(std::u16string_view line) {
    std::vector<std::u16string> args;
    std::size_t i = 0;
    if (line.empty()) return {};

    // The program name.
    std::u16string program;
    bool quoted = false;
    // A line that starts with a blank stops at once and gives an empty program name.
    for (; i < line.size() && (quoted || !is_blank(line[i])); ++i) {
        if (line[i] == u'"') quoted = !quoted;
        else program += line[i];
    }
    args.push_back(std::move(program));

    while (true) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i == line.size()) break;
        std::u16string arg;
        quoted = false;
        while (i < line.size() && (quoted || !is_blank(line[i]))) {
            std::size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
            if (i < line.size() && line[i] == u'"') {
                // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one left
                // makes the quote literal.
                arg.append(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    arg += u'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    // The quoted part stays open: `"a""b"` gives a"b.
                    arg += u'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, u'\\');
                if (i < line.size() && (quoted || !is_blank(line[i]))) arg += line[i++];
            }
        }
        // Added even when empty, so `""` counts as an argument.
        args.push_back(std::move(arg));
    }

    std::vector<std::string> out;
    out.reserve(args.size());
    for (const auto& arg : args) out.push_back(support::utf16_to_utf8_replacing(arg));
    return out;
}

}  // namespace kelvaro::platform::windows_rules
