#pragma once
// Path text by the rules of a POSIX system ("/" separated, one root): pure functions on strings,
// any thread. Nothing here touches the file system.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::shell::path_rules {

[[nodiscard]] bool is_absolute(std::string_view path);
// "." and empty segments dropped, ".." taking back the segment before it (at the root it stays
// at the root; a relative path keeps leading ".."s). A trailing "/" is kept; "" gives ".".
[[nodiscard]] std::string normalize(std::string_view path);
// The non-empty parts joined with "/" and normalised; none gives ".".
[[nodiscard]] std::string join(const std::vector<std::string>& parts);
// From the right, up to the first absolute part, on top of `base` (an absolute folder) when none is
// absolute; normalised, without a trailing "/" except for the root.
[[nodiscard]] std::string resolve(const std::vector<std::string>& parts, std::string_view base);
// The folder part: "a/b" -> "a", "/a" -> "/", "a" -> "."; the root and "" have none.
std::expected<std::string, std::string> dirname(std::string_view path);
// The extension without its dot: "a/b.tar.gz" -> "gz". A name without a dot after its first
// character (".profile", "a") has none.
std::expected<std::string, std::string> extname(std::string_view path);
// The last part: "/a/b/" -> "b"; with `ext` ("txt" or ".txt"), that extension taken off a longer
// name. The root, "", "." and ".." have none.
std::expected<std::string, std::string> basename(std::string_view path, std::string_view ext = {});

}  // namespace kelvaro::shell::path_rules
