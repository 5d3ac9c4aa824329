#pragma once
// UTF-16 <-> UTF-8, for text the OS keeps as UTF-16 (the Windows registry, Win32 paths).
// Safe from any thread.
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::support {

// Ill-formed UTF-8 sequences become U+FFFD.
[[nodiscard]] std::u16string utf8_to_utf16(std::string_view text);
// Nothing when `text` holds an unpaired surrogate.
[[nodiscard]] std::optional<std::string> utf16_to_utf8(std::u16string_view text);
// An unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string utf16_to_utf8_replacing(std::u16string_view text);

// UTF-16LE bytes and back; an odd last byte is not read.
[[nodiscard]] std::string utf16le_bytes(std::u16string_view text);
[[nodiscard]] std::u16string from_utf16le_bytes(std::string_view bytes);

}  // namespace kelvaro::support
