/*
 * Presents URL scheme registration as a small registry, stored in one desktop entry for each
 * scheme and in the user's mimeapps.list. A key path becomes a scheme and a part, a part and a
 * value name become a field of the entry, and the key object reads or writes that field under the
 * registry's mutex. CurrentUser shows what our own entry holds, while ClassesRoot shows the
 * command of whichever entry is the default handler and is read-only. Storing a command also makes
 * our entry the default; deleting the command or the whole class takes that back.
 */
#include "platform/linux/xdg_scheme_registry.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "platform/linux/desktop_files.hpp"
#include "platform/linux/glib_handles.hpp"
#include "support/ascii.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

constexpr const char* entry_group = "Desktop Entry";
constexpr const char* defaults_group = "Default Applications";
// The "X-" prefix marks an extension field, which desktops that do not know it ignore.
constexpr const char* icon_key = "X-Kelvaro-Default-Icon";

// The parts of the class keys of one scheme that have a place in a desktop entry.
enum class Sub { Class, DefaultIcon, Shell, ShellOpen, Command };

struct ClassPath {
    std::string scheme;  // lower case
    Sub sub;
};

using support::ascii_lower;

// The scheme becomes part of a file name and of a key in mimeapps.list, so a slash, a semicolon or
// a space must not get through.
bool safe_scheme(std::string_view s) {
    if (s.empty() || !g_ascii_isalnum(s[0])) return false;
    for (char c : s)
        if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// Nothing when `path` is not a class key of a scheme this mapping knows.
std::optional<ClassPath> class_path(RegistryRoot root, std::string_view path) {
    // Registry paths ignore case. Under CurrentUser, Software\Classes\Foo\Shell\Open\Command
    // becomes scheme "foo" with Sub::Command; under ClassesRoot the same key is
    // Foo\Shell\Open\Command, with no prefix to take off.
    std::string p = ascii_lower(path);
    if (root != RegistryRoot::ClassesRoot) {
        constexpr std::string_view classes = "software\\classes\\";
        if (!std::string_view(p).starts_with(classes)) return std::nullopt;
        p.erase(0, classes.size());
    }
    while (!p.empty() && p.back() == '\\') p.pop_back();
    const auto slash = p.find('\\');
    const std::string scheme = p.substr(0, slash);
    if (!safe_scheme(scheme)) return std::nullopt;
    const std::string rest = slash == std::string::npos ? "" : p.substr(slash + 1);
    static const std::map<std::string, Sub> subs = {{"", Sub::Class},
                                                    {"defaulticon", Sub::DefaultIcon},
                                                    {"shell", Sub::Shell},
                                                    {"shell\\open", Sub::ShellOpen},
                                                    {"shell\\open\\command", Sub::Command}};
    // Other subkeys, such as shell\edit, have no field in a desktop entry and give nothing.
    auto it = subs.find(rest);
    if (it == subs.end()) return std::nullopt;
    return ClassPath{scheme, it->second};
}

// The name follows from the scheme alone, so a later run finds the same entry again: "foo" gives
// kelvaro-foo.desktop.
std::string desktop_id(const std::string& scheme) { return "kelvaro-" + scheme + ".desktop"; }
// Desktops look up the handler of a URL scheme under this pseudo MIME type.
std::string mime_type(const std::string& scheme) { return "x-scheme-handler/" + scheme; }
std::string applications_dir() { return std::string(g_get_user_data_dir()) + "/applications"; }
std::string entry_path(const std::string& scheme) { return applications_dir() + "/" + desktop_id(scheme); }
std::string mimeapps_path() { return std::string(g_get_user_config_dir()) + "/mimeapps.list"; }

// A key file in memory: set and remove change only this copy until save writes all of it back.
// Load, change and save therefore belong under one hold of the registry's mutex, or one writer
// could undo another's change.
struct KeyFile {
    OwnedKeyFile file{g_key_file_new()};

    // Missing: empty. A file that cannot be read or parsed: the error.
    RegistryResult<bool> load(const std::string& path) {
        auto bytes = read_desktop_file(path);
        if (!bytes) return std::unexpected(bytes.error());
        if (!*bytes) return false;
        // The flags matter for mimeapps.list, which is the user's own file: without them a rewrite
        // would lose its comments and translated keys.
        if (!g_key_file_load_from_data(file.get(), (*bytes)->data(), (*bytes)->size(),
                                       GKeyFileFlags(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS), nullptr))
            return std::unexpected(error_invalid_data);
        return true;
    }
    RegistryResult<void> save(const std::string& path) {
        gsize length = 0;
        const OwnedText data{g_key_file_to_data(file.get(), &length, nullptr)};
        return replace_desktop_file(path, std::string(data.get(), length));
    }
    std::optional<std::string> get(const char* group, const char* key) const {
        // GLib undoes the key file's own escapes here and adds them in set, so the Exec functions
        // below deal only with the quoting inside the value.
        const OwnedText v{g_key_file_get_string(file.get(), group, key, nullptr)};
        if (!v) return std::nullopt;
        return std::string(v.get());
    }
    bool has(const char* group, const char* key) const { return g_key_file_has_key(file.get(), group, key, nullptr); }
    void set(const char* group, const char* key, const std::string& value) {
        g_key_file_set_string(file.get(), group, key, value.c_str());
    }
    void remove(const char* group, const char* key) { g_key_file_remove_key(file.get(), group, key, nullptr); }
};

// Exec lines: arguments separated by spaces; in double quotes, a backslash escapes ", `, $ and \.
std::string quote_exec_argument(std::string_view arg) {
    // For example, /opt/a$b becomes "/opt/a\$b" and 50% becomes "50%%", both with their quotes.
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';  // a literal percent sign is doubled, quoted or not
        out += c;
    }
    return out + "\"";
}

