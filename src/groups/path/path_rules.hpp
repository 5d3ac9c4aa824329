#pragma once
// Path text by the rules of a POSIX system ("/" separated, one root) or of Windows (`\` or `/`
// separated; the roots `\`, `C:\`, the drive-relative `C:`, UNC `\\server\share\`, and the verbatim
// `\\?\` forms, in which only `\` separates and "." and ".." are plain names): pure functions on
// strings, any thread. Nothing here touches the file system. The examples below are POSIX ones;
// Windows answers of normalize, join and resolve separate with `\`.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::groups::path::rules {

enum class Flavour { Posix, Windows };
// The rules of the OS the platform layer names ("windows" or a POSIX system).
[[nodiscard]] Flavour flavour_for(std::string_view os_name);

[[nodiscard]] bool is_absolute(Flavour flavour, std::string_view path);
// "." and empty segments dropped, ".." taking back the segment before it (at the root it stays
// at the root; a relative path keeps leading ".."s). A trailing "/" is kept; "" gives ".".
[[nodiscard]] std::string normalize(Flavour flavour, std::string_view path);
// The non-empty parts joined with "/" and normalised; none gives ".".
[[nodiscard]] std::string join(Flavour flavour, const std::vector<std::string>& parts);
// From the right, up to the first absolute part, on top of `base` (an absolute folder) when none is
// absolute (under Windows rules, up to a part with both a drive or share and a root; parts naming
// another drive or share than one already taken are skipped); normalised, without a trailing "/" except for the root.
[[nodiscard]] std::string resolve(Flavour flavour, const std::vector<std::string>& parts, std::string_view base);
// The folder part: "a/b" -> "a", "/a" -> "/", "a" -> "."; the root and "" have none.
std::expected<std::string, std::string> dirname(Flavour flavour, std::string_view path);
// The extension without its dot: "a/b.tar.gz" -> "gz". A name without a dot after its first
// character (".profile", "a") has none.
std::expected<std::string, std::string> extname(Flavour flavour, std::string_view path);
// The last part: "/a/b/" -> "b"; with `ext` ("txt" or ".txt"), that extension taken off a longer
// name (ignoring ASCII case under Windows rules, as its file systems do). The root, "", "." and ".." have none.
std::expected<std::string, std::string> basename(Flavour flavour, std::string_view path, std::string_view ext = {});

}  // namespace kelvaro::groups::path::rules
