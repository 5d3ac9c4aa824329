#pragma once
// Paths and UTF-8 text. The program keeps text as UTF-8; a path is made from such text, or turned
// back into it, only through these two, never through a narrow std::string: on Windows a narrow
// string is read in the process's code page (MinGW's library even reads it byte by byte), so a
// folder "Đức" would be made as "Äá»©c". Safe from any thread.
#include <filesystem>
#include <string>
#include <string_view>

namespace kelvaro::support {

// Ill-formed UTF-8 in `utf8` names U+FFFD where paths are natively UTF-16 (Windows); elsewhere the
// bytes stand as they are.
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view utf8);
// A path that holds a name which is not text (an unpaired UTF-16 surrogate on Windows, bytes that
// are not UTF-8 elsewhere) gives U+FFFD in its place.
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace kelvaro::support
