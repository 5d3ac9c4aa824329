#pragma once
// The rules by which Windows programs split their command line into arguments, kept apart from the
// Win32 backend so that every platform can test them. Safe from any thread.
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::platform::windows_rules {

// Splits `command_line` (as GetCommandLineW gives it) the way the C runtime does for `main`:
// - the program name runs to the first space or tab outside double quotes; quotes in it only
//   group, and backslashes in it are plain characters;
// - later arguments are separated by spaces and tabs outside quotes; 2n backslashes before a
//   quote give n backslashes and the quote opens or closes a quoted part, 2n+1 give n backslashes
//   and a literal quote; backslashes before anything else stand as they are; inside a quoted part,
//   two quotes give one literal quote;
// - the result is UTF-8; an unpaired surrogate becomes U+FFFD.
// An empty command line gives no arguments.
[[nodiscard]] std::vector<std::string> split_command_line(std::u16string_view command_line);

}  // namespace kelvaro::platform::windows_rules
