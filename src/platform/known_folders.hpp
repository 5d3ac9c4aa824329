#pragma once
// The user's and the system's standard folders, as the OS names them.
#include <string_view>

namespace kelvaro::platform {

enum class KnownFolder {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Desktop,
    Executable,  // where the user's own programs go
    Font,        // the user's fonts
    Home,
    Runtime,  // per-session files (sockets, locks)
    Template,
    Temp,
    ProgramFolder,  // the folder holding the running program's file
};

}  // namespace kelvaro::platform
