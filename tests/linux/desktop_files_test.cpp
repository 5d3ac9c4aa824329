// The scheme registration's files on a real file system, a temporary folder standing for the
// user's XDG folders: links, modes, FIFOs, sizes, and program paths an Exec line cannot carry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/linux/desktop_files.hpp"
#include "platform/linux/xdg_scheme_registry.hpp"

namespace fs = std::filesystem;
using namespace kelvaro::platform;
using namespace kelvaro::platform::linux_backend;

namespace {

// The first call makes the folder and later calls return the same one, so the environment, the
// fixtures and the tests agree on one root. mkdtemp writes over the six X's in place, hence the
// writable buffer of `name`.
const fs::path& home() {
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "kelvaro-xdg-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        return fs::path(name);
    }();
    return dir;
}

// GLib reads the XDG folders once, so they are set before any test runs.
class XdgFolders : public testing::Environment {
public:
    // The last argument 1 overwrites values inherited from the session, which keeps the tests off
    // the developer's own lists. The umask is fixed as well, because the expected modes depend on
    // it: 0666 without 022 leaves 0644.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", (home() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home() / "config").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (home() / "system-data").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (home() / "system-config").c_str(), 1);
        ::umask(022);
    }
    void TearDown() override { fs::remove_all(home()); }
};
// This initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the pointer and deletes it; the variable exists only to make the
// call happen.
[[maybe_unused]] testing::Environment* const xdg_folders = testing::AddGlobalTestEnvironment(new XdgFolders);

// The stream is a temporary, closed at the end of its statement, so the bytes are in the file
// before the caller's next step. An existing file is truncated.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// shows that the file exists.
std::string read(const fs::path& path) {
    std::ostringstream out;
    out << std::ifstream(path, std::ios::binary).rdbuf();
    return out.str();
}

// stat follows links, so for a link this is the mode of its target. A missing file gives 0, which
// no case expects.
unsigned mode_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// ASSERT_EQ needs a function returning void, and a failure leaves only this helper, not the test
// that called it.
void make_fifo(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// What is left in a folder besides `expected`: the temporary files of a write must all be gone.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

class DesktopFiles : public testing::Test {
protected:
    void SetUp() override {
        // The root outlives each test, so leftovers are removed here. Only `files` is made again:
        // data and config stay missing until a test or the registry creates them.
        for (const char* sub : {"data", "config", "files"}) fs::remove_all(home() / sub);
        fs::create_directories(files);
    }
    const fs::path files = home() / "files";
    const fs::path list = home() / "config" / "mimeapps.list";
};

TEST_F(DesktopFiles, ReadingRefusesWhatIsNoSuchFileWithoutWaiting) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string contents;  // "!" + code: refused; "-": missing
    };
    // The text is captured by value because the returned function runs later, inside the loop.
    const auto at = [](const std::string& text) { return [text](const fs::path& p) { write(p, text); }; };
    // The limit is inclusive: a file of exactly this size is read whole, and one more byte turns
    // the result into an error.
    const std::string full(max_desktop_file_bytes, '#');
    for (const auto& c : std::vector<Case>{
             {"missing", [](const fs::path&) {}, "-"},
             {"regular", at("[Default Applications]\n"), "[Default Applications]\n"},
             {"the largest", at(full), full},
             {"one byte more", at(full + "#"), "!223"},
             {"a FIFO", make_fifo, "!222"},
             {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "!222"},
             {"a link to a file",
              [&](const fs::path& p) {
                  write(files / "target", "x");
                  fs::create_symlink("target", p);
              },
              "x"},
             {"a dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, "-"},
         }) {
        const auto path = files / c.name;
        c.make(path);
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so
        // a reader that waited would hang the test instead of failing it.
        const auto got = read_desktop_file(path.string());
        // Folds the three outcomes into one string: an error becomes "!" and its code, such as
        // "!222" for the FIFO; success without a file becomes "-"; otherwise it is the contents.
        const std::string seen = !got ? "!" + std::to_string(got.error()) : !*got ? "-" : **got;
        // Sizes are compared on their own and the contents through EXPECT_TRUE, so a mismatch in
        // the largest case does not print the whole file.
        EXPECT_EQ(seen.size(), c.contents.size()) << c.name;
        EXPECT_TRUE(seen == c.contents) << c.name << ": " << seen.substr(0, 40);
    }
}

