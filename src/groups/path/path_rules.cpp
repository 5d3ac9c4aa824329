/*
 * Answers questions about path text for either kind of OS: the public functions at the end take a
 * Flavour and hand the work to the Windows functions or to the posix ones here. normalize is the
 * core, since join and resolve build one long string and pass it through. dirname, extname and
 * basename instead cut the text as given, so the parent of "a/.." is "a". A missing parent,
 * extension or base name becomes an error that quotes the path. No state is kept between calls.
 */
#include "groups/path/path_rules.hpp"

#include <optional>

#include "groups/path/path_rules_windows.hpp"

namespace kelvaro::groups::path::rules {
namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + std::string at -O2.
std::string quoted(std::string_view path) {
    std::string out;
    out.reserve(path.size() + 2);
    out += '"';
    out += path;
    out += '"';
    return out;
}

// The path without trailing separators ("/" stays "/").
std::string_view trim_end(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// The last segment of a path (after trimming), or empty for the root and "".
std::string_view last_segment(std::string_view path) {
    path = trim_end(path);
    // Several slashes have been trimmed to one by now, so "///" is recognised as the root too.
    if (path == "/") return {};
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

namespace posix {

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// One pass over the segments with kept as a stack of views into path. "/a/./b/../c/" pushes a and
// b, takes b back, pushes c, and gives "/a/c/" with its trailing slash restored.
std::string normalize(std::string_view path) {
    // Must come first, as back() below needs at least one character.
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    // start may equal the size, after a final slash; that yields an empty segment, which is
    // dropped. The next start lies past the size and ends the loop.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const auto segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            // A ".." removes a name but never another "..", so "../../a" keeps both. With nothing
            // to remove it is kept in a relative path and dropped at the root: "/../a" gives "/a".
            if (!kept.empty() && kept.back() != "..") kept.pop_back();
            else if (!absolute) kept.push_back(segment);
            continue;
        }
        kept.push_back(segment);
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) out += '/';
        out += kept[i];
    }
    // A relative path whose names cancel out: "a/.." gives "." and "a/../" gives "./".
    if (out.empty()) return absolute ? "/" : (trailing ? "./" : ".");
    // The root already ends in its slash; without the second test "/" would become "//".
    if (trailing && out != "/") out += '/';
    return out;
}

std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const auto& part : parts) {
        // Skipping empty parts also prevents a leading slash that would make a relative result
        // absolute: "" and "a" give "a".
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view base) {
    // The parts from the last absolute one on (or all of them on top of `base`), joined in one
    // pass from the left.
    auto first = parts.size();
    while (first > 0 && !is_absolute(parts[first - 1])) --first;
    std::string resolved;
    bool separate = first == 0;  // a "/" before the next part
    // first is 0 when no part is absolute, so base goes in front. Otherwise the search stopped one
    // past the last absolute part, and the decrement selects it: for "/a", "b", "/c", "d" it goes
    // from 3 to 2 and the result is "/c/d".
    if (separate) resolved = base;
    else --first;
    for (auto i = first; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        if (separate) resolved += '/';
        resolved += parts[i];
        separate = true;
    }
    // trim_end returns a view into the temporary from normalize, so it is copied to a string
    // within the same expression.
    return std::string(trim_end(normalize(resolved)));
}

// Absent: the path has no parent folder.
std::optional<std::string> dirname(std::string_view path) {
    const auto trimmed = trim_end(path);
    if (trimmed.empty() || trimmed == "/") return std::nullopt;
    auto slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return std::string(".");
    // Trimmed again for doubled slashes: "a//b" is cut to "a/" and then to "a". An empty rest
    // means that the name sat directly below the root.
    auto parent = trim_end(trimmed.substr(0, slash));
    return std::string(parent.empty() ? "/" : parent);
}

}  // namespace posix

// The result is a view into path, valid as long as the caller's text is.
std::string_view last_name(Flavour flavour, std::string_view path) {
    return flavour == Flavour::Windows ? windows::last_name(path) : last_segment(path);
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    // Folds ASCII letters only; the bytes of other UTF-8 characters have to match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    text = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (lower(text[i]) != lower(suffix[i])) return false;
    return true;
}

}  // namespace

Flavour flavour_for(std::string_view os_name) { return os_name == "windows" ? Flavour::Windows : Flavour::Posix; }

bool is_absolute(Flavour flavour, std::string_view path) {
    return flavour == Flavour::Windows ? windows::is_absolute(path) : posix::is_absolute(path);
}

std::string normalize(Flavour flavour, std::string_view path) {
    return flavour == Flavour::Windows ? windows::normalize(path) : posix::normalize(path);
}

std::string join(Flavour flavour, const std::vector<std::string>& parts) {
    return flavour == Flavour::Windows ? windows::join(parts) : posix::join(parts);
}

std::string resolve(Flavour flavour, const std::vector<std::string>& parts, std::string_view base) {
    return flavour == Flavour::Windows ? windows::resolve(parts, base) : posix::resolve(parts, base);
}

std::expected<std::string, std::string> dirname(Flavour flavour, std::string_view path) {
    auto parent = flavour == Flavour::Windows ? windows::dirname(path) : posix::dirname(path);
    if (!parent) return std::unexpected("the path " + quoted(path) + " has no parent folder");
    return *parent;
}

std::expected<std::string, std::string> extname(Flavour flavour, std::string_view path) {
    const auto name = last_name(flavour, path);
    const auto dot = name.rfind('.');
    // A dot in first place marks a hidden name and one in last place has nothing after it, so
    // ".profile" and "a." are both refused. In "b.tar.gz" the last dot is at 5, which leaves "gz".
    if (name == ".." || dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::unexpected("the path " + quoted(path) + " has no extension");
    return std::string(name.substr(dot + 1));
}

std::expected<std::string, std::string> basename(Flavour flavour, std::string_view path, std::string_view ext) {
    auto name = last_name(flavour, path);
    if (name.empty() || name == "." || name == "..")
        return std::unexpected("the path " + quoted(path) + " has no base name");
    if (!ext.empty()) {
        std::string suffix;
        if (ext.front() != '.') suffix += '.';
        suffix += ext;
        const bool matches =
            flavour == Flavour::Windows ? ends_with_ignoring_ascii_case(name, suffix) : name.ends_with(suffix);
        // The name must be longer than the suffix, so ".txt" with "txt" stays ".txt" and never
        // becomes empty. "b.TXT" with "txt" gives "b" under Windows rules and stays whole under
        // POSIX ones.
        if (name.size() > suffix.size() && matches) name.remove_suffix(suffix.size());
    }
    return std::string(name);
}

}  // namespace kelvaro::groups::path::rules
