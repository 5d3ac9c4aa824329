// The standard folders as the shell's known-folder table and the temporary path report them.
#include "platform/windows/windows_platform.hpp"  // <windows.h> first

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/windows/text.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

std::optional<std::string> shell_folder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    std::optional<std::string> folder;
    if (SUCCEEDED(hr) && path && *path) folder = narrow(path);
    CoTaskMemFree(path);
    return folder;
}

// A folder path without the separator GetTempPathW and the like end it with ("C:\" keeps its own).
std::wstring without_trailing_separator(std::wstring path) {
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/') && path[path.size() - 2] != L':')
        path.pop_back();
    return path;
}

std::optional<std::string> temp_folder() {
    std::wstring path(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(DWORD(path.size()), path.data());
    if (length > path.size()) {  // too small: the answer is the size needed, its terminator included
        path.resize(length);
        length = GetTempPathW(DWORD(path.size()), path.data());
    }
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

std::optional<std::string> WindowsPlatform::known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Audio: return shell_folder(FOLDERID_Music);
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

}  // namespace kelvaro::platform::windows_backend
