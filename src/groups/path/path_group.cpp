// The path group: path text by the rules of this desktop's OS, and the standard folders.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "groups/path/base_directory.hpp"
#include "groups/path/path_group.hpp"
#include "groups/path/path_rules.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"

namespace kelvaro::groups::path {

using namespace shell;
namespace path_rules = rules;

using bridge::Answer;
using bridge::Invocation;
using platform::KnownFolder;

namespace {

// The order must follow BaseDirectory, which starts at 1: base_directory_name reads entry number -
// 1, so 17 gives entry 16, "AppLog". An entry added in one place and not at the same position in
// the other shifts the names after it.
constexpr const char* base_directory_names[] = {
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template",
};
// Also the highest number accepted from a page, currently 23; both functions that take a number
// check against it.
constexpr std::uint64_t base_directory_count = std::size(base_directory_names);

// A null below means the folder itself, which is not the same as "": resolve_base_directory tests
// the pointer first and the text second.
struct Where {
    KnownFolder folder{};
    const char* below = nullptr;  // "": the identifier; "logs": the identifier's logs folder
};

// There is no default label, so a compiler that warns about switches can point out an enumerator
// added without a case.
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
        // Logs share the local data folder with AppLocalData, one level deeper: with "/data" and
        // the identifier "org.example.app" the result is "/data/org.example.app/logs".
        case BaseDirectory::AppLog: return {KnownFolder::LocalData, "logs"};
        case BaseDirectory::Desktop: return {KnownFolder::Desktop};
        case BaseDirectory::Executable: return {KnownFolder::Executable};
        case BaseDirectory::Font: return {KnownFolder::Font};
        case BaseDirectory::Home: return {KnownFolder::Home};
        case BaseDirectory::Runtime: return {KnownFolder::Runtime};
        case BaseDirectory::Template: return {KnownFolder::Template};
    }
    // Reached only by a value without an enumerator, which the range check in
    // resolve_base_directory keeps out.
    return {KnownFolder::Home};
}

// What one call may hand the path rules, which run on the main thread: far beyond a real path
// (4096 bytes on Linux, 32,767 UTF-16 units on Windows), and little enough to take no noticeable
// time. The rules themselves take time in proportion to their input.
constexpr std::size_t max_path_bytes = 65536;  // a path, or the paths of a list together
// Counted apart from the bytes because empty strings add none: a list of a million empty paths
// would stay within max_path_bytes.
constexpr std::size_t max_path_parts = 1000;   // the paths of a list

// The text in what has to end in its verb, as in "the path is", for the message to read as a
// sentence.
std::string longer_than_limit(std::string_view what) {
    return std::string(what) + " longer than " + std::to_string(max_path_bytes) + " bytes";
}

// A text handed to the path rules; `what` names it in the refusal of a longer one.
template <const char* what>
struct PathText {
    std::string value;
    // The type is checked first because get_ref throws on a value that is not a string. The size
    // is then read through the reference, so a text over the limit is refused before it is copied.
    // Exactly 65536 bytes still pass.
    static std::expected<PathText, std::string> from_json(const nlohmann::json& v) {
        if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
        if (v.get_ref<const std::string&>().size() > max_path_bytes) return std::unexpected(longer_than_limit(what));
        return PathText{v.get<std::string>()};
    }
};
// Named arrays, since a string literal cannot be a template argument. Having two of them also
// makes Path and Extension distinct types, each with its own wording in the refusal.
constexpr char the_path_is[] = "the path is";
constexpr char the_extension_is[] = "the extension is";
using Path = PathText<the_path_is>;
using Extension = PathText<the_extension_is>;

// The paths of a list, within the limits together.
struct PathList {
    std::vector<std::string> paths;
    // One element that is not a string refuses the whole list; nothing is skipped or converted.
    // The element count is checked before the loop, so an overlong list costs no copying.
    static std::expected<PathList, std::string> from_json(const nlohmann::json& value) {
        if (!value.is_array()) return std::unexpected(support::type_mismatch(value, "a sequence"));
        if (value.size() > max_path_parts)
            return std::unexpected("a list holds at most " + std::to_string(max_path_parts) + " paths");
        PathList list;
        std::size_t bytes = 0;
        for (const auto& v : value) {
            if (!v.is_string()) return std::unexpected(support::type_mismatch(v, "a string"));
            // A running total, tested before the element is copied. Two paths of 40000 bytes each
            // pass one by one, but the second brings the total to 80000 and the list is refused.
            bytes += v.get_ref<const std::string&>().size();
            if (bytes > max_path_bytes) return std::unexpected(longer_than_limit("the paths together are"));
            list.paths.push_back(v.get<std::string>());
        }
        return list;
    }
};

struct ResolveDirectory {
    std::uint64_t directory = 0;
    // Absent and "" differ slightly: without a path the folder is answered as it was found, with
    // "" it still goes through join and comes back normalised.
    std::optional<Path> path;
    static constexpr auto members = std::tuple{bridge::argument("directory", &ResolveDirectory::directory),
                                               bridge::argument("path", &ResolveDirectory::path)};
};

// The argument of both resolve and join, so the limits of PathList hold for the two alike.
struct Paths {
    PathList paths;
    static constexpr auto members = std::tuple{bridge::argument("paths", &Paths::paths)};
};

struct OnePath {
    Path path;
    static constexpr auto members = std::tuple{bridge::argument("path", &OnePath::path)};
};

struct Basename {
    Path path;
    // Without it, the basename command passes an empty extension, which leaves the name whole.
    std::optional<Extension> ext;
    static constexpr auto members =
        std::tuple{bridge::argument("path", &Basename::path), bridge::argument("ext", &Basename::ext)};
};

