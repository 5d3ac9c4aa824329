/*
 * Reads folders, language, random bytes, the program's path, the version and error texts from
 * Windows, converting wide strings to narrow ones for the callers. `known_folder` sends most
 * requests to the shell's table through `shell_folder`; the temporary and program folders have
 * their own helpers. Calls that return text of unknown length either let Windows allocate it, and
 * then free it here, or retry with a larger buffer. Missing folders come back as an empty
 * optional, while `program_path` and `fill_random` report an error.
 */
#include "platform/windows/win32_system.hpp"  // <windows.h> first

#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

#include "platform/windows/text.hpp"

extern "C" NTSYSAPI LONG NTAPI RtlGetVersion(PRTL_OSVERSIONINFOW version);  // ntdll; not in the user-mode headers

namespace kelvaro::platform::windows_backend {
namespace {

std::optional<std::string> shell_folder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(hr) && path && *path) folder = narrow(path);
    // The buffer is to be freed whether or not the call succeeded; freeing null does nothing.
    CoTaskMemFree(path);
    return folder;
}

// A folder path without the separator GetTempPathW and the like end it with ("C:\" keeps its own).
std::wstring without_trailing_separator(std::wstring path) {
    // "C:\Temp\" becomes "C:\Temp", but "C:\" stays, because "C:" alone means the current folder
    // of that drive. A lone separator stays too.
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':')
        path.pop_back();
    return path;
}

std::optional<std::string> temp_folder() {
    std::wstring path(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(DWORD(path.size()), path.data());
    // On success the length leaves out the terminator, so it is below the buffer's size; a larger
    // number means nothing usable was written.
    if (length > path.size()) {  // too small: the answer is the size needed, its terminator included
        path.resize(length);
        length = GetTempPathW(DWORD(path.size()), path.data());
    }
    // The path may have grown again between the two calls; then there is no answer rather than a
    // cut one.
    if (length == 0 || length > path.size()) return std::nullopt;
    path.resize(length);
    return narrow(without_trailing_separator(std::move(path)));
}

std::optional<std::string> program_folder() {
    auto program = program_path();
    if (!program) return std::nullopt;
    const auto separator = program->find_last_of("\\/");
    if (separator == std::string::npos) return std::nullopt;
    // "C:\kelvaro.exe" lives in "C:\", not in "C:".
    const bool drive_root = separator == 2 && (*program)[1] == ':';
    return program->substr(0, drive_root ? separator + 1 : separator);
}

}  // namespace

// Meant for messages, so it always yields something: code 5 gives the system's text followed by
// "(0x00000005)", or the bare number when the system has no text.
std::string system_message(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", code);
    if (length == 0 || !text) return number;
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return narrow(message) + " (" + number + ")";
}

// Unlike `system_message`, adds no number and returns nothing when there is no text, so the caller
// can choose its own fallback.
std::optional<std::string> system_error_text(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || !text) return std::nullopt;
    std::wstring message(text, length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty()) return std::nullopt;
    return narrow(message);
}

std::optional<std::string> Win32System::local_app_data_folder() {
    wchar_t* path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(hr) && path && *path) folder = narrow(path);
    CoTaskMemFree(path);
    return folder;
}

std::string Win32System::user_ui_language() {
    wchar_t name[32] = {};  // LOCALE_NAME_MAX_LENGTH is 85, but no language name the engine takes is longer
    const int length =
        LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, 32, LOCALE_ALLOW_NEUTRAL_NAMES);
    // The length counts the terminator: "en-US" gives 6, of which 5 characters are kept. A failure
    // gives 0 and so an empty string.
    return length > 1 ? narrow(std::wstring_view(name, std::size_t(length - 1))) : std::string();
}

std::expected<void, std::string> Win32System::fill_random(std::span<std::byte> out) {
    while (!out.empty()) {
        // BCryptGenRandom takes a 32-bit length, so large spans are filled in pieces of at most 1
        // GiB: 2.5 GiB takes three calls. An empty span succeeds without a call.
        const auto chunk = ULONG(std::min<std::size_t>(out.size(), 1u << 30));
        const NTSTATUS status =
            BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        // Negative NTSTATUS values are errors. Pieces filled before the failure stay written, so
        // the caller must discard the whole span.
        if (status < 0)
            return std::unexpected("the system random source failed: " +
                                   system_message(static_cast<unsigned long>(status)));
        out = out.subspan(chunk);
    }
    return {};
}

std::optional<std::string> Win32System::known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Audio: return shell_folder(FOLDERID_Music);
        // Windows keeps caches with local data and settings with roaming data, so each pair shares
        // one folder. Callers need names of their own inside it to keep the two apart.
        case KnownFolder::Cache:
        case KnownFolder::LocalData: return shell_folder(FOLDERID_LocalAppData);
        case KnownFolder::Config:
        case KnownFolder::Data: return shell_folder(FOLDERID_RoamingAppData);
        case KnownFolder::Document: return shell_folder(FOLDERID_Documents);
        case KnownFolder::Download: return shell_folder(FOLDERID_Downloads);
        case KnownFolder::Picture: return shell_folder(FOLDERID_Pictures);
        case KnownFolder::Public: return shell_folder(FOLDERID_Public);
        case KnownFolder::Video: return shell_folder(FOLDERID_Videos);
        case KnownFolder::Desktop: return shell_folder(FOLDERID_Desktop);
        case KnownFolder::Font: return shell_folder(FOLDERID_Fonts);
        case KnownFolder::Home: return shell_folder(FOLDERID_Profile);
        case KnownFolder::Template: return shell_folder(FOLDERID_Templates);
        case KnownFolder::Temp: return temp_folder();
        case KnownFolder::ProgramFolder: return program_folder();
        // Windows has no per-user programs folder on the search path and no session folder.
        case KnownFolder::Executable:
        case KnownFolder::Runtime: return std::nullopt;
    }
    return std::nullopt;
}

std::expected<std::string, unsigned long> program_path() {
    // Long paths: grow the buffer until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        // Clears any error left by an earlier call, so that the check for a short buffer below
        // sees just this call's result.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return std::unexpected(GetLastError());
        // A cut path fills the buffer, and its length then equals the buffer's size. A smaller
        // length means the whole path is there.
        if (length < path.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            path.resize(length);
            return narrow(path);
        }
        // Ends the doubling: 260, 520 and so on up to 33280, which is the last size tried before
        // giving up.
        if (path.size() >= 32768) return std::unexpected(ERROR_FILENAME_EXCED_RANGE);
        path.resize(path.size() * 2);
    }
}

WindowsVersion windows_version() {
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A failure gives version 0.0.0, which callers can take as unknown.
    if (RtlGetVersion(&info) != 0) return {};
    return {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}
}  // namespace kelvaro::platform::windows_backend