TEST_F(DesktopFiles, ReplacingKeepsLinksAndModesAndLeavesNothingBehind) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;  // at `files / name`
        std::string written;                        // the file that gets the new contents, below `files`
        unsigned mode;                              // its mode afterwards
        bool link;                                  // `files / name` is still a link
    };
    const auto file = [](unsigned mode) {
        return [mode](const fs::path& p) {
            write(p, "old");
            // The mode is set after the write, since the umask would otherwise decide it: 0664
            // would come out as 0644.
            fs::permissions(p, fs::perms(mode));
        };
    };
    for (const auto& c : std::vector<Case>{
             {"new", [](const fs::path&) {}, "new", 0644, false},
             {"private", file(0600), "private", 0600, false},
             {"shared", file(0664), "shared", 0664, false},
             {"link",
              [&](const fs::path& p) {
                  file(0640)(files / "dotfiles" / "link-target");
                  // A relative target counts from the link's own folder, here `files`, not from
                  // the working directory.
                  fs::create_symlink("dotfiles/link-target", p);
              },
              "dotfiles/link-target", 0640, true},
             {"chain",
              [&](const fs::path& p) {
                  file(0604)(files / "dotfiles" / "chain-end");
                  fs::create_symlink(files / "dotfiles" / "chain-end", files / "dotfiles" / "chain-middle");
                  // The two hops differ on purpose of coverage: this link is relative and
                  // chain-middle is absolute, so both kinds must be resolved before chain-end is
                  // replaced.
                  fs::create_symlink("dotfiles/chain-middle", p);
              },
              "dotfiles/chain-end", 0604, true},
             {"dangling",
              [&](const fs::path& p) {
                  // Only the target's folder exists. The write has to create the target there and
                  // leave the link in place, rather than put a regular file where the link was.
                  fs::create_directories(files / "dotfiles");
                  fs::create_symlink("dotfiles/dangling-target", p);
              },
              "dotfiles/dangling-target", 0644, true},
         }) {
        const auto path = files / c.name;
        c.make(path);
        ASSERT_TRUE(replace_desktop_file(path.string(), "new contents\n")) << c.name;
        EXPECT_EQ(read(files / c.written), "new contents\n") << c.name;
        EXPECT_EQ(mode_of(files / c.written), c.mode) << c.name;
        EXPECT_EQ(fs::is_symlink(path), c.link) << c.name;
    }
    // Only the files the cases made: no temporary file is left.
    EXPECT_EQ(names_in(files),
              (std::vector<std::string>{"chain", "dangling", "dotfiles", "link", "new", "private", "shared"}));
    EXPECT_EQ(names_in(files / "dotfiles"),
              (std::vector<std::string>{"chain-end", "chain-middle", "dangling-target", "link-target"}));

    // A new file takes the old one's place rather than being written into it.
    const auto before = fs::status(files / "private");
    struct stat old_stat {};
    ASSERT_EQ(::stat((files / "private").c_str(), &old_stat), 0);
    ASSERT_TRUE(replace_desktop_file((files / "private").string(), "again"));
    struct stat new_stat {};
    ASSERT_EQ(::stat((files / "private").c_str(), &new_stat), 0);
    // Writing into the old file would keep its inode number. A temporary file renamed over it
    // exists beside the old one until the swap, so its number must differ.
    EXPECT_NE(old_stat.st_ino, new_stat.st_ino);
    EXPECT_EQ(before.permissions(), fs::status(files / "private").permissions());

    // The folder of a new file is made.
    ASSERT_TRUE(replace_desktop_file((files / "a" / "b" / "c.desktop").string(), "x"));
    // The umask alone would leave 0755 of the usual 0777, so 0700 shows that the new folder is
    // deliberately private to the user.
    EXPECT_EQ(mode_of(files / "a"), 0700u);
}

TEST_F(DesktopFiles, ReplacingRefusesWhatIsNoFile) {
    make_fifo(files / "fifo");
    fs::create_directories(files / "folder");
    // Each link names the other, so following them never reaches a file; the call has to give up
    // with an error instead of looping.
    fs::create_symlink("loop-b", files / "loop-a");
    fs::create_symlink("loop-a", files / "loop-b");
    struct Case {
        std::string name;
        SystemErrorCode code;
    };
    for (const auto& c : std::vector<Case>{
             {"fifo", error_bad_file_type},
             {"folder", error_bad_file_type},
             {"loop-a", error_cant_resolve_filename},
         }) {
        auto r = replace_desktop_file((files / c.name).string(), "x");
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.code) << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(files / "fifo"));
    EXPECT_EQ(names_in(files), (std::vector<std::string>{"fifo", "folder", "loop-a", "loop-b"}));
}

TEST(ExecProgram, PathsAnExecLineCannotCarryAreRefused) {
    struct Case {
        std::string path;
        SystemErrorCode code;  // 0: usable
    };
    // Spaces, quotes, $ and backticks can be quoted in an Exec line, so they pass. A percent sign
    // starts a field code there, as in %u, and is refused. The last two paths are not UTF-8: \xe9
    // would open a three-byte sequence, but a slash follows.
    for (const auto& c : std::vector<Case>{
             {"/usr/bin/kelvaro", 0},
             {"/opt/Học tiếng Đức/kelvaro \"x\" $y `z`", 0},
             {"/opt/50%/kelvaro", error_bad_pathname},
             {"/opt/%u", error_bad_pathname},
             {"/opt/\xff\xfe/kelvaro", error_invalid_name},
             {"/opt/caf\xe9/kelvaro", error_invalid_name},
         }) {
        auto r = check_exec_program(c.path);
        EXPECT_EQ(r ? 0 : r.error(), c.code) << c.path;
    }
    XdgSchemeRegistry registry;
    // These codes reach the user as text, so the registry must have a message for each of them.
    for (auto code : {error_invalid_name, error_bad_pathname, error_bad_file_type, error_file_too_large})
        EXPECT_TRUE(registry.error_message(code).has_value()) << code;
    EXPECT_EQ(*registry.error_message(error_bad_file_type),
              "A desktop entry or mimeapps.list is not a regular file (a FIFO, a device or a folder); it was left "
              "alone.");
}

