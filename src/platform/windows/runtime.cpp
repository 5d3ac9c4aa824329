// Which web view runtime the program starts, found as the runtime's documentation describes: the
// overrides of its users and administrators (environment variables, policies), a runtime folder
// named by them, or the installations its updater registers for each channel, per machine and per
// user.
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

#include "platform/windows/text.hpp"
#include "platform/windows/webview2_loader.hpp"
#include "platform/windows/win32_system.hpp"

namespace kelvaro::platform {
namespace {

using windows_backend::narrow;
using windows_backend::wide;

// Asks for the size first, then reads into a buffer of that size. A missing key, a value that is
// not REG_SZ, or one that outgrows the buffer between the two calls all give nothing.
std::optional<std::string> read_string(HKEY root, const std::wstring& key, const std::wstring& name, DWORD view) {
    DWORD size = 0;
    if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ | view, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The size is in bytes, terminator included, and one spare unit is added: "1.2" reports 8
    // bytes, so 5 units are made and 10 bytes offered.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = DWORD(value.size() * sizeof(wchar_t));
    if (RegGetValueW(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ | view, nullptr, value.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // Cuts at the first zero, dropping the terminator and the spare unit, which would otherwise
    // stay in the text.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return narrow(value);
}

std::optional<std::string> read_registration(const windows_rules::RuntimeRegistration& r, std::string_view name) {
    // A machine-wide installation is a 32-bit one: its registration lives in the 32-bit view.
    const HKEY root = r.per_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const DWORD view = r.per_machine ? RRF_SUBKEY_WOW6432KEY : 0;
    // Only "pv" is read from the registration's own key; other names are looked up under its
    // client state key.
    const std::string key = name == "pv" ? std::string(r.key) : windows_rules::client_state_key(r);
    return read_string(root, wide(key), wide(name), view);
}

std::optional<std::string> read_policy(bool per_machine, std::string_view setting, std::string_view value_name) {
    const std::string key = "Software\\Policies\\Microsoft\\Edge\\WebView2\\" + std::string(setting);
    return read_string(per_machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, wide(key), wide(value_name), 0);
}

// Keeps an unset variable (nothing) apart from one set to an empty string.
std::optional<std::string> read_variable(std::string_view name) {
    const std::wstring wide_name = wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // An empty variable also returns length 0, so a stale ERROR_ENVVAR_NOT_FOUND from an
        // earlier call would make it look unset.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), DWORD(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        // On success the length leaves out the terminator, so it is below the buffer's size. A
        // value of 256 characters answers 257 instead; the buffer grows to 257 and the next pass
        // gets 256. The loop repeats in case the variable grows in between.
        if (length < value.size()) {
            value.resize(length);
            return narrow(value);
        }
        value.resize(length);  // the size asked for, terminator included
    }
}

// Empty when the process has set no explicit ID.
std::string application_id() {
    PWSTR id = nullptr;
    std::string text;
    if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&id)) && id) text = narrow(id);
    CoTaskMemFree(id);
    return text;
}

// A failed lookup gives an empty string, not an error; the path is freed either way.
std::string known_folder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) folder = narrow(path);
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

namespace webview2 {

std::expected<RuntimeChoice, std::string> find_runtime(const windows_rules::RuntimeRequest& program) {
    // If the program's path cannot be had, the folder and the executable name are both empty and
    // the search still runs.
    const std::string path = windows_backend::program_path().value_or(std::string());
    const std::size_t name_at = path.find_last_of("\\/");
    const std::string program_folder = name_at == std::string::npos ? std::string() : path.substr(0, name_at);
    const std::string executable_name = name_at == std::string::npos ? path : path.substr(name_at + 1);

    // Overrides come first because the search below works on the resulting request, not on
    // `program`.
    auto request = windows_rules::apply_overrides(
        program, windows_rules::OverrideSources{read_variable, read_policy, application_id(), executable_name});
    const windows_rules::RuntimeFolders folders{known_folder(FOLDERID_ProgramFilesX86),
                                                known_folder(FOLDERID_LocalAppData)};
    auto client = windows_rules::find_runtime(
        request, program_folder, read_registration,
        [](const std::string& file) {
            // A directory of that name does not count as the file.
            const DWORD attributes = GetFileAttributesW(wide(file).c_str());
            return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        },
        folders);
    if (!client) return std::unexpected(client.error());
    // The overridden request goes back with the client found, so the caller sees the settings the
    // choice was made with.
    return RuntimeChoice{std::move(*client), std::move(request)};
}

}  // namespace webview2

}  // namespace kelvaro::platform
