#include "support/path.hpp"

#include "support/url/utf8.hpp"
#include "support/utf16.hpp"

namespace kelvaro::support {

std::filesystem::path path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
    // Through UTF-16, which repairs ill-formed input instead of throwing as the char8_t
    // conversion does.
    const std::u16string units = utf8_to_utf16(utf8);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#endif
}

std::string path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
    // u8string() would throw on an unpaired surrogate.
    const std::wstring& native = path.native();
    return utf16_to_utf8_replacing(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
#else
    std::string text;
    url::detail::append_valid_utf8(text, path.native());
    return text;
#endif
}

}  // namespace kelvaro::support
