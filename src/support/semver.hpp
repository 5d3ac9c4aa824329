#pragma once
// Semantic versions: MAJOR.MINOR.PATCH with optional "-" pre-release and "+" build parts.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::support {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;    // dot-separated identifiers; empty when absent
    std::vector<std::string> build;  // dot-separated identifiers; empty when absent

    static std::expected<Version, std::string> parse(std::string_view text);
    [[nodiscard]] std::string to_string() const;
    friend bool operator==(const Version&, const Version&) = default;
};

}  // namespace kelvaro::support
