#pragma once
// Which program the OS starts for links of a URL scheme, in the shape of the Windows registry's
// class keys: keys named by backslash-separated paths below three roots, typed values with raw
// data, failures as Windows system error codes. The Windows backend is the registry itself; other
// backends map the class keys of URL schemes onto their own mechanism and report their failures
// with the same codes.
//
// Threads: every member of both interfaces is safe from any thread (the commands that use them run
// on the worker pool). A key object is used by one thread at a time.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/utf16.hpp"

namespace kelvaro::platform {

enum class RegistryRoot {
    CurrentUser,   // the user's hive; classes below "Software\Classes"
    LocalMachine,  // the machine's hive; classes below "Software\Classes"
    ClassesRoot,   // the merged view of both hives' classes, the user's first
};

// Value types, numbered as the registry numbers them.
inline constexpr std::uint32_t reg_sz = 1;
inline constexpr std::uint32_t reg_expand_sz = 2;
inline constexpr std::uint32_t reg_binary = 3;
inline constexpr std::uint32_t reg_dword = 4;

// A value as stored: its type and its data bytes (strings: UTF-16LE, usually with a terminating zero).
struct RegistryValue {
    std::uint32_t type = reg_sz;
    std::string data;
    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

// A Windows system error code.
using SystemErrorCode = std::uint32_t;
inline constexpr SystemErrorCode error_file_not_found = 2;
inline constexpr SystemErrorCode error_access_denied = 5;
inline constexpr SystemErrorCode error_invalid_data = 13;
inline constexpr SystemErrorCode error_write_fault = 29;
inline constexpr SystemErrorCode error_read_fault = 30;
inline constexpr SystemErrorCode error_not_supported = 50;
inline constexpr SystemErrorCode error_disk_full = 112;
inline constexpr SystemErrorCode error_filename_too_long = 206;
inline constexpr SystemErrorCode error_no_unicode_translation = 1113;

template <typename T>
using RegistryResult = std::expected<T, SystemErrorCode>;

// A REG_SZ value holding `text` (UTF-8; ill-formed sequences become U+FFFD) with its terminating zero.
inline RegistryValue registry_string(std::string_view text) {
    std::u16string units = support::utf8_to_utf16(text);
    units.push_back(u'\0');
    return {reg_sz, support::utf16le_bytes(units)};
}

// The text of a string value's data without its terminating zeros; nothing when the data is not
// well-formed UTF-16. The value's type is the caller's to check.
inline std::optional<std::string> registry_string_text(const RegistryValue& value) {
    std::u16string units = support::from_utf16le_bytes(value.data);
    while (!units.empty() && units.back() == u'\0') units.pop_back();
    return support::utf16_to_utf8(units);
}

// An open key; closed when destroyed.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // Writes value `name` ("" is the key's default value). Needs a key opened for writing.
    virtual RegistryResult<void> set_value(std::string_view name, const RegistryValue& value) = 0;
    // Reads value `name`; error_file_not_found when it does not exist.
    virtual RegistryResult<RegistryValue> query_value(std::string_view name) = 0;
};

class SchemeRegistry {
public:
    virtual ~SchemeRegistry() = default;
    // Creates the key `path` below `root` (and the keys above it) or opens it, for reading and writing.
    virtual RegistryResult<std::unique_ptr<RegistryKey>> create_key(RegistryRoot root, std::string_view path) = 0;
    // Opens an existing key for reading; error_file_not_found when it does not exist.
    virtual RegistryResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, std::string_view path) = 0;
    // Deletes the key `path` with its subkeys and values; error_file_not_found when it does not exist.
    virtual RegistryResult<void> delete_tree(RegistryRoot root, std::string_view path) = 0;
    // The system's text for `code`, if it has one.
    virtual std::optional<std::string> error_message(SystemErrorCode code) = 0;
    // The full path of the running executable as the OS reports it, UTF-8.
    virtual RegistryResult<std::string> executable_path() = 0;
};

}  // namespace kelvaro::platform
