// The basic URL parser: a state machine over the input's bytes. Every code point that the
// machine looks at is ASCII, so the UTF-8 bytes of other code points pass through unsplit
// into buffers and percent-encoding, which is byte-wise.
#include <cstddef>

#include "support/url/host.hpp"
#include "support/url/percent_encode.hpp"
#include "support/url/url.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::support::url::detail {
namespace {

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Only `a` is folded, so `b` must already be lower case; the callers here pass literals such as
// "%2e".
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// '%' is not in the path encode set, so an escaped dot reaches the path buffer as written and has
// to be recognised in that spelling too.
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }

bool is_double_dot(std::string_view s) {
    return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// The two characters must end the input or stand before a delimiter: "C|" and "C:/x" match, "C:x"
// does not.
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Leading and trailing C0 controls and spaces are dropped, tabs and newlines removed, and
// ill-formed UTF-8 replaced.
std::string prepare_input(std::string_view input) {
    const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
    while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
    std::string kept;
    kept.reserve(input.size());
    // Trimming has already taken tabs and newlines off both ends, so the outermost bytes survive
    // this loop and no new space can appear at an edge. Removing an inner tab joins its
    // neighbours: "ht", tab, "tp:" reads as "http:".
    for (const char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') kept += c;
    }
    if (is_ascii(kept)) return kept;
    std::string valid;
    valid.reserve(kept.size() + 8);
    append_valid_utf8(valid, kept);
    return valid;
}

}  // namespace

// Holds the state of one parse. run() fills url_ and moves it out at the end, so an object serves
// a single run. base_ is borrowed and may be null; the relative states read it without a test
// because the transitions leading to them have already checked it.
class Parser {
public:
    Parser(std::string_view input, const Url* base) : input_(prepare_input(input)), base_(base) {}

    std::expected<Url, UrlError> run();

private:
    // special_ is derived from the scheme, so the two change together here. Backslash handling,
    // the choice of host parser and the query encode set depend on it.
    void set_scheme(std::string scheme) {
        url_.scheme_ = std::move(scheme);
        special_ = is_special_scheme(url_.scheme_);
    }
    void set_host(Host host) {
        url_.host_kind_ = host.kind;
        url_.host_ = std::move(host.text);
    }
    // Path and query are left out because the callers differ: `relative` goes on from the base's
    // path, `relative_slash` from an empty one.
    void copy_authority(const Url& from) {
        url_.username_ = from.username_;
        url_.password_ = from.password_;
        url_.host_kind_ = from.host_kind_;
        url_.host_ = from.host_;
        url_.port_ = from.port_;
    }
    // Looks at the byte after p, not at p itself; past the end of the input the answer is false.
    [[nodiscard]] bool remaining_starts_with(std::ptrdiff_t p, char c) const {
        const auto next = static_cast<std::size_t>(p + 1);
        return next < input_.size() && input_[next] == c;
    }
    // The path is one string with a '/' before each segment, so "/C:/x" yields "C:". For a single
    // segment find() returns npos and substr() clamps the huge count. The view points into
    // url.path_ and must not be used after that string changes.
    [[nodiscard]] static std::string_view first_segment(const Url& url) {
        const std::string_view path = url.path_;
        if (path.empty()) return {};
        return path.substr(1, path.find('/', 1) - 1);
    }
    void append_segment(std::string_view segment) {
        url_.path_ += '/';
        url_.path_ += segment;
    }
    // Drops the last segment with its slash: "/a/b" becomes "/a", and "/a" becomes empty. A file
    // path that consists of just a drive letter stays, so ".." cannot climb above "/C:".
    void shorten_path() {
        std::string& path = url_.path_;
        const std::size_t last = path.rfind('/');
        if (last == std::string::npos) return;
        if (url_.scheme_ == "file" && last == 0 && is_normalized_windows_drive_letter(first_segment(url_))) {
            return;
        }
        path.erase(last);
    }
    // emplace() makes the query present but empty, so a bare '?' differs from no query at all. It
    // also discards a query copied from the base.
    void start_query(State& state) {
        url_.query_.emplace();
        state = State::query;
    }
    void start_fragment(State& state) {
        url_.fragment_.emplace();
        state = State::fragment;
    }
    // The code point ends the authority or host part.
    [[nodiscard]] bool ends_authority(int c) const {
        return c == eof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
    }

