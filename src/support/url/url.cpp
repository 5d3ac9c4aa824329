// Serialization, origins and the getters of Url.
#include "support/url/url.hpp"

#include <array>
#include <utility>

namespace kelvaro::support::url {
namespace {

// One table answers both is_special_scheme and default_port. The file scheme is special but has no
// port, so its entry holds nullopt instead of being left out.
constexpr std::array<std::pair<std::string_view, std::optional<std::uint16_t>>, 6> special_schemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// These are the special schemes less file, whose origin is therefore serialized as "null".
bool has_tuple_origin(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

}  // namespace

std::string_view message(UrlError error) {
    switch (error) {
        case UrlError::missing_scheme_non_relative_url: return "relative URL without a base";
        case UrlError::host_missing: return "missing host";
        case UrlError::port_out_of_range: return "port out of range";
        case UrlError::port_invalid: return "invalid port";
        case UrlError::ipv6_invalid: return "invalid IPv6 address";
        case UrlError::ipv4_invalid: return "invalid IPv4 address";
        case UrlError::host_invalid_code_point: return "forbidden code point in host";
        case UrlError::domain_to_ascii: return "invalid domain";
    }
    return "invalid URL";
}

bool is_special_scheme(std::string_view scheme) {
    for (const auto& entry : special_schemes) {
        if (entry.first == scheme) return true;
    }
    return false;
}

// nullopt stands both for file and for a scheme that is not in the table; is_special_scheme tells
// the two apart.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const auto& entry : special_schemes) {
        if (entry.first == scheme) return entry.second;
    }
    return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme_); }

std::string Url::href() const {
    std::string out;
    // The 16 spare bytes cover the separators and a port: ':', '//', ':', '@', ':65535', '?' and
    // '#' come to 13.
    out.reserve(scheme_.size() + username_.size() + password_.size() + host_.size() + path_.size() + 16 +
                (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0));
    out += scheme_;
    out += ':';
    if (host_kind_ != HostKind::none) {
        out += "//";
        if (!username_.empty() || !password_.empty()) {
            out += username_;
            if (!password_.empty()) {
                out += ':';
                out += password_;
            }
            out += '@';
        }
        out += host_;
        if (port_) {
            out += ':';
            out += std::to_string(*port_);
        }
    } else if (!opaque_path_ && path_.starts_with("//")) {
        // Without "/." the first empty segment would read back as an authority.
        out += "/.";
    }
    out += path_;
    if (query_) {
        out += '?';
        out += *query_;
    }
    if (fragment_) {
        out += '#';
        out += *fragment_;
    }
    return out;
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        const auto inner = parse(path_);
        if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
        return "null";
    }
    if (!has_tuple_origin(scheme_)) return "null";
    std::string out = scheme_;
    out += "://";
    out += host_;
    if (port_) {
        out += ':';
        out += std::to_string(*port_);
    }
    return out;
}

std::string Url::protocol() const {
    std::string out = scheme_;
    out += ':';
    return out;
}

std::string Url::host() const {
    std::string out = host_;
    if (port_) {
        out += ':';
        out += std::to_string(*port_);
    }
    return out;
}

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::search() const {
    // An empty query reads the same as none here, while href keeps the bare '?', so the two
    // getters can differ.
    if (!query_ || query_->empty()) return {};
    std::string out = "?";
    out += *query_;
    return out;
}

std::string Url::hash() const {
    if (!fragment_ || fragment_->empty()) return {};
    std::string out = "#";
    out += *fragment_;
    return out;
}

bool same_scheme_host_port(const Url& a, const Url& b) {
    // Comparing the kind as well separates a URL with no host from one with an empty host, since
    // hostname() is empty for both. Usernames and passwords play no part.
    return a.scheme() == b.scheme() && a.host_kind() == b.host_kind() && a.hostname() == b.hostname() &&
           a.port_number() == b.port_number();
}

}  // namespace kelvaro::support::url
