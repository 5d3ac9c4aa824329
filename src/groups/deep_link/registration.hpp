#pragma once
// Registration of the program as the handler of a URL scheme, written against the platform's
// scheme registry in the shape of the Windows class keys. For a scheme S and the executable E the
// user's hive gets, below "Software\Classes\S":
//   (default)                      "URL:" + identifier + " protocol"
//   "URL Protocol"                 ""
//   DefaultIcon (default)          E + ",0"
//   shell\open\command (default)   "E" "%1"   (E in double quotes, a space, %1 in double quotes)
// all REG_SZ, UTF-16LE with a terminating zero. Safe from any thread; concurrent calls for the same
// scheme write the same data.
#include <expected>
#include <string>
#include <string_view>

#include "platform/scheme_registry.hpp"

namespace kelvaro::groups::deep_link {

// A letter followed by letters, digits, "+", "-" or "." (ASCII).
[[nodiscard]] bool is_scheme_name(std::string_view protocol);

// `path` without its verbatim prefix ("\\?\" and a drive) when it means the same without it: under
// 260 UTF-16 units, and no component that is empty, has a reserved device name, holds a character
// ordinary paths forbid, or ends in a space or a dot. Otherwise `path` unchanged.
[[nodiscard]] std::string without_verbatim_prefix(std::string_view path);

// The command value for executable `exe`: "E" "%1".
[[nodiscard]] std::string open_command(std::string_view exe);

// "<the system's message> (0x%08X)", or the code alone ("0x%08X") when the system has none.
[[nodiscard]] std::string system_error_text(platform::SchemeRegistry& registry, platform::SystemErrorCode code);

// Writes the four values; the first failure ends it, leaving what was written before.
std::expected<void, std::string> register_scheme(platform::SchemeRegistry& registry, std::string_view identifier,
                                                 std::string_view scheme);
// Deletes the scheme's class key from the machine's hive, then from the user's; a missing key is no error.
std::expected<void, std::string> unregister_scheme(platform::SchemeRegistry& registry, std::string_view scheme);
// Whether the merged classes view's open command of the scheme is exactly this executable's.
std::expected<bool, std::string> is_scheme_registered(platform::SchemeRegistry& registry, std::string_view scheme);

}  // namespace kelvaro::groups::deep_link
