#pragma once
// The permission check every page call passes: which grants of the resolved table admit a command for
// the calling window, web view and origin.
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/permission_table.hpp"

namespace kelvaro::bridge {

// Owns the resolved table for the life of the application. The table never changes after
// construction. check_command is safe from any thread: it holds the lock only while it looks the
// name up and copies the matching grants out.
class PermissionChecker {
public:
    explicit PermissionChecker(PermissionTable table) : table_(std::move(table)) {}

    // The grants of `command`'s row that admit the caller, in row order; nothing when the command has
    // a denied row, has no allowed row, or no grant admits the caller.
    [[nodiscard]] std::optional<std::vector<CommandGrant>> check_command(std::string_view command,
                                                                         std::string_view window,
                                                                         std::string_view webview,
                                                                         const OriginClass& origin) const;

private:
    mutable std::mutex mutex_;
    PermissionTable table_;
};

}  // namespace kelvaro::bridge
