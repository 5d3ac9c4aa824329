#pragma once
// UTF-8 (the program's text) and UTF-16 (Win32's) for the Windows backend.
#include <string>
#include <string_view>

#include "support/utf16.hpp"

namespace kelvaro::platform::windows_backend {

// Ill-formed UTF-8 becomes U+FFFD.
inline std::wstring wide(std::string_view utf8) {
    const std::u16string units = support::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

// An unpaired surrogate becomes U+FFFD.
inline std::string narrow(std::wstring_view utf16) {
    return support::utf16_to_utf8_replacing(
        std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

// The system's text for error `code` (a Win32 error or an HRESULT), or its number.
std::string system_message(unsigned long code);

}  // namespace kelvaro::platform::windows_backend
