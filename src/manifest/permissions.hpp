#pragma once
// The permission vocabulary the page bridge is granted from: permission groups with their single
// permissions and named sets, and the capabilities that grant them to windows. Plain read-only data
// once built; safe to read from any thread.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::manifest {

// One permission of a group. `commands_allowed` / `commands_denied` hold command names without
// the group's prefix ("inner_size"); the full name is command_prefix(group key) + command.
struct Permission {
    std::string identifier{};  // name inside its group: "allow-inner-size"
    std::optional<std::string> description{};
    std::vector<std::string> commands_allowed{};
    std::vector<std::string> commands_denied{};
    std::optional<nlohmann::json> allowed_scope{};
    std::optional<nlohmann::json> denied_scope{};
    std::optional<std::vector<std::string>> platforms{};
};

// A named list of permissions. A member is a name inside the owning group ("allow-title") or a full
// identifier of another group's permission or set ("core:path:default").
struct PermissionSet {
    std::string identifier{};
    std::string description{};
    std::vector<std::string> members{};
};

struct PermissionGroup {
    std::string key{};  // "core:window", "notification", ...
    std::optional<PermissionSet> default_set{};
    std::map<std::string, Permission> permissions{};  // by identifier
    std::map<std::string, PermissionSet> sets{};      // further named sets besides "default"
    std::optional<nlohmann::json> global_scope_schema{};
};

// A grant of permissions to the windows and web views whose labels match the patterns (globs over
// the whole label), for local content and for the listed remote URL patterns.
struct Capability {
    std::vector<std::string> windows{};
    std::vector<std::string> webviews{};
    bool local = false;
    std::vector<std::string> remote_urls{};
    std::vector<std::string> permissions{};  // full identifiers: "core:default", "notification:allow-notify"
};

struct PermissionData {
    std::map<std::string, PermissionGroup> groups{};  // by key
    std::vector<Capability> capabilities{};
};

// "plugin:window|" for the key "core:window", "plugin:notification|" for "notification".
[[nodiscard]] std::string command_prefix(std::string_view group_key);

// "allow-" / "deny-" + the command with each "_" written as "-".
[[nodiscard]] std::string allow_permission_name(std::string_view command);
[[nodiscard]] std::string deny_permission_name(std::string_view command);

// Splits a full identifier at its last ':' into group key and permission (or set) name;
// nothing when there is no ':' or either side is empty.
struct PermissionRef {
    std::string_view group{};
    std::string_view name{};
};
[[nodiscard]] std::optional<PermissionRef> split_permission_identifier(std::string_view identifier);

// Adds group `key` with an allow- permission for each of `commands` and grants them all to the
// first capability (the main window's).
void grant_group(PermissionData& data, const std::string& key, std::initializer_list<std::string_view> commands);

// The program's 15 permission groups and the main window's capability.
[[nodiscard]] PermissionData build_permission_data();

}  // namespace kelvaro::manifest
