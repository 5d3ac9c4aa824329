/*
 * Turns permission groups and capabilities into rows of grants per full command name, and decides
 * whether one grant admits a caller. For each capability, its patterns are compiled into a list of
 * template grants, its identifiers are expanded into single permissions, and each permission then
 * appends copies of the templates to the rows of its commands. The first error ends the whole
 * resolution, so the result is either a complete table or a message.
 */
#include "bridge/permission_table.hpp"

#include <algorithm>
#include <ranges>

namespace kelvaro::bridge {

namespace {

using manifest::Permission;
using manifest::PermissionGroup;
using manifest::PermissionSet;

// An empty list matches no label, so a capability that names neither windows nor web views admits
// no caller.
bool any_matches(const std::vector<support::Glob>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const support::Glob& g) { return g.matches(label); });
}

// Compares the pattern texts pairwise, so order counts: `a`, `b` differs from `b`, `a`.
bool same_patterns(const std::vector<support::Glob>& a, const std::vector<support::Glob>& b) {
    return std::ranges::equal(a, b, {}, &support::Glob::pattern, &support::Glob::pattern);
}

bool same_origin(const GrantOrigin& a, const GrantOrigin& b) {
    if (a.index() != b.index()) return false;
    const auto* ra = std::get_if<RemoteUrlPattern>(&a);
    // Equal indexes mean `b` holds the same alternative, so the get can't throw; two local origins
    // have no pattern to compare.
    return !ra || ra->url.pattern() == std::get<RemoteUrlPattern>(b).url.pattern();
}

struct ReachedPermission {
    const PermissionGroup* group;
    const Permission* permission;
};

// Walks permission identifiers down to single permissions, in order, refusing sets that contain
// themselves.
class Expander {
public:
    explicit Expander(const std::map<std::string, PermissionGroup>& groups) : groups_(groups) {}

    std::expected<void, std::string> expand(std::string_view identifier, std::vector<ReachedPermission>& out) {
        const auto ref = manifest::split_permission_identifier(identifier);
        if (!ref) return std::unexpected("malformed permission identifier `" + std::string(identifier) + "`");
        const auto group = groups_.find(std::string(ref->group));
        if (group == groups_.end())
            return std::unexpected("unknown permission group `" + std::string(ref->group) + "`");
        return expand_in(group->second, ref->name, out);
    }

private:
    // Looks a name up as the group's default set, then as a named set, then as a permission, so a
    // set hides a permission of the same name. Members are expanded depth first, in their listed
    // order.
    std::expected<void, std::string> expand_in(const PermissionGroup& group, std::string_view name,
                                               std::vector<ReachedPermission>& out) {
        const std::string full = group.key + ":" + std::string(name);
        const PermissionSet* set = nullptr;
        if (name == "default" && group.default_set) {
            set = &*group.default_set;
        } else if (auto it = group.sets.find(std::string(name)); it != group.sets.end()) {
            set = &it->second;
        }
        if (!set) {
            const auto it = group.permissions.find(std::string(name));
            if (it == group.permissions.end()) return std::unexpected("unknown permission `" + full + "`");
            out.push_back({&group, &it->second});
            return {};
        }
        // Holds only the path of sets now being expanded. With `g:a` listing `b` and `b` listing
        // `a`, the path is `g:a`, `g:b` when `g:a` comes up again and is refused. A set reached
        // twice on separate branches passes, and its permissions are then listed twice.
        if (std::ranges::find(open_sets_, full) != open_sets_.end())
            return std::unexpected("permission set `" + full + "` contains itself");
        open_sets_.push_back(full);
        for (const auto& member : set->members) {
            // A member with a colon names its own group and starts over in expand; a bare name
            // stays in this group.
            auto done = member.contains(':') ? expand(member, out) : expand_in(group, member, out);
            if (!done) return done;
        }
        open_sets_.pop_back();
        return {};
    }

    const std::map<std::string, PermissionGroup>& groups_;
    std::vector<std::string> open_sets_;
};

