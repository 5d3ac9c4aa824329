/*
 * Answers whether a caller may run a command by copying out the matching grants of the resolved
 * table, so the caller keeps its own list once the lock is gone.
 */
#include "bridge/permission_check.hpp"

namespace kelvaro::bridge {

std::optional<std::vector<CommandGrant>> PermissionChecker::check_command(std::string_view command,
                                                                          std::string_view window,
                                                                          std::string_view webview,
                                                                          const OriginClass& origin) const {
    std::vector<CommandGrant> granted;
    {
        const std::lock_guard lock(mutex_);
        // A denied row blocks the command for every window, web view and origin; its grants are
        // not matched against the caller.
        if (table_.denied.contains(command)) return std::nullopt;
        const auto row = table_.allowed.find(command);
        if (row == table_.allowed.end()) return std::nullopt;
        for (const auto& grant : row->second) {
            if (grant.matches(window, webview, origin)) granted.push_back(grant);
        }
    }
    if (granted.empty()) return std::nullopt;
    return granted;
}

}  // namespace kelvaro::bridge
