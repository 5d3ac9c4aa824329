/*
 * Turns version text into a Version and back. Parsing first cuts the text into views at its
 * separators, then checks the three numbers, then the pre-release and build identifiers, and the
 * first failure ends it with a message. Printing joins the same pieces again, so a parsed version
 * prints as the text it came from.
 */
#include "support/semver.hpp"

#include <charconv>

namespace kelvaro::support {
namespace {

bool is_digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

std::expected<std::uint64_t, std::string> number(std::string_view s, std::string_view what) {
    if (!is_digits(s))
        return std::unexpected("invalid " + std::string(what) + " version number `" + std::string(s) + "`");
    // "0" is a number but "01" is not, so each value has one spelling.
    if (s.size() > 1 && s[0] == '0')
        return std::unexpected("invalid leading zero in " + std::string(what) + " version number");
    std::uint64_t v = 0;
    // The digits are already checked and the whole view is consumed, so the one failure left is a
    // value above 64 bits, such as 18446744073709551616.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{}) return std::unexpected(std::string(what) + " version number is too large");
    return v;
}

std::expected<std::vector<std::string>, std::string> identifiers(std::string_view s, bool pre) {
    std::vector<std::string> out;
    const std::string_view what = pre ? "pre-release" : "build metadata";
    while (true) {
        auto dot = s.find('.');
        auto id = s.substr(0, dot);
        // Catches a part with nothing in it ("1.0.0-"), two dots in a row and a trailing dot,
        // which leaves `s` empty for one more round.
        if (id.empty()) return std::unexpected("empty identifier in " + std::string(what));
        if (id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") !=
            std::string_view::npos)
            return std::unexpected("invalid character in " + std::string(what));
        // Only a wholly numeric pre-release identifier is held to this: "1.0.0-01" fails, while
        // "1.0.0-0a" and "1.0.0+01" pass.
        if (pre && is_digits(id) && id.size() > 1 && id[0] == '0')
            return std::unexpected("invalid leading zero in pre-release identifier");
        out.emplace_back(id);
        if (dot == std::string_view::npos) return out;
        s.remove_prefix(dot + 1);
    }
}

}  // namespace

std::expected<Version, std::string> Version::parse(std::string_view text) {
    if (text.empty()) return std::unexpected("empty string, expected a semver version");
    Version v;
    auto core = text;
    std::string_view pre, build;
    bool has_pre = false, has_build = false;
    // The plus must be cut off before the dash is looked for, because build metadata may hold
    // hyphens: "1.0.0+a-b" has the build "a-b" and no pre-release.
    if (auto plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1), core = core.substr(0, plus), has_build = true;
    }
    if (auto dash = core.find('-'); dash != std::string_view::npos) {
        pre = core.substr(dash + 1), core = core.substr(0, dash), has_pre = true;
    }
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos))
            return std::unexpected("expected MAJOR.MINOR.PATCH in `" + std::string(text) + "`");
        parts[i] = core.substr(0, dot);
        core = dot == std::string_view::npos ? std::string_view{} : core.substr(dot + 1);
    }
    static constexpr std::string_view names[] = {"major", "minor", "patch"};
    std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto n = number(parts[i], names[i]);
        if (!n) return std::unexpected(n.error());
        *fields[i] = *n;
    }
    if (has_pre) {
        auto ids = identifiers(pre, true);
        if (!ids) return std::unexpected(ids.error());
        v.pre = std::move(*ids);
    }
    if (has_build) {
        auto ids = identifiers(build, false);
        if (!ids) return std::unexpected(ids.error());
        v.build = std::move(*ids);
    }
    return v;
}

std::string Version::to_string() const {
    auto s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // An empty list adds nothing, not even its lead character.
    auto join = [&](char lead, const std::vector<std::string>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) s += (i == 0 ? lead : '.') + ids[i];
    };
    join('-', pre);
    join('+', build);
    return s;
}

}  // namespace kelvaro::support