// The reverse of the quoting above, except that doubled percent signs stay for the caller. Gives
// nothing when a quote is never closed, and an empty list for blank text.
std::optional<std::vector<std::string>> split_exec(std::string_view exec) {
    std::vector<std::string> args;
    std::string current;
    bool in_arg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            // A backslash before any other character is ordinary text and stays.
            if (c == '\\' && i + 1 < exec.size() &&
                std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (in_arg) args.push_back(std::exchange(current, {}));
            in_arg = false;
        } else {
            // Set before the quote is looked at, so that "" counts as an empty argument. Quotes
            // may also open inside a word: a"b c"d is the one argument ab cd.
            in_arg = true;
            if (c == '"') quoted = true;
            else current += c;
        }
    }
    if (quoted) return std::nullopt;
    if (in_arg) args.push_back(current);
    return args;
}

// The command an Exec line runs, in the registry's form: each argument in double quotes, the URL
// field codes as "%1", the other field codes left out.
std::optional<std::string> command_of_exec(std::string_view exec) {
    auto args = split_exec(exec);
    if (!args || args->empty()) return std::nullopt;
    // For example, "/opt/a b" --open %u becomes "/opt/a b" "--open" "%1".
    std::string out;
    for (const auto& arg : *args) {
        std::string text;
        if (arg == "%u" || arg == "%U" || arg == "%f" || arg == "%F") {
            text = "%1";
        } else if (arg == "%i" || arg == "%c" || arg == "%k") {
            continue;
        } else {
            for (std::size_t i = 0; i < arg.size(); ++i) {
                // Skips the first of two percent signs, so %% comes out as a single one.
                if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%') ++i;
                text += arg[i];
            }
        }
        if (!out.empty()) out += ' ';
        out += "\"" + text + "\"";
    }
    return out;
}

