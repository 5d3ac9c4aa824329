/*
 * Implements the registry interface on the Win32 registry functions, converting names and paths to
 * wide strings on the way in. `create_key` and `open_key` hand out key objects that own their
 * native handle and close it on destruction. Values travel as a type number and raw bytes, with no
 * interpretation here. Failures come back as system error codes, which `error_message` can turn
 * into text.
 */
#include <windows.h>

#include <vector>

#include "platform/windows/text.hpp"
#include "platform/windows/win32_scheme_registry.hpp"
#include "platform/windows/win32_system.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

// The final return covers a value outside the enumeration, which falls back to the current user's
// root.
HKEY root_key(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
        case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    }
    return HKEY_CURRENT_USER;
}

class Win32RegistryKey final : public RegistryKey {
public:
    // Takes ownership of an open key: the destructor closes it, so the caller must not. Copying is
    // disabled because two copies would close the same handle.
    explicit Win32RegistryKey(HKEY key) : key_(key) {}
    ~Win32RegistryKey() override { RegCloseKey(key_); }
    Win32RegistryKey(const Win32RegistryKey&) = delete;
    Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

    RegistryResult<void> set_value(std::string_view name, const RegistryValue& value) override {
        // The registry takes the size as a 32-bit DWORD; a longer value would be cut short by the
        // conversion below.
        if (value.data.size() > 0xFFFFFFFFu) return std::unexpected(SystemErrorCode(ERROR_INVALID_PARAMETER));
        const std::wstring value_name = wide(name);
        // The bytes are stored as they stand, so for a string type the caller supplies UTF-16 data
        // with its terminator.
        const LSTATUS status =
            RegSetValueExW(key_, value_name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                           DWORD(value.data.size()));
        if (status != ERROR_SUCCESS) return std::unexpected(SystemErrorCode(status));
        return {};
    }

    RegistryResult<RegistryValue> query_value(std::string_view name) override {
        const std::wstring value_name = wide(name);
        // The value may grow between the size query and the read: ask again until it fits.
        std::string data(256, '\0');
        for (;;) {
            DWORD type = 0;
            DWORD size = DWORD(data.size());
            const LSTATUS status =
                RegQueryValueExW(key_, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
            if (status == ERROR_MORE_DATA) {
                // Grows to the reported size or to double the buffer, whichever is larger. From
                // 256 bytes, a 300-byte value leads to 512 and a 1000-byte value to 1000. The
                // doubling guarantees progress even if the reported size is no larger than the
                // buffer.
                data.resize(std::max<std::size_t>(size, data.size() * 2));
                continue;
            }
            if (status != ERROR_SUCCESS) return std::unexpected(SystemErrorCode(status));
            // Drops the unused rest of the buffer. A terminator stored with a string value remains
            // part of the data.
            data.resize(size);
            return RegistryValue{type, std::move(data)};
        }
    }

private:
    HKEY key_;
};

class Win32SchemeRegistry final : public SchemeRegistry {
public:
    // Opens the key if it exists already and creates it otherwise, missing parents included. The
    // key can be read and written.
    RegistryResult<std::unique_ptr<RegistryKey>> create_key(RegistryRoot root, std::string_view path) override {
        HKEY key = nullptr;
        const LSTATUS status = RegCreateKeyExW(root_key(root), wide(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS) return std::unexpected(SystemErrorCode(status));
        return std::make_unique<Win32RegistryKey>(key);
    }

    // Never creates a key: a missing one is an error. Access is read-only, so `set_value` on the
    // result is refused by the system.
    RegistryResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot root, std::string_view path) override {
        HKEY key = nullptr;
        const LSTATUS status = RegOpenKeyExW(root_key(root), wide(path).c_str(), 0, KEY_READ, &key);
        if (status != ERROR_SUCCESS) return std::unexpected(SystemErrorCode(status));
        return std::make_unique<Win32RegistryKey>(key);
    }

    RegistryResult<void> delete_tree(RegistryRoot root, std::string_view path) override {
        // An empty path would name the root itself: everything below it would go.
        if (path.empty()) return std::unexpected(SystemErrorCode(ERROR_INVALID_PARAMETER));
        // Removes the named key together with its subkeys and values. A path that does not exist
        // gives an error, not success.
        const LSTATUS status = RegDeleteTreeW(root_key(root), wide(path).c_str());
        if (status != ERROR_SUCCESS) return std::unexpected(SystemErrorCode(status));
        return {};
    }

    std::optional<std::string> error_message(SystemErrorCode code) override { return system_error_text(code); }

    // Passes on the Win32 error when the program's path cannot be read.
    RegistryResult<std::string> executable_path() override {
        auto path = program_path();
        if (!path) return std::unexpected(SystemErrorCode(path.error()));
        return *path;
    }
};

}  // namespace

std::unique_ptr<SchemeRegistry> make_win32_scheme_registry() { return std::make_unique<Win32SchemeRegistry>(); }

}  // namespace kelvaro::platform::windows_backend
