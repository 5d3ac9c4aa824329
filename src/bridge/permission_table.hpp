#pragma once
// The resolved command table: for every full command name ("plugin:window|title") the grants that
// allow (or deny) it, resolved once from the permission groups and capabilities. Plain data; the
// thread-safe access point is PermissionChecker (permission_check.hpp).
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/permissions.hpp"
#include "support/glob.hpp"

namespace kelvaro::bridge {

// Where a call comes from: the program's own content, or any other document with its URL.
struct LocalOrigin {
    bool operator==(const LocalOrigin&) const = default;
};
struct RemoteOrigin {
    std::string url{};
    bool operator==(const RemoteOrigin&) const = default;
};
using OriginClass = std::variant<LocalOrigin, RemoteOrigin>;

// A grant's remote side: the documents whose URL matches the pattern (a glob over the whole URL).
struct RemoteUrlPattern {
    support::Glob url;
};
using GrantOrigin = std::variant<LocalOrigin, RemoteUrlPattern>;

struct CommandGrant {
    GrantOrigin origin{};
    std::vector<support::Glob> windows{};   // window label patterns
    std::vector<support::Glob> webviews{};  // web view label patterns
    std::optional<std::uint64_t> scope_id{};

    // A grant applies when its origin admits the call's and a web view or window pattern matches.
    [[nodiscard]] bool matches(std::string_view window, std::string_view webview, const OriginClass& caller) const;

    // Equal when origin kind, pattern texts and scope id are.
    friend bool operator==(const CommandGrant& a, const CommandGrant& b);
};

struct ResolvedScope {
    std::vector<nlohmann::json> allow{};
    std::vector<nlohmann::json> deny{};
};

using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct PermissionTable {
    CommandGrants allowed;  // every row non-empty
    CommandGrants denied;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope, std::less<>> global_scopes;
    std::map<std::string, manifest::PermissionGroup> groups;
};

// Expands each capability's permissions in order (sets into their members, sets of other groups in
// turn) and appends one grant per reached permission and command; nothing is merged. Fails on an
// unknown group, permission or set, a set that contains itself, or a pattern that is not a glob.
[[nodiscard]] std::expected<PermissionTable, std::string> resolve_permission_table(manifest::PermissionData data);

}  // namespace kelvaro::bridge
