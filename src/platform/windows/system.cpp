// What the Windows backend reads of the system: known folders, language, randomness, the
// program's own path, the version, error texts.
#include "platform/windows/windows_platform.hpp"  // <windows.h> first

#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include "platform/windows/text.hpp"

// C linkage keeps the name unmangled, so the linker can match it to the symbol that ntdll exports.
extern "C" NTSYSAPI LONG NTAPI RtlGetVersion(PRTL_OSVERSIONINFOW version);  // ntdll; not in the user-mode headers

namespace kelvaro::platform::windows_backend {

// Asks the system's message table for the text and puts the number after it, so code 5 on an
// English system gives "Access is denied. (0x00000005)". A code without text gives the bare
// "0x00000005". UnavailableRegistry::error_message tells the two forms apart by the leading "0x",
// so keep the number last when there is text.
std::string system_message(unsigned long code) {
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through this argument, hence the cast of a pointer to a pointer. Inserts must be ignored
    // because no arguments are passed for the %1 marks that some messages contain.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // "0x", eight digits and the terminator take 11 of the 16 characters, as unsigned long is 32
    // bits on Windows.
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", code);
    if (length == 0 || !text) return number;
    // The text is copied before LocalFree releases the system's buffer.
    std::wstring message(text, length);
    LocalFree(text);
    // System messages usually end in a line break, which would put the number on a line of its
    // own.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return narrow(message) + " (" + number + ")";
}

// Gives no value both when the lookup fails and when the system answers an empty path, so a
// returned folder always has text in it.
std::optional<std::string> WindowsPlatform::local_app_data_folder() {
    wchar_t* path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(hr) && path && *path) folder = narrow(path);
    // The buffer is the caller's to free whether or not the lookup succeeded, and CoTaskMemFree
    // does nothing with null, so one call serves every outcome.
    CoTaskMemFree(path);
    return folder;
}

std::string WindowsPlatform::user_ui_language() {
    wchar_t name[32] = {};  // LOCALE_NAME_MAX_LENGTH is 85, but no language name the engine takes is longer
    // The returned length counts the terminating zero: "en-US" gives 6, of which 5 units are
    // converted. Failure, which includes a name too long for the buffer, gives 0 and so an empty
    // string. Neutral names are allowed so that a language without a region can also be named.
    const int length =
        LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, 32, LOCALE_ALLOW_NEUTRAL_NAMES);
    return length > 1 ? narrow(std::wstring_view(name, std::size_t(length - 1))) : std::string();
}

// Fills the span from the front and stops at the first failure, when the earlier chunks may
// already hold random bytes; the caller must not use the buffer then. An empty span succeeds
// without calling the system.
std::expected<void, std::string> WindowsPlatform::fill_random(std::span<std::byte> out) {
    while (!out.empty()) {
        // The system call takes a 32-bit length, so a larger span goes in pieces of at most 2^30
        // bytes and the cast loses nothing. A span of 2.5 GiB takes three calls: 1, 1 and 0.5 GiB.
        const auto chunk = ULONG(std::min<std::size_t>(out.size(), 1u << 30));
        // The flag for the system's preferred generator requires the algorithm handle to be null.
        const NTSTATUS status =
            BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0)
            return std::unexpected("the system random source failed: " +
                                   system_message(static_cast<unsigned long>(status)));
        out = out.subspan(chunk);
    }
    return {};
}

// Returns the full path as UTF-8, or the Win32 error code, which callers turn into text or pass on
// as they need.
std::expected<std::string, unsigned long> program_path() {
    // Long paths: grow the buffer until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        // A successful call need not reset the last error. Without this, an old
        // ERROR_INSUFFICIENT_BUFFER could make a path that fits look truncated.
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return std::unexpected(GetLastError());
        // A truncated path is reported with a length equal to the buffer's size, so only a smaller
        // length means that it fits. A path of 300 characters returns 260 for the first buffer,
        // then 300 for the second one of 520.
        if (length < path.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            path.resize(length);
            return narrow(path);
        }
        // Windows paths stop near 32767 characters, so a buffer of this size that is still too
        // small ends the loop. Doubling from 260 gives 520, 1040 and so on up to 33280, the last
        // size tried.
        if (path.size() >= 32768) return std::unexpected(ERROR_FILENAME_EXCED_RANGE);
        path.resize(path.size() * 2);
    }
}

// RtlGetVersion reports the running system's version whatever the program's manifest declares,
// unlike GetVersionEx. On failure the result is a value-initialised WindowsVersion.
WindowsVersion windows_version() {
    RTL_OSVERSIONINFOW info{};
    // The system reads this size to know which form of the structure it was given, so it must be
    // set before the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (RtlGetVersion(&info) != 0) return {};
    return {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

}  // namespace kelvaro::platform::windows_backend
