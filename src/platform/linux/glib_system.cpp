/*
 * Answers questions about the user's folders and language from GLib and the environment, and fills
 * buffers with random bytes from the kernel. Folder lookups pass through small helpers that turn
 * null or empty text into no value, so a result that is present is never empty. The program's own
 * folder is derived from the link /proc/self/exe. Nothing is stored in the object between calls.
 */
#include "platform/linux/glib_system.hpp"

#include <glib.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/path.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

std::optional<std::string> text(const char* value) {
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> special(GUserDirectory dir) { return text(g_get_user_special_dir(dir)); }

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return std::string(value);
}

}  // namespace

std::expected<std::string, int> program_path() {
    std::error_code error;
    // The overload with an error code is used so that a failure, such as /proc not being mounted,
    // comes back as a number instead of an exception.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(error.value());
    return support::path_to_utf8(path);
}

std::optional<std::string> GlibSystem::local_app_data_folder() {
    // $XDG_DATA_HOME, else ~/.local/share
    const char* dir = g_get_user_data_dir();
    if (!dir || !*dir) return std::nullopt;
    return std::string(dir);
}

std::string GlibSystem::user_ui_language() {
    const gchar* const* names = g_get_language_names();
    // GLib lists the names by preference, so the first is the user's choice. It can carry a
    // territory or encoding, as in de_DE.UTF-8, and is "C" when no locale is set.
    return names && names[0] ? names[0] : "";
}

std::optional<std::string> GlibSystem::known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Audio: return special(G_USER_DIRECTORY_MUSIC);
        case KnownFolder::Document: return special(G_USER_DIRECTORY_DOCUMENTS);
        case KnownFolder::Download: return special(G_USER_DIRECTORY_DOWNLOAD);
        case KnownFolder::Picture: return special(G_USER_DIRECTORY_PICTURES);
        case KnownFolder::Public: return special(G_USER_DIRECTORY_PUBLIC_SHARE);
        case KnownFolder::Video: return special(G_USER_DIRECTORY_VIDEOS);
        case KnownFolder::Template: return special(G_USER_DIRECTORY_TEMPLATES);
        case KnownFolder::Desktop: return special(G_USER_DIRECTORY_DESKTOP);
        case KnownFolder::Cache: return text(g_get_user_cache_dir());
        case KnownFolder::Config: return text(g_get_user_config_dir());
        // Both kinds give the same folder: GLib has one per-user data folder.
        case KnownFolder::Data:
        case KnownFolder::LocalData: return text(g_get_user_data_dir());
        case KnownFolder::Home: return text(g_get_home_dir());
        case KnownFolder::Temp: return text(g_get_tmp_dir());
        // GLib falls back to the cache folder without a session folder; that is not one.
        case KnownFolder::Runtime: return absolute_env("XDG_RUNTIME_DIR");
        case KnownFolder::Font: {
            auto data = text(g_get_user_data_dir());
            // A data folder of /home/u/.local/share gives /home/u/.local/share/fonts.
            return data ? std::optional(*data + "/fonts") : std::nullopt;
        }
        case KnownFolder::Executable: {
            if (auto bin = absolute_env("XDG_BIN_HOME")) return bin;
            auto home = text(g_get_home_dir());
            return home ? std::optional(*home + "/.local/bin") : std::nullopt;
        }
        case KnownFolder::ProgramFolder: {
            auto program = program_path();
            // Any failure to read the link becomes no value; its errno goes no further.
            if (!program) return std::nullopt;
            return std::filesystem::path(*program).parent_path().string();
        }
    }
    return std::nullopt;
}

std::expected<void, std::string> GlibSystem::fill_random(std::span<std::byte> out) {
    // Counts the bytes already written. An empty span skips the loop and succeeds without a call
    // to the kernel.
    std::size_t done = 0;
    while (done < out.size()) {
        // The kernel may deliver fewer bytes than asked, so each call asks for the rest: if 600 of
        // 1000 arrive, the next call asks for 400 at offset 600. Flags of 0 mean that it waits
        // until the random source is initialised.
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            // A signal interrupted the call before it delivered anything, so `done` still holds
            // and the same request is repeated. Other errors end the fill, and the buffer may then
            // be partly written.
            if (errno == EINTR) continue;
            return std::unexpected(std::string(std::strerror(errno)));
        }
        done += std::size_t(n);
    }
    return {};
}

}  // namespace kelvaro::platform::linux_backend