// The Exec line for a registry command: "program" "%1" (and, more loosely, quoted or bare words).
// error_invalid_data: not a command; the program's own refusals from check_exec_program.
RegistryResult<std::string> exec_of_command(std::string_view command) {
    std::vector<std::string> args;
    constexpr std::string_view url_tail = "\" \"%1\"";
    // The usual form is cut by its known tail instead of being scanned, so a program path that
    // itself holds a double quote stays whole. For "/opt/a" "%1" the size is 13 and the tail 6, so
    // 13 - 1 - 6 = 6 characters remain: /opt/a.
    if (command.size() > url_tail.size() && command.front() == '"' && command.ends_with(url_tail)) {
        args = {std::string(command.substr(1, command.size() - 1 - url_tail.size())), "%1"};
    } else {
        std::size_t i = 0;
        while (i < command.size()) {
            if (command[i] == ' ') {
                ++i;
                continue;
            }
            if (command[i] == '"') {
                // There are no escapes in this form: the text up to the next quote is taken as it
                // stands, backslashes included.
                const auto end = command.find('"', i + 1);
                if (end == std::string_view::npos) return std::unexpected(error_invalid_data);
                args.emplace_back(command.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                // The last word has no space after it; find then gives npos, which min brings back
                // to the end of the text.
                const auto end = std::min(command.find(' ', i), command.size());
                args.emplace_back(command.substr(i, end - i));
                i = end;
            }
        }
    }
    if (args.empty() || args[0].empty()) return std::unexpected(error_invalid_data);
    // Runs while the line is being built, so a refused program is reported before set_value has
    // opened a file.
    if (auto usable = check_exec_program(args[0]); !usable) return std::unexpected(usable.error());
    std::string exec;
    for (const auto& arg : args) {
        if (!exec.empty()) exec += ' ';
        // Only an argument that is exactly %1 becomes the field code. It stays unquoted, because
        // quote_exec_argument would double its percent sign and turn it into plain text.
        exec += arg == "%1" ? "%u" : quote_exec_argument(arg);
    }
    return exec;
}

RegistryResult<std::string> text_of(const RegistryValue& value) {
    // The two string types are treated alike; variables in a reg_expand_sz value are not expanded
    // here.
    if (value.type != reg_sz && value.type != reg_expand_sz) return std::unexpected(error_not_supported);
    auto text = registry_string_text(value);
    if (!text) return std::unexpected(error_no_unicode_translation);
    return *text;
}

// The desktop entry that is the default handler of `type`, as mimeapps.list files name it, with
// its Exec line; nothing when none is installed.
std::optional<std::string> default_handler_exec(const std::string& type) {
    // In order of precedence: the user's configuration, the system's configuration, then the lists
    // beside the installed applications, again the user's first.
    std::vector<std::string> lists{mimeapps_path()};
    for (const gchar* const* d = g_get_system_config_dirs(); d && *d; ++d)
        lists.push_back(std::string(*d) + "/mimeapps.list");
    std::vector<std::string> app_dirs{applications_dir()};
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d)
        app_dirs.push_back(std::string(*d) + "/applications");
    lists.push_back(applications_dir() + "/mimeapps.list");
    for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d)
        lists.push_back(std::string(*d) + "/applications/mimeapps.list");

    for (const auto& list : lists) {
        KeyFile apps;
        // A list that cannot be read or parsed is passed over like a missing one, so a single bad
        // file does not hide the handlers named in the others.
        if (auto loaded = apps.load(list); !loaded || !*loaded) continue;
        const OwnedStrv ids{
            g_key_file_get_string_list(apps.file.get(), defaults_group, type.c_str(), nullptr, nullptr)};
        if (!ids) continue;
        std::optional<std::string> found;
        // The ids stand in order of preference; one that is not installed, or has no Exec line,
        // gives way to the next.
        for (gchar** id = ids.get(); *id && !found; ++id) {
            for (const auto& dir : app_dirs) {
                KeyFile entry;
                if (auto loaded = entry.load(dir + "/" + *id); !loaded || !*loaded) continue;
                // Hidden counts as deleted: the search for this id ends here, so a user's entry
                // can mask one of the same name in a system folder.
                if (g_key_file_get_boolean(entry.file.get(), entry_group, "Hidden", nullptr)) break;
                found = entry.get(entry_group, "Exec");
                break;
            }
        }
        if (found) return found;
    }
    return std::nullopt;
}

// `apps`: the user's mimeapps.list as loaded.
RegistryResult<void> set_default_handler(KeyFile& apps, const std::string& scheme) {
    const std::string id = desktop_id(scheme);
    const gchar* list[] = {id.c_str(), nullptr};
    // Replaces the whole list for this type with our entry alone and leaves other types as they
    // were. The 1 counts the ids without the closing null.
    g_key_file_set_string_list(apps.file.get(), defaults_group, mime_type(scheme).c_str(), list, 1);
    return apps.save(mimeapps_path());
}

