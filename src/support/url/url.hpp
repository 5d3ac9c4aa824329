#pragma once
// URLs as the web parses them: the basic URL parser (with an optional base), the serializer,
// origins and the component getters of the URL API.
//
// Url is an immutable value once parsed; parse() and every member are safe from any thread.
// Bytes that are not UTF-8 are read as U+FFFD, as a decoder of the input text would.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::support::url {

enum class UrlError : std::uint8_t {
    missing_scheme_non_relative_url,  // no scheme, and no base it could be resolved against
    host_missing,                     // a special URL, or credentials, without a host
    port_out_of_range,                // port above 65535
    port_invalid,                     // port with a non-digit
    ipv6_invalid,                     // bracketed host that is not an IPv6 address
    ipv4_invalid,                     // host ending in a number that is not an IPv4 address
    host_invalid_code_point,          // host with a code point no host may contain
    domain_to_ascii,                  // the domain failed IDNA processing (or became empty)
};

// Short English text for an error, e.g. "invalid port".
[[nodiscard]] std::string_view message(UrlError error);

enum class HostKind : std::uint8_t { none, empty, domain, opaque, ipv4, ipv6 };

namespace detail {
class Parser;
}

class Url {
public:
    // The URL API's getters, as a page script reads them.
    [[nodiscard]] std::string href() const;
    [[nodiscard]] std::string origin() const;    // "null" for an opaque origin
    [[nodiscard]] std::string protocol() const;  // scheme + ":"
    [[nodiscard]] std::string_view username() const { return username_; }
    [[nodiscard]] std::string_view password() const { return password_; }
    [[nodiscard]] std::string host() const;  // hostname, plus ":" + port when there is one
    [[nodiscard]] std::string_view hostname() const { return host_; }
    [[nodiscard]] std::string port() const;  // empty for none (a default port is none)
    [[nodiscard]] std::string_view pathname() const { return path_; }
    [[nodiscard]] std::string search() const;  // "" or "?" + query
    [[nodiscard]] std::string hash() const;    // "" or "#" + fragment

    [[nodiscard]] std::string_view scheme() const { return scheme_; }  // lower case, no ":"
    [[nodiscard]] HostKind host_kind() const { return host_kind_; }
    [[nodiscard]] std::optional<std::uint16_t> port_number() const { return port_; }
    [[nodiscard]] const std::optional<std::string>& query() const { return query_; }
    [[nodiscard]] const std::optional<std::string>& fragment() const { return fragment_; }
    [[nodiscard]] bool has_opaque_path() const { return opaque_path_; }
    [[nodiscard]] bool is_special() const;

    friend bool operator==(const Url& a, const Url& b) = default;

private:
    friend class detail::Parser;
    Url() = default;

    std::string scheme_;
    std::string username_;
    std::string password_;
    HostKind host_kind_ = HostKind::none;
    std::string host_;  // serialized host; empty for none and for the empty host
    std::optional<std::uint16_t> port_;
    bool opaque_path_ = false;
    std::string path_;  // the path as serialized: "/a/b" segments, or the opaque path text
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Parses `input`, resolving it against `base` when given.
[[nodiscard]] std::expected<Url, UrlError> parse(std::string_view input, const Url* base = nullptr);

// True when both URLs have the same scheme, host and port (a default port counts as none), the
// test for whether `b` can be written relative to `a` without naming an authority.
[[nodiscard]] bool same_scheme_host_port(const Url& a, const Url& b);

[[nodiscard]] bool is_special_scheme(std::string_view scheme);
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace kelvaro::support::url
