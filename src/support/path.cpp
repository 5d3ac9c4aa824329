#include "support/path.hpp"

#include <type_traits>

#include "support/url/utf8.hpp"
#include "support/utf16.hpp"

namespace kelvaro::support {
namespace {

// The standard library keeps a path in its native form: UTF-16 units where that form is wide,
// bytes otherwise. The branch follows that form, so nothing here names an operating system.
using Native = std::filesystem::path::string_type;
constexpr bool native_is_utf16 = sizeof(Native::value_type) == sizeof(char16_t);

template <typename String>
std::string native_to_utf8(const String& native) {
    std::string text;
    if constexpr (sizeof(typename String::value_type) == sizeof(char16_t)) {
        // u8string() would throw on an unpaired surrogate.
        text = utf16_to_utf8_replacing(
            std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    } else {
        url::detail::append_valid_utf8(text, native);
    }
    return text;
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view utf8) {
    if constexpr (native_is_utf16) {
        // Through UTF-16, which repairs ill-formed input instead of throwing as the char8_t
        // conversion does.
        const std::u16string units = utf8_to_utf16(utf8);
        return std::filesystem::path(Native(units.begin(), units.end()));
    } else {
        return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    }
}

std::string path_to_utf8(const std::filesystem::path& path) { return native_to_utf8(path.native()); }

}  // namespace kelvaro::support
