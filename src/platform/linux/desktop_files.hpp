#pragma once
// The files through which the desktop learns which program opens a URL scheme: desktop entries and
// mimeapps.list. Other programs share them, so what the program does not own stays as it was: a
// symbolic link stays a link (the write goes to the file it names), a file keeps its permissions,
// and a file that is not a regular one (a FIFO, a device, a folder) or is larger than such a file
// ever is, is refused before anything waits on it or reads it. Every function is safe from any
// thread; the caller serialises the writes of one file.
#include <optional>
#include <string>
#include <string_view>

#include "platform/scheme_registry.hpp"

namespace kelvaro::platform::linux_backend {

inline constexpr std::size_t max_desktop_file_bytes = std::size_t(1) << 20;

// Failures particular to these files and to the program's path in an Exec line, as the registry's
// codes; XdgSchemeRegistry::error_message gives their texts.
inline constexpr SystemErrorCode error_path_not_found = 3;
inline constexpr SystemErrorCode error_invalid_name = 123;            // the program's path is not UTF-8
inline constexpr SystemErrorCode error_bad_pathname = 161;            // the program's path holds a "%"
inline constexpr SystemErrorCode error_bad_file_type = 222;           // not a regular file
inline constexpr SystemErrorCode error_file_too_large = 223;          // over max_desktop_file_bytes
inline constexpr SystemErrorCode error_cant_resolve_filename = 1921;  // links in a loop

// `err` (an errno value) as a registry code; `otherwise` for the ones without a counterpart.
[[nodiscard]] SystemErrorCode code_of_errno(int err, SystemErrorCode otherwise);

// The file's bytes; nothing when it does not exist.
[[nodiscard]] RegistryResult<std::optional<std::string>> read_desktop_file(const std::string& path);

// Replaces the file's contents as one step: a new file written in the folder of the file that
// `path` names (following links) and renamed over it, so a reader sees the old contents or the new,
// never a part. The file keeps its mode; a new one gets 0666 less the umask. The folder of `path` is
// made (0700) when missing.
[[nodiscard]] RegistryResult<void> replace_desktop_file(const std::string& path, std::string_view contents);

// Whether the program at `path` (its bytes as the OS reports them) can be named in an Exec line:
// the line is UTF-8 text, and a "%" in it is a field code that launchers expand differently (or
// not at all) inside quotes.
[[nodiscard]] RegistryResult<void> check_exec_program(std::string_view path);

}  // namespace kelvaro::platform::linux_backend
