/*
 * Writes, removes and checks the registry keys that make this executable the handler of a URL
 * scheme. Registration and the check both get the path from `executable` and the command from
 * `open_command`, so the stored text can be compared as a plain string; a change to either makes
 * existing registrations read as not ours. Registry failures leave as text built by
 * `system_error_text`. The shortening of verbatim paths is cautious: whenever the short form might
 * name something else, the path stays as it was.
 */
#include "groups/deep_link/registration.hpp"

#include <array>
#include <cstdio>

#include "support/ascii.hpp"
#include "support/utf16.hpp"

namespace kelvaro::groups::deep_link {
namespace {

using platform::registry_string;
using platform::RegistryRoot;
using platform::RegistryValue;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

using support::ascii_upper;

// Only `a` is folded, so `upper_b` must already be in upper case.
bool equals_upper(std::string_view a, std::string_view upper_b) {
    if (a.size() != upper_b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != upper_b[i]) return false;
    return true;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and the superscript digits 1-3), whatever follows a dot and
// whatever spaces end the name.
bool is_reserved_name(std::string_view component) {
    // For "nul .txt" the cut at the first dot leaves "nul ", and trimming the space gives "nul",
    // which is reserved.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (equals_upper(base, name)) return true;
    for (std::string_view device : {"COM", "LPT"}) {
        if (base.size() < 4 || !equals_upper(base.substr(0, 3), device)) continue;
        // COM1 leaves "1" and is reserved; COM10 leaves "10" and is not. A superscript digit takes
        // two bytes in UTF-8, hence the string comparison below.
        const std::string_view digit = base.substr(3);
        if (digit.size() == 1 && is_ascii_digit(digit[0])) return true;
        for (std::string_view sup : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
            if (digit == sup) return true;
    }
    return false;
}

bool is_ordinary_component(std::string_view component) {
    if (component.empty() || component.back() == ' ' || component.back() == '.') return false;
    for (char c : component) {
        // Where `char` is signed, the bytes of non-ASCII letters are negative and would fail the
        // control-character test without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20) return false;
        // The forward slash matters here: a verbatim path takes it literally, while an ordinary
        // path treats it as a separator.
        if (std::string_view("<>:\"/|?*").find(c) != std::string_view::npos) return false;
    }
    return !is_reserved_name(component);
}

// The scheme must be one that `is_scheme_name` accepts: a backslash would address a deeper key,
// and an empty name the classes key itself, which `unregister_scheme` would then delete.
std::string class_key(std::string_view scheme) { return "Software\\Classes\\" + std::string(scheme); }

std::expected<std::string, std::string> executable(platform::SchemeRegistry& registry) {
    auto path = registry.executable_path();
    if (!path) return std::unexpected(system_error_text(registry, path.error()));
    return without_verbatim_prefix(*path);
}

// Creates (or opens) `path` below the user's hive and writes `values` to it; the key is closed after.
std::expected<void, std::string> write_key(platform::SchemeRegistry& registry, const std::string& path,
                                           std::initializer_list<std::pair<std::string_view, RegistryValue>> values) {
    auto key = registry.create_key(RegistryRoot::CurrentUser, path);
    if (!key) return std::unexpected(system_error_text(registry, key.error()));
    for (const auto& [name, value] : values)
        if (auto r = (*key)->set_value(name, value); !r) return std::unexpected(system_error_text(registry, r.error()));
    return {};
}

}  // namespace

bool is_scheme_name(std::string_view protocol) {
    if (protocol.empty() || !is_ascii_letter(protocol[0])) return false;
    for (char c : protocol)
        if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::string without_verbatim_prefix(std::string_view path) {
    constexpr std::string_view prefix = "\\\\?\\";
    if (!path.starts_with(prefix)) return std::string(path);
    const std::string_view rest = path.substr(prefix.size());
    // Only drive paths go on: \\?\C:\App\a.exe does, while \\?\UNC\server\share fails at the colon
    // and is returned unchanged.
    if (rest.size() < 3 || !is_ascii_letter(rest[0]) || rest[1] != ':' || rest[2] != '\\') return std::string(path);
    // The length is that of the path without its prefix, so 259 units pass and 260 do not.
    if (support::utf8_to_utf16(rest).size() >= 260) return std::string(path);
    std::string_view components = rest.substr(3);
    for (;;) {
        const auto slash = components.find('\\');
        // At the last component `slash` is npos and `substr` takes all that is left. A trailing
        // backslash leaves an empty component, so such a path keeps its prefix.
        if (!is_ordinary_component(components.substr(0, slash))) return std::string(path);
        if (slash == std::string_view::npos) break;
        components.remove_prefix(slash + 1);
    }
    return std::string(rest);
}

std::string open_command(std::string_view exe) {
    std::string command = "\"";  // appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + string
    // The quotes keep a path with spaces together and deliver the link as a single argument, the
    // form `link_from_arguments` expects.
    command.append(exe).append("\" \"%1\"");
    return command;
}

std::string system_error_text(platform::SchemeRegistry& registry, platform::SystemErrorCode code) {
    std::array<char, 16> hex{};
    // Ten characters and the terminator fit in the 16 bytes. Code 5 with the message "Access is
    // denied." and a line break gives "Access is denied. (0x00000005)".
    std::snprintf(hex.data(), hex.size(), "0x%08X", unsigned(code));
    auto message = registry.error_message(code);
    if (!message) return hex.data();
    // System message tables end their texts with a line break.
    while (!message->empty() && (message->back() == '\n' || message->back() == '\r' || message->back() == ' '))
        message->pop_back();
    if (message->empty()) return hex.data();
    return *message + " (" + hex.data() + ")";
}

std::expected<void, std::string> register_scheme(platform::SchemeRegistry& registry, std::string_view identifier,
                                                 std::string_view scheme) {
    // The path is fetched before the first write, so a failure here leaves the registry untouched.
    auto exe = executable(registry);
    if (!exe) return std::unexpected(exe.error());
    const std::string key = class_key(scheme);
    // An empty name addresses the key's default value. Windows recognises a URL scheme by the
    // presence of "URL Protocol", so its text can be empty.
    if (auto r = write_key(registry, key,
                           {{"", registry_string("URL:" + std::string(identifier) + " protocol")},
                            {"URL Protocol", registry_string("")}});
        !r)
        return r;
    if (auto r = write_key(registry, key + "\\DefaultIcon", {{"", registry_string(*exe + ",0")}}); !r) return r;
    // The command is written last, and it is the one value `is_scheme_registered` compares.
    return write_key(registry, key + "\\shell\\open\\command", {{"", registry_string(open_command(*exe))}});
}

std::expected<void, std::string> unregister_scheme(platform::SchemeRegistry& registry, std::string_view scheme) {
    const std::string key = class_key(scheme);
    for (auto root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser}) {
        // The opened key is a temporary, already released when `delete_tree` runs. A failed delete
        // returns at once, so after one in the machine's hive the user's is not tried.
        if (!registry.open_key(root, key)) continue;
        if (auto r = registry.delete_tree(root, key); !r)
            return std::unexpected(system_error_text(registry, r.error()));
    }
    return {};
}

std::expected<bool, std::string> is_scheme_registered(platform::SchemeRegistry& registry, std::string_view scheme) {
    auto key = registry.open_key(RegistryRoot::ClassesRoot, std::string(scheme) + "\\shell\\open\\command");
    // A key that cannot be opened means "not registered", not an error; failures after this point
    // are reported.
    if (!key) return false;
    auto value = (*key)->query_value("");
    // Closes the key once the value is read, before the early returns and further registry calls.
    key->reset();
    if (!value) return std::unexpected(system_error_text(registry, value.error()));
    if (value->type != platform::reg_sz && value->type != platform::reg_expand_sz)
        return std::unexpected(system_error_text(registry, platform::error_invalid_data));
    auto stored = platform::registry_string_text(*value);
    if (!stored) return std::unexpected(system_error_text(registry, platform::error_no_unicode_translation));
    auto exe = executable(registry);
    if (!exe) return std::unexpected(exe.error());
    // The match is exact, so a command with another path, extra options or different letter case
    // gives false.
    return *stored == open_command(*exe);
}

}  // namespace kelvaro::groups::deep_link