// The path rules of the desktop the program runs on.
path_rules::Flavour rules_of(App& app) { return path_rules::flavour_for(app.platform().system().os_name()); }

// For the rules that can refuse a path: the text becomes the JSON answer, the message becomes the
// command's error.
Answer text_answer(const std::expected<std::string, std::string>& r) {
    return r ? Answer::json(*r) : Answer::error(r.error());
}

}  // namespace

std::string base_directory_name(std::uint64_t number) {
    // Zero needs its own test: the number is unsigned, so number - 1 would wrap round to a huge
    // index.
    if (number == 0 || number > base_directory_count) return std::to_string(number);
    return base_directory_names[number - 1];
}

std::expected<std::string, std::string> resolve_base_directory(platform::Platform& platform, std::uint64_t number,
                                                               const std::string& identifier) {
    // This has to come before the cast below. BaseDirectory is stored in 8 bits, so 257 would
    // otherwise turn into 1 and quietly name the Audio folder.
    if (number == 0 || number > base_directory_count)
        return std::unexpected("unknown base directory " + std::to_string(number) + ": the folders are numbered 1 to " +
                               std::to_string(base_directory_count));
    const auto w = where(BaseDirectory(number));
    auto folder = platform.system().known_folder(w.folder);
    if (!folder) return std::unexpected("unknown path: this desktop has no " + base_directory_name(number) + " folder");
    // The plain folders leave here exactly as the platform spells them; the App* ones go on
    // through join and are normalised.
    if (!w.below) return *folder;
    std::vector<std::string> parts{*folder, identifier};
    // Tests the first character: "" adds nothing after the identifier, "logs" adds one more part.
    if (*w.below) parts.emplace_back(w.below);
    return path_rules::join(path_rules::flavour_for(platform.system().os_name()), parts);
}

// The handlers keep a reference to app, so it has to outlive the returned commands. They ask for
// the OS rules on each call and hold no state of their own.
bridge::Commands path_commands(App& app) {
    bridge::Commands g("path");
    g.sync<ResolveDirectory>("resolve_directory", [&app](Invocation&, const ResolveDirectory& a) {
        const auto flavour = rules_of(app);
        auto folder = resolve_base_directory(app.platform(), a.directory, app.manifest().identifier);
        if (!folder) return Answer::error(folder.error());
        if (!a.path) return Answer::json(*folder);
        // join does not restart at an absolute part, so a path of "/x" lands below the folder:
        // "/home/u" and "/x" give "/home/u/x".
        return Answer::json(path_rules::join(flavour, {*folder, a.path->value}));
    });
    g.sync<Paths>("resolve", [&app](Invocation&, const Paths& a) {
        const auto flavour = rules_of(app);
        // With an error_code, current_path reports a failure here instead of throwing, for
        // instance when the working folder has been removed.
        std::error_code error;
        // Read on each call, because the working folder belongs to the process and can change
        // between calls.
        const auto cwd = std::filesystem::current_path(error);
        if (error) return Answer::error("the program's working folder is unknown: " + error.message());
        // The folder's name as UTF-8 (`string()` would use the ANSI code page on Windows).
        const auto base = cwd.u8string();
        // u8string gives char8_t characters while the rules take char, hence the copy through
        // iterators; the bytes stay the same.
        return Answer::json(path_rules::resolve(flavour, a.paths.paths, std::string(base.begin(), base.end())));
    });
    g.sync<Paths>("join", [&app](Invocation&, const Paths& a) {
        return Answer::json(path_rules::join(rules_of(app), a.paths.paths));
    });
    g.sync<OnePath>("normalize", [&app](Invocation&, const OnePath& a) {
        return Answer::json(path_rules::normalize(rules_of(app), a.path.value));
    });
    g.sync<OnePath>("dirname", [&app](Invocation&, const OnePath& a) {
        // The root and "" have no parent folder, which the page receives as an error, not as an
        // empty text.
        return text_answer(path_rules::dirname(rules_of(app), a.path.value));
    });
    g.sync<OnePath>("extname", [&app](Invocation&, const OnePath& a) {
        return text_answer(path_rules::extname(rules_of(app), a.path.value));
    });
    g.sync<Basename>("basename", [&app](Invocation&, const Basename& a) {
        // The conditional creates a temporary string that lives until the whole call has ended.
        // That is long enough, because basename returns a string of its own and no view.
        return text_answer(path_rules::basename(rules_of(app), a.path.value, a.ext ? a.ext->value : ""));
    });
    g.sync<OnePath>("is_absolute", [&app](Invocation&, const OnePath& a) {
        // Under Windows rules "\x" counts as absolute although it names no drive, and "C:x" does
        // not.
        return Answer::json(path_rules::is_absolute(rules_of(app), a.path.value));
    });
    return g;
}

std::unique_ptr<shell::Group> path_group() {
    // Runs with the group's context and registers two things: the commands and the page script.
    // The script's choice of separators tests the OS name just as flavour_for does; the two tests
    // must agree, or the page would split paths by other rules than the commands.
    return shell::make_group("path", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        context.add_commands(path_commands(context.app()));
        // The separators, as the page's path functions read them.
        context.add_page_script(
            context.platform().system().os_name() == "windows"
                ? R"(Object.defineProperty(window.__SASH_BRIDGE__.plugins, 'path', {value: {sep: '\\', delimiter: ';'}});)"
                : R"(Object.defineProperty(window.__SASH_BRIDGE__.plugins, 'path', {value: {sep: '/', delimiter: ':'}});)");
        return {};
    });
}

}  // namespace kelvaro::groups::path