std::expected<std::vector<support::Glob>, std::string> compile_all(const std::vector<std::string>& patterns) {
    std::vector<support::Glob> out;
    for (const auto& p : patterns) {
        auto glob = support::Glob::compile(p);
        if (!glob) return std::unexpected(glob.error());
        out.push_back(std::move(*glob));
    }
    return out;
}

// The grants one capability gives each command it reaches: one per granted origin.
std::expected<std::vector<CommandGrant>, std::string> grants_of(const manifest::Capability& capability) {
    auto windows = compile_all(capability.windows);
    if (!windows) return std::unexpected(windows.error());
    auto webviews = compile_all(capability.webviews);
    if (!webviews) return std::unexpected(webviews.error());
    auto urls = compile_all(capability.remote_urls);
    if (!urls) return std::unexpected(urls.error());

    std::vector<CommandGrant> grants;
    // A local capability with two remote URLs yields three grants; one with neither yields none.
    // The scope id is filled in later, per permission.
    if (capability.local) grants.push_back({LocalOrigin{}, *windows, *webviews, std::nullopt});
    for (auto& url : *urls) grants.push_back({RemoteUrlPattern{std::move(url)}, *windows, *webviews, std::nullopt});
    return grants;
}

}  // namespace

bool CommandGrant::matches(std::string_view window, std::string_view webview, const OriginClass& caller) const {
    // The kind of origin is tested before each get, so a local grant never admits a remote caller,
    // nor a remote grant a local one.
    const bool origin_admits =
        std::holds_alternative<LocalOrigin>(origin)
            ? std::holds_alternative<LocalOrigin>(caller)
            : std::holds_alternative<RemoteOrigin>(caller) &&
                  std::get<RemoteUrlPattern>(origin).url.matches(std::get<RemoteOrigin>(caller).url);
    return origin_admits && (any_matches(webviews, webview) || any_matches(windows, window));
}

bool operator==(const CommandGrant& a, const CommandGrant& b) {
    return same_origin(a.origin, b.origin) && same_patterns(a.windows, b.windows) &&
           same_patterns(a.webviews, b.webviews) && a.scope_id == b.scope_id;
}

std::expected<PermissionTable, std::string> resolve_permission_table(manifest::PermissionData data) {
    PermissionTable table;
    std::uint64_t next_scope_id = 0;
    for (const auto& capability : data.capabilities) {
        auto grants = grants_of(capability);
        if (!grants) return std::unexpected(grants.error());

        std::vector<ReachedPermission> reached;
        Expander expander(data.groups);
        for (const auto& identifier : capability.permissions) {
            if (auto done = expander.expand(identifier, reached); !done) return std::unexpected(done.error());
        }

        for (const auto [group, permission] : reached) {
            // A scoped permission hands its scope to the command through the grants' scope id.
            std::optional<std::uint64_t> scope_id;
            // All commands and origins of this permission share one id; reaching it again, even
            // through the same capability, takes a new one.
            if (permission->allowed_scope || permission->denied_scope) {
                scope_id = next_scope_id++;
                auto& scope = table.command_scopes[*scope_id];
                if (permission->allowed_scope) scope.allow.push_back(*permission->allowed_scope);
                if (permission->denied_scope) scope.deny.push_back(*permission->denied_scope);
            }
            const auto prefix = manifest::command_prefix(group->key);
            const auto append = [&](CommandGrants& rows, const std::vector<std::string>& commands) {
                for (const auto& command : commands) {
                    auto& row = rows[prefix + command];
                    // Copied, since the same templates serve the capability's other commands and
                    // permissions.
                    for (auto grant : *grants) {
                        grant.scope_id = scope_id;
                        row.push_back(std::move(grant));
                    }
                }
            };
            append(table.allowed, permission->commands_allowed);
            append(table.denied, permission->commands_denied);
        }
    }
    // A capability without origins still creates rows, but empty ones. Left in `denied`, such a
    // row would block the command, as check_command looks only for the key.
    std::erase_if(table.allowed, [](const auto& row) { return row.second.empty(); });
    std::erase_if(table.denied, [](const auto& row) { return row.second.empty(); });
    // Moved only now: `reached` points into these groups while the loop runs.
    table.groups = std::move(data.groups);
    return table;
}

}  // namespace kelvaro::bridge
