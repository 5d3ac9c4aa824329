/*
 * Reads and replaces small files that other programs share, reporting failures as registry codes
 * rather than errno values. A read checks the opened descriptor and caps the bytes taken. A
 * replacement first follows links to the real file, then writes a temporary sibling, and renames
 * it over the target only after the mode, the flush to disk and the close have all succeeded. No
 * state is kept between calls.
 */
#include "platform/linux/desktop_files.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "support/url/utf8.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// Hops of symbolic links followed before the name counts as unresolvable (the kernel's own limit).
constexpr int max_link_hops = 40;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    [[nodiscard]] int get() const { return fd_; }
    // Closes it, with the error a late write failure shows there (0: none).
    int close() {
        // The number is given up before the result is known, so the destructor won't close it
        // again, even when this close reports an error.
        const int r = ::close(std::exchange(fd_, -1));
        return r == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file `path` names after its links; `path` itself when it is no link or names nothing yet.
RegistryResult<std::string> final_target(std::string path) {
    for (int hop = 0; hop < max_link_hops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // A link to a missing file ends here with the missing name, so the replacement creates
            // that file and the link stays.
            if (errno == ENOENT) return path;
            return std::unexpected(code_of_errno(errno, error_write_fault));
        }
        if (!S_ISLNK(st.st_mode)) return path;
        // Some file systems report size 0 for a link, hence the 4096 fallback; readlink adds no
        // terminator, so its result sets the length.
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const auto length = ::readlink(path.c_str(), to.data(), to.size());
        if (length < 0) return std::unexpected(code_of_errno(errno, error_write_fault));
        to.resize(static_cast<std::size_t>(length));
        // A relative link counts from its own folder: "/a/b" holding "../c" becomes "/a/../c",
        // which the next lstat resolves.
        path = to.starts_with('/') ? to : folder_of(path) + "/" + to;
    }
    return std::unexpected(error_cant_resolve_filename);
}

// One write may take only part of the bytes, so the view shrinks by what was taken until it is
// empty.
RegistryResult<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return std::unexpected(code_of_errno(errno, error_write_fault));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

SystemErrorCode code_of_errno(int err, SystemErrorCode otherwise) {
    switch (err) {
        case ENOENT: return error_file_not_found;
        case ENOTDIR: return error_path_not_found;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return error_access_denied;
        case ENOSPC:
        case EDQUOT: return error_disk_full;
        case ENAMETOOLONG: return error_filename_too_long;
        case ELOOP: return error_cant_resolve_filename;
        default: return otherwise;
    }
}

RegistryResult<std::optional<std::string>> read_desktop_file(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, maybe for ever.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // A missing parent folder also counts as no file, not as a failure.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        return std::unexpected(code_of_errno(errno, error_read_fault));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(code_of_errno(errno, error_read_fault));
    if (!S_ISREG(st.st_mode)) return std::unexpected(error_bad_file_type);
    if (static_cast<std::uint64_t>(st.st_size) > max_desktop_file_bytes) return std::unexpected(error_file_too_large);
    // Read to its end, which may have moved since: one byte past the limit is enough to refuse it.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
    char chunk[65536];
    // A file of exactly 1048576 bytes passes: the loop runs once more and reads 0. One that keeps
    // growing stops at most one chunk past the limit.
    while (bytes.size() <= max_desktop_file_bytes) {
        const auto got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected(code_of_errno(errno, error_read_fault));
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    if (bytes.size() > max_desktop_file_bytes) return std::unexpected(error_file_too_large);
    return bytes;
}

RegistryResult<void> replace_desktop_file(const std::string& path, std::string_view contents) {
    if (g_mkdir_with_parents(folder_of(path).c_str(), 0700) != 0)
        return std::unexpected(code_of_errno(errno, error_write_fault));
    auto target = final_target(path);
    if (!target) return std::unexpected(target.error());
    // Empty means that the target doesn't exist yet.
    std::optional<mode_t> mode;
    if (struct stat st{}; ::stat(target->c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return std::unexpected(error_bad_file_type);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return std::unexpected(code_of_errno(errno, error_write_fault));
    }
    // Beside the target, hidden, so that the rename stays within one file system.
    const std::string folder = folder_of(*target);
    // "/a/b.list" gives "/a/.b.list.XXXXXX"; g_mkstemp_full overwrites the X's in place, so `temp`
    // then holds the real name.
    std::string temp = folder + "/." + target->substr(target->rfind('/') + 1) + ".XXXXXX";
    // A replacement stays private to its owner until fchmod sets the old mode, which the umask
    // doesn't affect; a new file gets its final mode here.
    Descriptor fd(g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, mode ? 0600 : 0666));
    if (fd.get() < 0) return std::unexpected(code_of_errno(errno, error_write_fault));
    // From here the first failure is kept and skips the later steps, except the close, which
    // always runs.
    auto written = write_all(fd.get(), contents);
    if (written && mode && ::fchmod(fd.get(), *mode) != 0)
        written = std::unexpected(code_of_errno(errno, error_write_fault));
    // Flushed before the rename, or a crash could leave the name on a file whose data never
    // reached the disk.
    if (written && ::fsync(fd.get()) != 0) written = std::unexpected(code_of_errno(errno, error_write_fault));
    if (const int closed = fd.close(); written && closed != 0)
        written = std::unexpected(code_of_errno(closed, error_write_fault));
    if (written && ::rename(temp.c_str(), target->c_str()) != 0)
        written = std::unexpected(code_of_errno(errno, error_write_fault));
    if (!written) ::unlink(temp.c_str());
    return written;
}

// Encoding is checked first, so a path with both problems gets error_invalid_name; "/opt/50%/app"
// gets error_bad_pathname.
RegistryResult<void> check_exec_program(std::string_view path) {
    if (!support::url::detail::is_valid_utf8(path)) return std::unexpected(error_invalid_name);
    if (path.find('%') != std::string_view::npos) return std::unexpected(error_bad_pathname);
    return {};
}

}  // namespace kelvaro::platform::linux_backend