// Registration through the registry's keys, as the deep-link group makes it.
class SchemeRegistration : public DesktopFiles {
protected:
    // An error from either step comes back the same way, so the tests need not know whether
    // creating the key or setting its value refused.
    RegistryResult<void> register_command(const std::string& command) {
        auto key = registry.create_key(RegistryRoot::CurrentUser, "Software\\Classes\\kltest\\shell\\open\\command");
        if (!key) return std::unexpected(key.error());
        return (*key)->set_value("", registry_string(command));
    }
    XdgSchemeRegistry registry;
    // The scheme is part of the file name, and the same name without its folder is what
    // mimeapps.list refers to.
    const fs::path entry = home() / "data" / "applications" / "kelvaro-kltest.desktop";
};

TEST_F(SchemeRegistration, TheUsersListStaysTheirs) {
    const std::string others = "[Default Applications]\ntext/html=browser.desktop\n";
    write(files / "dotfiles" / "mimeapps.list", others);
    fs::permissions(files / "dotfiles" / "mimeapps.list", fs::perms(0640));
    fs::create_directories(list.parent_path());
    // The list is a link into a dotfiles folder, so registration must edit the target and keep
    // both the link and the 0640 mode.
    fs::create_symlink(files / "dotfiles" / "mimeapps.list", list);

    ASSERT_TRUE(register_command(R"("/opt/k/kelvaro" "%1")"));
    EXPECT_TRUE(fs::is_symlink(list));
    const auto written = read(files / "dotfiles" / "mimeapps.list");
    EXPECT_NE(written.find("text/html=browser.desktop"), std::string::npos) << written;
    EXPECT_NE(written.find("x-scheme-handler/kltest=kelvaro-kltest.desktop;"), std::string::npos) << written;
    EXPECT_EQ(mode_of(files / "dotfiles" / "mimeapps.list"), 0640u);
    // The command's quoted "%1" becomes the bare field code %u in the Exec line.
    EXPECT_NE(read(entry).find(R"(Exec="/opt/k/kelvaro" %u)"), std::string::npos) << read(entry);

    // Reading goes through the merged classes root, without the Software\Classes prefix, and must
    // give back the command as it was registered, with "%1" and not %u.
    auto key = registry.open_key(RegistryRoot::ClassesRoot, "kltest\\shell\\open\\command");
    ASSERT_TRUE(key);
    EXPECT_EQ((*key)->query_value(""), registry_string(R"("/opt/k/kelvaro" "%1")"));
}

TEST_F(SchemeRegistration, RefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        std::function<void()> make;
        std::string command;
        SystemErrorCode code;
    };
    const std::string good = R"("/opt/k/kelvaro" "%1")";
    // The oversized list exceeds the limit by the 23 bytes of its header line. The FIFO for the
    // entry matters most for order: the list is fine there, yet it must not be written before the
    // entry is refused.
    for (const auto& c : std::vector<Case>{
             {"a FIFO for the list", [&] { make_fifo(list); }, good, error_bad_file_type},
             {"an oversized list",
              [&] { write(list, "[Default Applications]\n" + std::string(max_desktop_file_bytes, '#')); }, good,
              error_file_too_large},
             {"a FIFO for the entry", [&] { make_fifo(entry); }, good, error_bad_file_type},
             {"a program path with %", [] {}, R"("/opt/50%/kelvaro" "%1")", error_bad_pathname},
         }) {
        // GoogleTest runs SetUp once per test, not per case. Without this call the FIFO of one
        // case would still be there to refuse the next.
        SetUp();
        c.make();
        // symlink_status looks at the path itself without opening it. The answer is kept because
        // two cases start with a list and two without, and a refusal must not change that.
        const bool had_list = fs::exists(fs::symlink_status(list));
        auto r = register_command(c.command);
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error(), c.code) << c.name;
        EXPECT_EQ(fs::exists(fs::symlink_status(list)), had_list) << c.name;
        // Either the FIFO made by the case is still in place or no entry exists; a regular file
        // here would mean that something was written before the refusal.
        EXPECT_TRUE(fs::is_fifo(entry) || !fs::exists(entry)) << c.name;
    }
}

}  // namespace
