/*
 * Handles the many ways a Windows path can begin by splitting it first: parse_root recognises the
 * root, and parse pairs it with the text that follows. The other functions then work on that rest
 * alone, so a drive or share is never taken for a name or removed by "..". normalize writes the
 * root in its canonical form with backslashes, while dirname and last_name cut the text as the
 * caller spelled it. join and resolve assemble a string and finish with normalize.
 */
#include "groups/path/path_rules_windows.hpp"

namespace kelvaro::groups::path::rules::windows {
namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares drives, shares and the "UNC" mark, with ASCII letters folded and other bytes compared
// exactly.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// How a path begins.
struct Root {
    // Can differ from the size of canonical, which gains a closing separator: "\\s\h" has length 5
    // but a canonical form of 6 characters. Cut the original path by this length, not by that
    // size.
    std::size_t length = 0;  // of the root as the path spells it
    std::string canonical;   // the same with `\` separators: "", `\`, "C:", `C:\`, `\\server\share\`, `\\?\C:\`
    bool rooted = false;     // the root ends in a separator: what follows does not depend on a current folder
    bool verbatim = false;   // `\\?\`: only `\` separates, "." and ".." are names
};

struct Path {
    Root root;
    // A view into the parsed text, which must outlive this Path; root.canonical is a copy of its
    // own.
    std::string_view rest;
};

bool is_separator(char c, bool verbatim) { return c == '\\' || (!verbatim && c == '/'); }

// The end of the name starting at `from`.
std::size_t name_end(std::string_view path, std::size_t from, bool verbatim) {
    while (from < path.size() && !is_separator(path[from], verbatim)) ++from;
    return from;
}

Root parse_root(std::string_view path) {
    Root r;
    // False past the end, so short paths can be probed without separate length checks.
    const auto sep = [&](std::size_t i) { return i < path.size() && is_separator(path[i], false); };
    // Tested before the share form, because this prefix also starts with two separators.
    if (path.starts_with("\\\\?\\")) {
        r.verbatim = r.rooted = true;
        std::size_t at = 4;
        // `\\?\UNC\server\share\`, or `\\?\<volume>\` (a drive "C:" or a volume's name).
        const std::size_t names = same_ignoring_case(path.substr(at, 4), "UNC\\") ? 3 : 1;
        // Steps over one name for a volume and three for UNC. In "\\?\UNC\srv\share\x" the
        // position goes from 4 to 8, 12 and 18, so the root is 18 characters long and x is the
        // rest.
        for (std::size_t n = 0; n < names && at < path.size(); ++n) {
            at = name_end(path, at, true);
            if (at < path.size()) ++at;  // its separator
        }
        r.length = at;
        r.canonical = std::string(path.substr(0, at));
        return r;
    }
    // Exactly two separators followed by a name start a share. Three or more, or two alone, fall
    // through to the plain root below.
    if (sep(0) && sep(1) && path.size() > 2 && !sep(2)) {
        // `\\server\share\` (`\\.\device\` alike); a missing share leaves `\\server\`.
        const std::size_t server_end = name_end(path, 2, false);
        r.canonical = "\\\\" + std::string(path.substr(2, server_end - 2)) + "\\";
        std::size_t at = server_end;
        if (sep(at)) {
            const std::size_t share_end = name_end(path, at + 1, false);
            // For "//srv/share/x" the server ends at 5 and the share at 11; with its separator the
            // root is 12 long and is written "\\srv\share\" in canonical form.
            if (share_end > at + 1) {
                r.canonical += std::string(path.substr(at + 1, share_end - at - 1)) + "\\";
                at = share_end;
                if (sep(at)) ++at;
            } else {
                ++at;
            }
        }
        r.length = at;
        r.rooted = true;
        return r;
    }
    if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
        // "C:/x" has a root of three characters, while "C:x" has one of two and depends on the
        // current folder of that drive.
        r.rooted = sep(2);
        r.length = r.rooted ? 3 : 2;
        r.canonical = std::string(path.substr(0, 2));
        if (r.rooted) r.canonical += '\\';
        return r;
    }
    if (sep(0)) {
        r.length = 1;
        r.canonical.assign(1, '\\');
        // Rooted although no drive is named; resolve tells the two apart by the empty device.
        r.rooted = true;
    }
    // A relative path or "": the root is empty, with length 0.
    return r;
}

Path parse(std::string_view path) {
    Path p{parse_root(path), {}};
    p.rest = path.substr(p.root.length);
    return p;
}

std::string_view trim_separators(std::string_view rest, bool verbatim) {
    while (!rest.empty() && is_separator(rest.back(), verbatim)) rest.remove_suffix(1);
    return rest;
}

}  // namespace