// Takes our entry out of the scheme's defaults; a list left empty goes.
RegistryResult<void> drop_default_handler(const std::string& scheme) {
    KeyFile apps;
    auto loaded = apps.load(mimeapps_path());
    if (!loaded) return std::unexpected(loaded.error());
    if (!*loaded) return {};
    const std::string type = mime_type(scheme), id = desktop_id(scheme);
    gsize count = 0;
    // Owns the strings that `kept` points to, so it has to live until the new list has been set.
    const OwnedStrv ids{g_key_file_get_string_list(apps.file.get(), defaults_group, type.c_str(), &count, nullptr)};
    if (!ids) return {};
    std::vector<const gchar*> kept;
    for (gsize i = 0; i < count; ++i)
        if (id != ids.get()[i]) kept.push_back(ids.get()[i]);
    // Stays false when our entry was not in the list, and the user's file is then not rewritten. A
    // list of a, ours and b becomes a and b, with count 3 and two kept.
    const bool changed = kept.size() != count;
    if (changed) {
        if (kept.empty()) {
            g_key_file_remove_key(apps.file.get(), defaults_group, type.c_str(), nullptr);
        } else {
            // The closing null is not an id, hence the size less one in the call below.
            kept.push_back(nullptr);
            g_key_file_set_string_list(apps.file.get(), defaults_group, type.c_str(), kept.data(), kept.size() - 1);
        }
    }
    return changed ? apps.save(mimeapps_path()) : RegistryResult<void>{};
}

// Maps a value of a class key to its field in the desktop entry; an empty name is the key's
// default value. Null means that the entry has no place for it, as for every value directly under
// shell or shell\open.
const char* field_of(Sub sub, std::string_view name) {
    const std::string n = ascii_lower(name);
    if (sub == Sub::Class && n.empty()) return "Comment";
    if (sub == Sub::Class && n == "url protocol") return "MimeType";
    if (sub == Sub::DefaultIcon && n.empty()) return icon_key;
    if (sub == Sub::Command && n.empty()) return "Exec";
    return nullptr;
}

// A handle that keeps only its place, not the data: each call reads the files afresh under the
// registry's mutex. It refers to the registry, which must outlive it.
class XdgKey final : public RegistryKey {
public:
    XdgKey(XdgSchemeRegistry& registry, RegistryRoot root, ClassPath path, bool writable)
        : registry_(registry), root_(root), path_(std::move(path)), writable_(writable) {}

    RegistryResult<void> set_value(std::string_view name, const RegistryValue& value) override {
        // Keys from open_key are never writable, so only a key from create_key gets past this.
        if (!writable_ || root_ != RegistryRoot::CurrentUser) return std::unexpected(error_access_denied);
        const char* field = field_of(path_.sub, name);
        if (!field) return std::unexpected(error_not_supported);
        auto text = text_of(value);
        if (!text) return std::unexpected(text.error());
        std::optional<std::string> exec;
        // Compared as string_view, by content; two const char* would compare addresses. The
        // conversion comes before the lock and the loads, so a bad command touches no file.
        if (field == std::string_view("Exec")) {
            auto line = exec_of_command(*text);
            if (!line) return std::unexpected(line.error());
            exec = std::move(*line);
        }

        std::lock_guard lock(registry_.mutex());
        KeyFile entry, apps;
        // A missing entry loads as empty, and the first value set then creates the file.
        if (auto loaded = entry.load(entry_path(path_.scheme)); !loaded) return std::unexpected(loaded.error());
        // Both files read before either is written.
        if (exec)
            if (auto loaded = apps.load(mimeapps_path()); !loaded) return std::unexpected(loaded.error());
        // Written with every value, so the entry is a complete one whichever value comes first.
        // NoDisplay keeps it out of the application menus.
        entry.set(entry_group, "Type", "Application");
        entry.set(entry_group, "Name", "Kelvaro");
        entry.set(entry_group, "NoDisplay", "true");
        if (exec) {
            entry.set(entry_group, "Exec", *exec);
        } else if (field == std::string_view("MimeType")) {
            entry.set(entry_group, "MimeType", mime_type(path_.scheme) + ";");
            // The value marks the class as a URL scheme; its data has no place here.
        } else {
            entry.set(entry_group, field, *text);
        }
        // The command may be set before "URL Protocol", and the entry should name its scheme even
        // then.
        if (exec && !entry.has(entry_group, "MimeType"))
            entry.set(entry_group, "MimeType", mime_type(path_.scheme) + ";");
        // The entry is saved before mimeapps.list names it, so a failed save here does not leave a
        // default that points to nothing.
        if (auto saved = entry.save(entry_path(path_.scheme)); !saved) return saved;
        return exec ? set_default_handler(apps, path_.scheme) : RegistryResult<void>{};
    }

