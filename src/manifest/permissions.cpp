/*
 * Builds the permission data from one table, in which a row gives a group's key, its commands and
 * the members of its default set. Each row becomes a group with an allow- and a deny- permission
 * per command, and a single capability then lists what the main window is granted. Permission
 * names are derived from command names by two small functions, so the hand-written names in the
 * default sets and the capability must follow the same spelling. Further groups can be added with
 * grant_group, but only once the first capability exists.
 */
#include "manifest/permissions.hpp"

#include <algorithm>

namespace kelvaro::manifest {

namespace {

// The colon belongs to the prefix, so the bare key "core" does not match it and is left whole.
constexpr std::string_view core_key_prefix = "core:";

// Works on its own copy: "get_by_id" gives "get-by-id". The step cannot be undone reliably,
// because a hyphen in the result may have been either character, so permissions store the command
// in its original spelling beside the derived name.
std::string kebab(std::string_view command) {
    std::string out(command);
    std::ranges::replace(out, '_', '-');
    return out;
}

// One row of the table. The views point at string literals, which live as long as the program, and
// make_group copies them into owned strings, so the finished data does not depend on the table.
struct GroupEntry {
    std::string_view key;
    // Written with underscores and without the group's prefix.
    std::vector<std::string_view> commands;
    // Written as finished permission names with hyphens, or as full identifiers such as
    // "core:path:default" when they refer to another group.
    std::vector<std::string_view> default_members;
};

// Expands one row. The command "notify" yields "allow-notify", with "notify" in its allowed list,
// and "deny-notify", with "notify" in its denied list, so a row with 4 distinct commands gives 8
// permissions. A row without commands gives an empty map and just the default set.
PermissionGroup make_group(const GroupEntry& entry) {
    PermissionGroup group{.key = std::string(entry.key)};
    for (auto command : entry.commands) {
        Permission allow{.identifier = allow_permission_name(command), .commands_allowed = {std::string(command)}};
        Permission deny{.identifier = deny_permission_name(command), .commands_denied = {std::string(command)}};
        // The map's pair builds its key before its value, so the identifier is copied into the key
        // before the permission holding it is moved.
        group.permissions.emplace(allow.identifier, std::move(allow));
        group.permissions.emplace(deny.identifier, std::move(deny));
    }
    // Set even when the row lists no members, so the group then has an empty default set rather
    // than none. Members are copied without being compared with the permissions made above, so a
    // misspelt name in the table is not noticed here.
    group.default_set =
        PermissionSet{.identifier = "default", .members = {entry.default_members.begin(), entry.default_members.end()}};
    return group;
}

}  // namespace

std::string command_prefix(std::string_view group_key) {
    // Only one leading "core:" is cut from the view; the caller's string is untouched. The key
    // "core" itself therefore gives "plugin:core|".
    if (group_key.starts_with(core_key_prefix)) group_key.remove_prefix(core_key_prefix.size());
    return "plugin:" + std::string(group_key) + "|";
}

// The single source of allow- names, used both for the table's groups and for those of
// grant_group, so map keys and granted identifiers cannot drift apart.
std::string allow_permission_name(std::string_view command) { return "allow-" + kebab(command); }

std::string deny_permission_name(std::string_view command) { return "deny-" + kebab(command); }

// Builds the group aside and stores it last. Unlike the table's groups it gets no deny-
// permissions and no default set, so an identifier "<key>:default" has nothing to refer to here.
// With key "demo" and command "open_file" the group holds "allow-open-file" and the capability
// gains "demo:allow-open-file".
void grant_group(PermissionData& data, const std::string& key, std::initializer_list<std::string_view> commands) {
    PermissionGroup group{.key = key};
    for (auto command : commands) {
        const std::string name = allow_permission_name(command);
        // The stored command keeps its underscores; only the permission's name is hyphenated.
        group.permissions[name] = Permission{.identifier = name, .commands_allowed = {std::string(command)}};
        // Needs at least one capability: at(0) throws std::out_of_range on an empty list. That
        // happens on the first command, before the group is stored, so data.groups is then
        // unchanged.
        data.capabilities.at(0).permissions.push_back(key + ":" + name);
    }
    // Assignment replaces a group already held under this key, including its default set and deny-
    // permissions. Identifiers granted earlier stay in the capability.
    data.groups[key] = std::move(group);
}

// The returned views point into the caller's text and must not outlive it.
std::optional<PermissionRef> split_permission_identifier(std::string_view identifier) {
    // The last colon is used because group keys may contain one themselves:
    // "core:window:allow-title" splits into "core:window" and "allow-title". Searching from the
    // front would give the group "core" instead.
    const auto colon = identifier.rfind(':');
    // Refuses "core" (no colon), ":allow-title" (empty group) and "core:" (empty name, as 4 + 1
    // equals the size 5).
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == identifier.size()) return std::nullopt;
    return PermissionRef{identifier.substr(0, colon), identifier.substr(colon + 1)};
}

