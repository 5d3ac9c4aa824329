// The path group: path text by the rules of this desktop's OS, and the standard folders.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "shell/app.hpp"
#include "shell/base_directory.hpp"
#include "shell/core_groups.hpp"
#include "shell/path_rules.hpp"

namespace kelvaro::shell {

using bridge::Answer;
using bridge::Invocation;
using platform::KnownFolder;

namespace {

// The position is the number a page sends, counted from 1: "Audio" is 1, "AppLog" 17 and
// "Template" 23. resolve_base_directory casts the same number to BaseDirectory, so this order and
// the enum's values must stay in step, or errors would name a different folder than the one looked
// up.
constexpr const char* base_directory_names[] = {
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template",
};
// Taken from the table, so a name added there widens the accepted range at once; where() then
// needs a matching case, or the new number resolves to Home.
constexpr std::uint64_t base_directory_count = std::size(base_directory_names);

// A null `below` means the system folder itself, which is not the same as an empty text.
struct Where {
    KnownFolder folder{};
    const char* below = nullptr;  // "": the identifier; "logs": the identifier's logs folder
};

// The App entries reuse the plain folders and add a part below them: AppData is Data plus the
// identifier. AppLog has no system folder of its own and goes under LocalData.
Where where(BaseDirectory d) {
    switch (d) {
        case BaseDirectory::Audio: return {KnownFolder::Audio};
        case BaseDirectory::Cache: return {KnownFolder::Cache};
        case BaseDirectory::Config: return {KnownFolder::Config};
        case BaseDirectory::Data: return {KnownFolder::Data};
        case BaseDirectory::LocalData: return {KnownFolder::LocalData};
        case BaseDirectory::Document: return {KnownFolder::Document};
        case BaseDirectory::Download: return {KnownFolder::Download};
        case BaseDirectory::Picture: return {KnownFolder::Picture};
        case BaseDirectory::Public: return {KnownFolder::Public};
        case BaseDirectory::Video: return {KnownFolder::Video};
        case BaseDirectory::Resource: return {KnownFolder::ProgramFolder};
        case BaseDirectory::Temp: return {KnownFolder::Temp};
        case BaseDirectory::AppConfig: return {KnownFolder::Config, ""};
        case BaseDirectory::AppData: return {KnownFolder::Data, ""};
        case BaseDirectory::AppLocalData: return {KnownFolder::LocalData, ""};
        case BaseDirectory::AppCache: return {KnownFolder::Cache, ""};
        case BaseDirectory::AppLog: return {KnownFolder::LocalData, "logs"};
        case BaseDirectory::Desktop: return {KnownFolder::Desktop};
        case BaseDirectory::Executable: return {KnownFolder::Executable};
        case BaseDirectory::Font: return {KnownFolder::Font};
        case BaseDirectory::Home: return {KnownFolder::Home};
        case BaseDirectory::Runtime: return {KnownFolder::Runtime};
        case BaseDirectory::Template: return {KnownFolder::Template};
    }
    // Reached by a value without a case above; the range check in resolve_base_directory comes
    // before the cast and keeps numbers outside the table away.
    return {KnownFolder::Home};
}

// What one call may hand the path rules, which run on the main thread: far beyond a real path
// (4096 bytes on Linux, 32,767 UTF-16 units on Windows), and little enough to take no noticeable
// time. The rules themselves take time in proportion to their input.
constexpr std::size_t max_path_bytes = 65536;  // a path, or the paths of a list together
// A limit of its own, because empty texts add nothing to the byte total and a list of them could
// otherwise grow without end.
constexpr std::size_t max_path_parts = 1000;   // the paths of a list

std::string longer_than_limit(std::string_view what) {
    return std::string(what) + " longer than " + std::to_string(max_path_bytes) + " bytes";
}

// The text argument `key`, absent when `optional`.
std::expected<std::optional<std::string>, Answer> text_arg(const Invocation& c, std::string_view key,
                                                           std::string_view what, bool optional) {
    // Ends in one of three states: an error answer, a value holding no text (an optional argument
    // left out), or the text. Callers must test the outer layer before looking at the inner one.
    std::expected<std::optional<std::string>, Answer> text;
    if (optional) text = c.optional_arg<std::string>(key);
    else if (auto required = c.arg<std::string>(key)) text = std::move(*required);
    else text = std::unexpected(required.error());
    // Both layers are tested before the size is read. The size counts bytes, not characters, and
    // exactly 65536 still passes.
    if (text && *text && (*text)->size() > max_path_bytes)
        return std::unexpected(c.invalid(key, longer_than_limit(what)));
    return text;
}

std::expected<std::string, Answer> path_arg(const Invocation& c) {
    auto path = text_arg(c, "path", "the path is", false);
    if (!path) return std::unexpected(path.error());
    // The first dereference opens the expected, the second the optional. With `optional` false,
    // text_arg returns either an error or a filled text, so the inner one holds a string here.
    return std::move(**path);
}

std::expected<std::vector<std::string>, Answer> paths_arg(const Invocation& c) {
    auto value = c.arg<nlohmann::json>("paths");
    if (!value) return std::unexpected(value.error());
    if (!value->is_array()) return std::unexpected(c.invalid("paths", support::type_mismatch(*value, "a sequence")));
    // The count is tested before any element is looked at or copied.
    if (value->size() > max_path_parts)
        return std::unexpected(c.invalid("paths", "a list holds at most " + std::to_string(max_path_parts) + " paths"));
    std::vector<std::string> paths;
    std::size_t bytes = 0;
    for (const auto& v : *value) {
        if (!v.is_string()) return std::unexpected(c.invalid("paths", support::type_mismatch(v, "a string")));
        // get_ref reads the length without copying the text, and throws on another type, so the
        // is_string test has to come first.
        bytes += v.get_ref<const std::string&>().size();
        // Tested on the running total before the copy, so an oversized list stops early. Two paths
        // of 40000 bytes make 80000 and are refused, though either alone would pass.
        if (bytes > max_path_bytes)
            return std::unexpected(c.invalid("paths", longer_than_limit("the paths together are")));
        paths.push_back(v.get<std::string>());
    }
    return paths;
}

// The path rules of the desktop the program runs on.
path_rules::Flavour rules_of(App& app) { return path_rules::flavour_for(app.platform().system().os_name()); }

// For the rules that can fail (dirname, extname, basename): the rule's own error text becomes the
// error answer.
Answer text_answer(const std::expected<std::string, std::string>& r) {
    return r ? Answer::json(*r) : Answer::error(r.error());
}

}  // namespace

// A number outside the table comes back as its digits, so 1 gives "Audio" and 24 gives "24"; the
// call never fails.
std::string base_directory_name(std::uint64_t number) {
    if (number == 0 || number > base_directory_count) return std::to_string(number);
    return base_directory_names[number - 1];
}

std::expected<std::string, std::string> resolve_base_directory(platform::Platform& platform, std::uint64_t number,
                                                               const std::string& identifier) {
    // Must come before the cast and the table lookup. 0 is refused as well, since the numbering
    // starts at 1; the type being unsigned, no negative value needs a test.
    if (number == 0 || number > base_directory_count)
        return std::unexpected("unknown base directory " + std::to_string(number) + ": the folders are numbered 1 to " +
                               std::to_string(base_directory_count));
    const auto w = where(BaseDirectory(number));
    auto folder = platform.system().known_folder(w.folder);
    if (!folder) return std::unexpected("unknown path: this desktop has no " + base_directory_name(number) + " folder");
    // Plain folders are returned as the platform names them, without passing through join.
    if (!w.below) return *folder;
    std::vector<std::string> parts{*folder, identifier};
    // An empty `below` stops at the identifier. AppData (14) joins two parts, folder and
    // identifier; AppLog (17) joins three, folder, identifier and "logs".
    if (*w.below) parts.emplace_back(w.below);
    return path_rules::join(path_rules::flavour_for(platform.system().os_name()), parts);
}

// The handlers capture `app` by reference, so it must outlive the group. Each one reads its
// arguments first and returns the error answer of the first bad one, so the path rules see only
// arguments that passed the limits.
bridge::CommandGroup path_group(App& app) {
    bridge::CommandGroup g("path");
    g.sync("resolve_directory", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto directory = c.arg<std::uint64_t>("directory");
        if (!directory) return directory.error();
        auto sub = text_arg(c, "path", "the path is", true);
        if (!sub) return sub.error();
        auto folder = resolve_base_directory(app.platform(), *directory, app.manifest().identifier);
        if (!folder) return Answer::error(folder.error());
        // Without a `path` argument the folder goes back unchanged; otherwise the two are joined
        // by the desktop's rules.
        if (!*sub) return Answer::json(*folder);
        return Answer::json(path_rules::join(flavour, {*folder, **sub}));
    });
    g.sync("resolve", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto paths = paths_arg(c);
        if (!paths) return paths.error();
        std::error_code error;
        // The error_code form reports a failure, such as a working folder that was deleted, as an
        // error answer instead of throwing out of the handler.
        const auto cwd = std::filesystem::current_path(error);
        if (error) return Answer::error("the program's working folder is unknown: " + error.message());
        // The folder's name as UTF-8 (`string()` would use the ANSI code page on Windows).
        const auto base = cwd.u8string();
        // u8string() yields char8_t text, which does not convert to std::string, so its bytes are
        // copied over one by one. The working folder is what the rules resolve the list against.
        return Answer::json(path_rules::resolve(flavour, *paths, std::string(base.begin(), base.end())));
    });
    g.sync("join", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto paths = paths_arg(c);
        if (!paths) return paths.error();
        return Answer::json(path_rules::join(flavour, *paths));
    });
    g.sync("normalize", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto path = path_arg(c);
        if (!path) return path.error();
        return Answer::json(path_rules::normalize(flavour, *path));
    });
    g.sync("dirname", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto path = path_arg(c);
        if (!path) return path.error();
        return text_answer(path_rules::dirname(flavour, *path));
    });
    g.sync("extname", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto path = path_arg(c);
        if (!path) return path.error();
        return text_answer(path_rules::extname(flavour, *path));
    });
    g.sync("basename", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto path = path_arg(c);
        if (!path) return path.error();
        auto ext = text_arg(c, "ext", "the extension is", true);
        if (!ext) return ext.error();
        // An extension left out is passed as an empty text, so the rule is called the same way in
        // both cases.
        return text_answer(path_rules::basename(flavour, *path, ext->value_or("")));
    });
    g.sync("is_absolute", [&app](Invocation& c) {
        const auto flavour = rules_of(app);
        auto path = path_arg(c);
        if (!path) return path.error();
        return Answer::json(path_rules::is_absolute(flavour, *path));
    });
    return g;
}

}  // namespace kelvaro::shell