    RegistryResult<RegistryValue> query_value(std::string_view name) override {
        const char* field = field_of(path_.sub, name);
        if (!field) return std::unexpected(error_file_not_found);
        std::lock_guard lock(registry_.mutex());
        if (root_ == RegistryRoot::ClassesRoot) {
            // Under ClassesRoot only the command can be read, and it may belong to another
            // program's entry.
            if (path_.sub != Sub::Command) return std::unexpected(error_file_not_found);
            auto exec = default_handler_exec(mime_type(path_.scheme));
            if (!exec) return std::unexpected(error_file_not_found);
            auto command = command_of_exec(*exec);
            if (!command) return std::unexpected(error_invalid_data);
            return registry_string(*command);
        }
        KeyFile entry;
        auto loaded = entry.load(entry_path(path_.scheme));
        if (!loaded) return std::unexpected(loaded.error());
        auto stored = entry.get(entry_group, field);
        // A missing file and a missing field give the same answer, as with a registry value that
        // was never set.
        if (!*loaded || !stored) return std::unexpected(error_file_not_found);
        // Only the presence of this value counts. Whatever text set_value was given was not kept,
        // so it reads back as empty.
        if (field == std::string_view("MimeType")) return registry_string("");
        if (field == std::string_view("Exec")) {
            auto command = command_of_exec(*stored);
            if (!command) return std::unexpected(error_invalid_data);
            return registry_string(*command);
        }
        return registry_string(*stored);
    }

private:
    XdgSchemeRegistry& registry_;
    RegistryRoot root_;
    ClassPath path_;
    bool writable_;
};

}  // namespace

// Creating a key writes nothing. Until a value is set through it, open_key does not find a new
// scheme.
RegistryResult<std::unique_ptr<RegistryKey>> XdgSchemeRegistry::create_key(RegistryRoot root, std::string_view path) {
    if (root != RegistryRoot::CurrentUser) return std::unexpected(error_access_denied);
    auto where = class_path(root, path);
    if (!where) return std::unexpected(error_not_supported);
    // A registration writes both files: one that cannot be read refuses it before any key is written.
    std::lock_guard lock(mutex_);
    for (const auto& file : {entry_path(where->scheme), mimeapps_path()})
        if (auto readable = read_desktop_file(file); !readable) return std::unexpected(readable.error());
    return std::make_unique<XdgKey>(*this, root, std::move(*where), true);
}

RegistryResult<std::unique_ptr<RegistryKey>> XdgSchemeRegistry::open_key(RegistryRoot root, std::string_view path) {
    auto where = class_path(root, path);
    if (!where || root == RegistryRoot::LocalMachine) return std::unexpected(error_file_not_found);
    std::lock_guard lock(mutex_);
    bool exists = false;
    if (root == RegistryRoot::ClassesRoot) {
        // With a default handler installed, the class, shell, shell\open and command keys all
        // exist at once; without one, none of them does.
        exists = where->sub != Sub::DefaultIcon && default_handler_exec(mime_type(where->scheme)).has_value();
    } else {
        KeyFile entry;
        auto loaded = entry.load(entry_path(where->scheme));
        if (!loaded) return std::unexpected(loaded.error());
        // The class exists once the entry file does. The icon key needs its own field, and the
        // three shell keys stand or fall with the Exec line.
        exists = *loaded && (where->sub == Sub::Class         ? true
                             : where->sub == Sub::DefaultIcon ? entry.has(entry_group, icon_key)
                                                              : entry.has(entry_group, "Exec"));
    }
    if (!exists) return std::unexpected(error_file_not_found);
    return std::make_unique<XdgKey>(*this, root, std::move(*where), false);
}