    std::string input_;
    const Url* base_;
    Url url_;
    bool special_ = false;
};

std::expected<Url, UrlError> Parser::run() {
    State state = State::scheme_start;
    std::string buffer;
    bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
    const auto n = static_cast<std::ptrdiff_t>(input_.size());
    const auto fail = [](UrlError e) { return std::unexpected(e); };

    // The loop adds one to p after every step, so a state passes the current byte on to the next
    // state with --p, and a restart sets p to -1. That is why p is signed. At p == n the states
    // see eof, which lets them finish what they have buffered.
    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = p < n ? static_cast<unsigned char>(input_[p]) : eof;
        const std::string_view rest = p < n ? std::string_view(input_).substr(p) : std::string_view();
        switch (state) {
            case State::scheme_start:
                if (is_alpha(c)) {
                    buffer += lower(c);
                    state = State::scheme;
                } else {
                    state = State::no_scheme;
                    --p;
                }
                break;

            case State::scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer += lower(c);
                } else if (c == ':') {
                    set_scheme(std::move(buffer));
                    buffer.clear();
                    if (url_.scheme_ == "file") {
                        state = State::file;
                    } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
                        state = State::special_relative_or_authority;
                    } else if (special_) {
                        state = State::special_authority_slashes;
                    } else if (remaining_starts_with(p, '/')) {
                        state = State::path_or_authority;
                        ++p;
                    } else {
                        url_.opaque_path_ = true;
                        state = State::opaque_path;
                    }
                } else {
                    // There is no scheme after all, as in "a/b". The gathered letters are dropped
                    // and the input is read again from its first byte.
                    buffer.clear();
                    state = State::no_scheme;
                    p = -1;
                }
                break;

            case State::no_scheme:
                // An opaque path has no segments to resolve against, so such a base accepts
                // nothing but a fragment: "#f" against "x:a?q" keeps path and query and sets the
                // fragment.
                if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
                    return fail(UrlError::missing_scheme_non_relative_url);
                }
                if (base_->opaque_path_) {
                    set_scheme(base_->scheme_);
                    url_.opaque_path_ = true;
                    url_.path_ = base_->path_;
                    url_.query_ = base_->query_;
                    start_fragment(state);
                } else {
                    state = base_->scheme_ == "file" ? State::file : State::relative;
                    --p;
                }
                break;

            case State::special_relative_or_authority:
                if (c == '/' && remaining_starts_with(p, '/')) {
                    state = State::special_authority_ignore_slashes;
                    ++p;
                } else {
                    state = State::relative;
                    --p;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state = State::authority;
                } else {
                    state = State::path;
                    --p;
                }
                break;

            case State::relative:
                // This has to come before the backslash test below, which depends on special_.
                set_scheme(base_->scheme_);
                if (c == '/' || (special_ && c == '\\')) {
                    state = State::relative_slash;
                } else {
                    // An empty reference or a fragment keeps the base's path and query, '?'
                    // replaces the query, and any other character drops the query and the last
                    // segment: "c" against "/a/b?q" gives "/a/c". The base's fragment is not
                    // copied.
                    copy_authority(*base_);
                    url_.path_ = base_->path_;
                    url_.query_ = base_->query_;
                    if (c == '?') {
                        start_query(state);
                    } else if (c == '#') {
                        start_fragment(state);
                    } else if (c != eof) {
                        url_.query_.reset();
                        shorten_path();
                        state = State::path;
                        --p;
                    }
                }
                break;

            case State::relative_slash:
                if (special_ && (c == '/' || c == '\\')) {
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = State::authority;
                } else {
                    // A single slash replaces the whole path and query but keeps the authority:
                    // "/x" against path "/a/b" gives "/x" on the same host.
                    copy_authority(*base_);
                    state = State::path;
                    --p;
                }
                break;

            case State::special_authority_slashes:
                state = State::special_authority_ignore_slashes;
                if (c == '/' && remaining_starts_with(p, '/')) {
                    ++p;
                } else {
                    --p;
                }
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --p;
                }
                break;

            case State::authority:
                if (c == '@') {
                    // The previous '@' turned out to belong to the userinfo, so it is put back in
                    // encoded form: "a@b@h" gives username "a%40b" and host "h".
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (const char b : buffer) {
                        // Just the first ':' separates name and password, and the flag stays set
                        // across further '@' signs: "u:p:q@" gives password "p%3Aq".
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        percent_encode_byte(password_token_seen ? url_.password_ : url_.username_,
                                            static_cast<unsigned char>(b), EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (ends_authority(c)) {
                    if (at_sign_seen && buffer.empty()) return fail(UrlError::host_missing);
                    p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::host:
                // Colons inside brackets belong to the IPv6 address, so in "[::1]:80" the host
                // ends at the last colon.
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return fail(UrlError::host_missing);
                    auto host = parse_host(buffer, !special_);
                    if (!host) return fail(host.error());
                    set_host(std::move(*host));
                    buffer.clear();
                    state = State::port;
                } else if (ends_authority(c)) {
                    --p;
                    if (special_ && buffer.empty()) return fail(UrlError::host_missing);
                    auto host = parse_host(buffer, !special_);
                    if (!host) return fail(host.error());
                    set_host(std::move(*host));
                    buffer.clear();
                    state = State::path_start;
                } else {
                    if (c == '[') inside_brackets = true;
                    if (c == ']') inside_brackets = false;
                    buffer += static_cast<char>(c);
                }
                break;

            case State::port:
                if (is_digit(c)) {
                    buffer += static_cast<char>(c);
                } else if (ends_authority(c)) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (const char d : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            // Checking after each digit keeps the value at or below 65535 * 10 +
                            // 9, so a long run of digits cannot wrap the 32-bit sum. Leading zeros
                            // do no harm: "0080" is 80.
                            if (port > 65535) return fail(UrlError::port_out_of_range);
                        }
                        // A scheme's default port is stored as no port, so "http" with ":80" ends
                        // up the same as with no port given.
                        if (default_port(url_.scheme_) == port) {
                            url_.port_.reset();
                        } else {
                            url_.port_ = static_cast<std::uint16_t>(port);
                        }
                        buffer.clear();
                    }
                    state = State::path_start;
                    --p;
                } else {
                    return fail(UrlError::port_invalid);
                }
                break;

            case State::file:
                // This state is also entered from no_scheme, where no scheme has been set yet. The
                // host starts out empty and is replaced below if a file base supplies one.
                set_scheme("file");
                set_host(Host{});
                if (c == '/' || c == '\\') {
                    state = State::file_slash;
                } else if (base_ != nullptr && base_->scheme_ == "file") {
                    url_.host_kind_ = base_->host_kind_;
                    url_.host_ = base_->host_;
                    url_.path_ = base_->path_;
                    url_.query_ = base_->query_;
                    if (c == '?') {
                        start_query(state);
                    } else if (c == '#') {
                        start_fragment(state);
                    } else if (c != eof) {
                        url_.query_.reset();
                        // A drive letter makes the base's path irrelevant: against "/C:/a/b",
                        // "file:D:/x" gives "/D:/x", while "file:x" gives "/C:/a/x".
                        if (starts_with_windows_drive_letter(rest)) {
                            url_.path_.clear();
                        } else {
                            shorten_path();
                        }
                        state = State::path;
                        --p;
                    }
                } else {
                    state = State::path;
                    --p;
                }
                break;

            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state = State::file_host;
                } else {
                    if (base_ != nullptr && base_->scheme_ == "file") {
                        url_.host_kind_ = base_->host_kind_;
                        url_.host_ = base_->host_;
                        const std::string_view drive = first_segment(*base_);
                        // A rooted path that names no drive stays on the base's drive: "/x"
                        // against "/C:/a" gives "/C:/x".
                        if (!starts_with_windows_drive_letter(rest) && is_normalized_windows_drive_letter(drive)) {
                            append_segment(drive);
                        }
                    }
                    state = State::path;
                    --p;
                }
                break;

            case State::file_host:
                if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    if (is_windows_drive_letter(buffer)) {
                        // The buffer is kept: it becomes the path's first segment.
                        state = State::path;
                    } else if (buffer.empty()) {
                        set_host(Host{});
                        state = State::path_start;
                    } else {
                        auto host = parse_host(buffer, false);
                        if (!host) return fail(host.error());
                        // For file URLs "localhost" and no host mean the same, so both are stored
                        // as the empty host.
                        if (host->text == "localhost") host = Host{};
                        set_host(std::move(*host));
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    buffer += static_cast<char>(c);
                }
                break;

            case State::path_start:
                // A special URL goes through the path state even at the end of the input, which
                // appends an empty segment, so its path is at least "/". Other URLs may end here
                // with an empty path.
                if (special_) {
                    state = State::path;
                    if (c != '/' && c != '\\') --p;
                } else if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                } else if (c != eof) {
                    state = State::path;
                    if (c != '/') --p;
                }
                break;

            case State::path:
                if (c == eof || c == '/' || (special_ && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special_ && c == '\\');
                    // A dot segment that ends the path leaves a trailing slash: "/a/b/.." gives
                    // "/a/". When a slash follows, nothing is added, because the next segment
                    // brings its own: "/a/../b" gives "/b".
                    if (is_double_dot(buffer)) {
                        shorten_path();
                        if (!slash) append_segment("");
                    } else if (is_single_dot(buffer)) {
                        if (!slash) append_segment("");
                    } else {
                        // A drive letter counts only as the first segment of a file path. Turning
                        // "C|" into "C:" here is what lets shorten_path() recognise and keep it
                        // later.
                        if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer)) {
                            buffer[1] = ':';
                        }
                        append_segment(buffer);
                    }
                    buffer.clear();
                    if (c == '?') start_query(state);
                    if (c == '#') start_fragment(state);
                } else {
                    percent_encode_byte(buffer, static_cast<unsigned char>(c), EncodeSet::path);
                }
                break;

            case State::opaque_path:
                if (c == '?') {
                    start_query(state);
                } else if (c == '#') {
                    start_fragment(state);
                } else if (c == ' ') {
                    // A space right before the query or fragment is encoded, so that the
                    // serialization keeps it.
                    const bool last = remaining_starts_with(p, '?') || remaining_starts_with(p, '#');
                    url_.path_ += last ? "%20" : " ";
                } else if (c != eof) {
                    percent_encode_byte(url_.path_, static_cast<unsigned char>(c), EncodeSet::c0_control);
                }
                break;

            case State::query:
                if (c == '#') {
                    start_fragment(state);
                } else if (c != eof) {
                    percent_encode_byte(*url_.query_, static_cast<unsigned char>(c),
                                        special_ ? EncodeSet::special_query : EncodeSet::query);
                }
                break;

            case State::fragment:
                if (c != eof) {
                    percent_encode_byte(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::fragment);
                }
                break;
        }
        // The test follows the switch, so a state that backs up with --p at eof gets the loop to
        // run again, and parsing stops once a state has consumed eof.
        if (p >= n) break;
    }
    return std::move(url_);
}

}  // namespace kelvaro::support::url::detail

namespace kelvaro::support::url {

std::expected<Url, UrlError> parse(std::string_view input, const Url* base) {
    return detail::Parser(input, base).run();
}

}  // namespace kelvaro::support::url
