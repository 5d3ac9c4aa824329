#pragma once
// The Windows side of path_rules.hpp; the functions there choose between these and the POSIX ones.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::groups::path::rules::windows {

[[nodiscard]] bool is_absolute(std::string_view path);
[[nodiscard]] std::string normalize(std::string_view path);
[[nodiscard]] std::string join(const std::vector<std::string>& parts);
[[nodiscard]] std::string resolve(const std::vector<std::string>& parts, std::string_view base);
// Absent: the path has no parent folder.
[[nodiscard]] std::optional<std::string> dirname(std::string_view path);
// The last name of a path; empty for a root and "".
[[nodiscard]] std::string_view last_name(std::string_view path);

}  // namespace kelvaro::groups::path::rules::windows