RegistryResult<void> XdgSchemeRegistry::delete_tree(RegistryRoot root, std::string_view path) {
    auto where = class_path(root, path);
    if (root == RegistryRoot::ClassesRoot) return std::unexpected(error_access_denied);
    if (!where || root == RegistryRoot::LocalMachine) return std::unexpected(error_file_not_found);
    std::lock_guard lock(mutex_);
    const std::string file = entry_path(where->scheme);
    KeyFile entry;
    auto loaded = entry.load(file);
    if (!loaded) return std::unexpected(loaded.error());
    if (!*loaded) return std::unexpected(error_file_not_found);
    if (where->sub == Sub::Class) {
        // The entry goes first, so mimeapps.list stays as it was if the removal fails. errno is
        // read at once, before another call can change it.
        if (g_remove(file.c_str()) != 0) return std::unexpected(code_of_errno(errno, error_write_fault));
        return drop_default_handler(where->scheme);
    }
    // The shell, shell\open and command keys share one field, so deleting any of the three removes
    // the Exec line.
    const char* field = where->sub == Sub::DefaultIcon ? icon_key : "Exec";
    if (!entry.has(entry_group, field)) return std::unexpected(error_file_not_found);
    entry.remove(entry_group, field);
    if (auto saved = entry.save(file); !saved) return saved;
    // An entry without its icon can still open URLs and stays the default; one without an Exec
    // line cannot, so it leaves the defaults.
    return where->sub == Sub::DefaultIcon ? RegistryResult<void>{} : drop_default_handler(where->scheme);
}

std::optional<std::string> XdgSchemeRegistry::error_message(SystemErrorCode code) {
    static_assert(max_desktop_file_bytes == 1048576, "the text of error_file_too_large names the limit");
    static const std::map<SystemErrorCode, const char*> texts = {
        {error_file_not_found, "The system cannot find the file specified."},
        {error_path_not_found, "The system cannot find the path specified."},
        {error_access_denied, "Access is denied."},
        {error_invalid_data, "The data is invalid."},
        {error_write_fault, "The system cannot write to the specified device."},
        {error_read_fault, "The system cannot read from the specified device."},
        {error_not_supported, "The request is not supported."},
        {error_disk_full, "There is not enough space on the disk."},
        {error_filename_too_long, "The filename or extension is too long."},
        {error_no_unicode_translation,
         "No mapping for the Unicode character exists in the target multi-byte code page."},
        {error_invalid_name, "The program's path is not UTF-8 text, so no desktop entry can name it."},
        {error_bad_pathname,
         "The program's path holds a \"%\", which a desktop entry's Exec line cannot carry: launchers read it "
         "as a field code."},
        {error_bad_file_type,
         "A desktop entry or mimeapps.list is not a regular file (a FIFO, a device or a folder); it was left "
         "alone."},
        {error_file_too_large, "A desktop entry or mimeapps.list is larger than 1048576 bytes; it was left alone."},
        {error_cant_resolve_filename, "The name of the file cannot be resolved by the system."},
    };
    auto it = texts.find(code);
    // Gives nothing for codes that have no text in the table.
    if (it == texts.end()) return std::nullopt;
    return std::string(it->second);
}

RegistryResult<std::string> XdgSchemeRegistry::executable_path() {
    // The path's own bytes: one that cannot stand in a desktop entry is refused here, before any
    // part of a registration is written.
    std::error_code error;
    // The kernel's link to the running program, which does not depend on argv[0] or the working
    // directory.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // ENOENT is mapped here to a missing path; other errors go through code_of_errno, with a read
    // fault as the second argument.
    if (error)
        return std::unexpected(error.value() == ENOENT ? error_path_not_found
                                                       : code_of_errno(error.value(), error_read_fault));
    // The same check that exec_of_command makes on the program, so a path refused there is already
    // refused here.
    if (auto usable = check_exec_program(path.native()); !usable) return std::unexpected(usable.error());
    return path.native();
}

}  // namespace kelvaro::platform::linux_backend