bool is_absolute(std::string_view path) { return parse_root(path).rooted; }

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const auto [root, rest] = parse(path);
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start < rest.size()) {
        const auto end = name_end(rest, start, root.verbatim);
        const auto name = rest.substr(start, end - start);
        start = end + 1;
        // Doubled separators collapse even in verbatim paths, but there "." and ".." stay as
        // ordinary names.
        if (name.empty() || (!root.verbatim && name == ".")) continue;
        if (!root.verbatim && name == "..") {
            // Where nothing is left to take back, ".." is dropped below a rooted path and kept
            // otherwise: "C:\..\x" gives "C:\x", "C:..\x" stays as it is.
            if (!kept.empty() && kept.back() != "..") kept.pop_back();
            else if (!root.rooted) kept.push_back(name);
            continue;
        }
        kept.push_back(name);
    }
    const bool trailing = !rest.empty() && is_separator(rest.back(), root.verbatim);
    // The canonical root brings its own separator if it has one. None is added after a bare "C:",
    // as that would change a drive-relative path into a rooted one.
    std::string out = root.canonical;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '\\';
        out += kept[i];
    }
    // A root alone is returned without a further separator. With no root either, "a\.." gives "."
    // and a trailing separator is kept as in the POSIX rules.
    if (kept.empty()) return root.canonical.empty() ? (trailing ? ".\\" : ".") : root.canonical;
    if (trailing) out += '\\';
    return out;
}

// Later roots are not interpreted: "C:\a" and "\b" give "C:\a\b". The inserted separator also
// makes "C:" and "x" into the rooted "C:\x".
std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '\\';
        joined += part;
    }
    return normalize(joined);
}

// Two things are searched for from the right: a device and a root, which may come from different
// parts. With "D:\a" and "\b", the second supplies the root and the name b, the first just its
// drive, and the result is "D:\b".
std::string resolve(const std::vector<std::string>& parts, std::string_view base) {
    std::string device;                   // "C:" or `\\server\share`: empty until a part names one
    std::vector<std::string_view> taken;  // the parts' names below their roots, from the right
    bool rooted = false;
    const auto take = [&](std::string_view part) {
        if (part.empty()) return;
        const auto [root, rest] = parse(part);
        std::string_view named = root.canonical;
        if (root.rooted) named.remove_suffix(1);                                              // `\` names no device
        // A part on another device is passed over and the search goes on: "C:\a", "D:\b", "C:c"
        // give "C:\a\c".
        if (!named.empty() && !device.empty() && !same_ignoring_case(named, device)) return;  // another drive's
        if (device.empty()) device = std::string(named);
        // Once a rooted part is taken, parts further left can still supply the device but no more
        // names.
        if (!rooted) {
            taken.push_back(rest);
            rooted = root.rooted;
        }
    };
    for (auto it = parts.rbegin(); it != parts.rend() && !(rooted && !device.empty()); ++it) take(*it);
    // The base comes last and follows the same rules, so it too is ignored when it lies on another
    // drive.
    if (!(rooted && !device.empty())) take(base);
    // Joined from the left in one pass, empty names at the right end left out. A drive named only
    // drive-relatively ("D:x", the base on another drive) is taken from its root.
    std::size_t last = 0;
    while (last < taken.size() && taken[last].empty()) ++last;
    std::string joined = device;
    joined += '\\';
    // taken was filled from the right, so it is walked backwards to restore the order of the
    // parts.
    for (std::size_t i = taken.size(); i > last; --i) {
        if (i != taken.size()) joined += '\\';
        joined += taken[i - 1];
    }
    // Kept in a named variable because rest below is a view into it.
    const std::string out = normalize(joined);
    const auto [root, rest] = parse(out);
    // Trims just the part after the root, so "C:\a\" loses its separator and "C:\" keeps it.
    return std::string(root.canonical) + std::string(trim_separators(rest, root.verbatim));
}

std::optional<std::string> dirname(std::string_view path) {
    const auto [root, rest] = parse(path);
    const auto trimmed = trim_separators(rest, root.verbatim);
    // A root alone, including a bare "C:", has no parent, and neither has "".
    if (trimmed.empty()) return std::nullopt;
    std::size_t end = trimmed.size();
    while (end > 0 && !is_separator(trimmed[end - 1], root.verbatim)) --end;
    // A single name: its parent is the root as spelled, so "C:/a" gives "C:/" and "C:a" gives
    // "C:". Without a root it is ".".
    if (end == 0) return root.length ? std::string(path.substr(0, root.length)) : std::string(".");
    const auto parent = trim_separators(trimmed.substr(0, end), root.verbatim);
    // For "C:/a/b" the rest "a/b" is cut to "a/" and trimmed to "a"; root length 3 plus 1 gives
    // "C:/a".
    return std::string(path.substr(0, root.length + parent.size()));
}

// Searching the rest alone keeps the root out of the name: "C:x" gives "x", and "\\srv\share"
// gives an empty view. The result points into path.
std::string_view last_name(std::string_view path) {
    const auto [root, rest] = parse(path);
    const auto trimmed = trim_separators(rest, root.verbatim);
    std::size_t start = trimmed.size();
    while (start > 0 && !is_separator(trimmed[start - 1], root.verbatim)) --start;
    return trimmed.substr(start);
}

}  // namespace kelvaro::groups::path::rules::windows