// A new command goes into its row with underscores, and its hyphenated allow- name goes into the
// second list if the default set is to include it. The "core" row has no commands: its default set
// names the default sets of nine other groups, so "core:default" in the capability leads to
// "core:window:default" and from there to "allow-title". "global-shortcut" has an empty default
// set, which is why the capability names three of its permissions singly; its register_all and
// unregister_all are not granted there.
PermissionData build_permission_data() {
    // Every command of a group has an allow- and a deny- permission; the default set lists the
    // permissions a plain "<group>:default" grants, in this order.
    const GroupEntry entries[] = {
        {"core",
         {},
         {"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
          "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"}},
        {"core:app",
         {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers", "identifier",
          "name", "register_listener", "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
          "sash_version", "version"},
         {"allow-version", "allow-name", "allow-sash-version", "allow-identifier", "allow-bundle-type",
          "allow-register-listener", "allow-remove-listener"}},
        {"core:event",
         {"emit", "emit_to", "listen", "unlisten"},
         {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
        {"core:image",
         {"from_bytes", "from_path", "new", "rgba", "size"},
         {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
        {"core:menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"},
         {"allow-new",
          "allow-append",
          "allow-prepend",
          "allow-insert",
          "allow-remove",
          "allow-remove-at",
          "allow-items",
          "allow-get",
          "allow-popup",
          "allow-create-default",
          "allow-set-as-app-menu",
          "allow-set-as-window-menu",
          "allow-text",
          "allow-set-text",
          "allow-is-enabled",
          "allow-set-enabled",
          "allow-set-accelerator",
          "allow-set-as-windows-menu-for-nsapp",
          "allow-set-as-help-menu-for-nsapp",
          "allow-is-checked",
          "allow-set-checked",
          "allow-set-icon"}},
        {"core:path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"},
         {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname", "allow-extname",
          "allow-basename", "allow-is-absolute"}},
        {"core:resources", {"close"}, {"allow-close"}},
        {"core:tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
          "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
         {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu", "allow-set-tooltip",
          "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path", "allow-set-icon-as-template",
          "allow-set-show-menu-on-left-click"}},
        {"core:webview",
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
          "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
          "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
          "webview_hide", "webview_position", "webview_show", "webview_size"},
         {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"}},
        {"core:window",
         {"available_monitors",
          "center",
          "close",
          "create",
          "current_monitor",
          "cursor_position",
          "destroy",
          "get_all_windows",
          "hide",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "maximize",
          "minimize",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "request_user_attention",
          "scale_factor",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "theme",
          "title",
          "toggle_maximize",
          "unmaximize",
          "unminimize"},
         {"allow-get-all-windows",    "allow-scale-factor",
          "allow-inner-position",     "allow-outer-position",
          "allow-inner-size",         "allow-outer-size",
          "allow-is-fullscreen",      "allow-is-minimized",
          "allow-is-maximized",       "allow-is-focused",
          "allow-is-decorated",       "allow-is-resizable",
          "allow-is-maximizable",     "allow-is-minimizable",
          "allow-is-closable",        "allow-is-visible",
          "allow-is-enabled",         "allow-title",
          "allow-current-monitor",    "allow-primary-monitor",
          "allow-monitor-from-point", "allow-available-monitors",
          "allow-cursor-position",    "allow-theme",
          "allow-is-always-on-top",   "allow-internal-toggle-maximize"}},
        {"deep-link", {"get_current", "is_registered", "register", "unregister"}, {"allow-get-current"}},
        {"global-shortcut", {"is_registered", "register", "register_all", "unregister", "unregister_all"}, {}},
        {"log", {"log"}, {"allow-log"}},
        {"notification",
         {"batch", "cancel", "check_permissions", "clicked", "create_channel", "delete_channel", "get_active",
          "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
          "register_action_types", "register_listener", "remove_active", "request_permission", "show"},
         {"allow-is-permission-granted", "allow-request-permission", "allow-notify", "allow-register-action-types",
          "allow-register-listener", "allow-cancel", "allow-get-pending", "allow-remove-active", "allow-get-active",
          "allow-check-permissions", "allow-show", "allow-batch", "allow-list-channels", "allow-delete-channel",
          "allow-create-channel", "allow-permission-state", "allow-clicked"}},
        {"updater",
         {"check", "download", "download_and_install", "install"},
         {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
    };

    PermissionData data;
    // emplace keeps the first group if a key occurs twice, so a second row with the same key would
    // be dropped silently; each key belongs in one row.
    for (const auto& entry : entries) data.groups.emplace(std::string(entry.key), make_group(entry));

    // The main window (window and web view labels are both "main") showing the service's own page.
    data.capabilities.push_back(Capability{
        .windows = {"main"},
        .webviews = {},
        .local = true,
        .remote_urls = {},
        .permissions = {"core:default", "deep-link:default", "notification:default", "notification:allow-notify",
                        "notification:allow-request-permission", "notification:allow-is-permission-granted",
                        "global-shortcut:allow-register", "global-shortcut:allow-unregister",
                        "global-shortcut:allow-is-registered"},
    });
    // The capability added above sits at index 0, the place grant_group extends, so it has to stay
    // the first one.
    return data;
}

}  // namespace kelvaro::manifest
