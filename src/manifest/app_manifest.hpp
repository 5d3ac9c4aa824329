#pragma once
// The compiled-in application manifest: everything the program knows about itself.
// Built once at start (build_manifest), read-only afterwards; safe to read from any thread.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "manifest/permissions.hpp"
#include "manifest/window_entry.hpp"
#include "support/rgba_image.hpp"
#include "support/semver.hpp"
#include "support/url/url.hpp"

namespace kelvaro::manifest {

struct TrayEntry {
    std::string icon_path;
    support::RgbaImage image;
    std::optional<std::string> id;  // not set: the platform names the icon "main"
    std::optional<std::string> title, tooltip;
    bool icon_as_template = true;
    bool menu_on_left_click = true;
    bool show_menu_on_left_click = true;
};

// What the host hands to the command groups.
struct PackageInfo {
    std::string product_name;
    support::Version version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct SecuritySettings {
    std::optional<std::string> csp, dev_csp;  // no content security policy
    bool freeze_prototype = false;
    std::string pattern = "brownfield";
};

// Placeholder of the addresses until build_manifest parses them ("about:blank").
support::url::Url unset_url();

struct AppManifest {
    std::string product_name;
    std::string version_text;
    support::Version version;
    std::string identifier;
    std::string package_name;
    std::string authors;
    std::string description;

    support::url::Url production_page_url = unset_url();
    support::url::Url development_page_url = unset_url();
    // The address this build opens and treats as its own content: the development address in
    // development builds, the production address otherwise.
    support::url::Url page_url = unset_url();

    std::vector<WindowEntry> windows;
    TrayEntry tray;
    std::vector<std::string> icons;
    support::RgbaImage default_window_icon;
    std::optional<std::string> webview_fixed_runtime_path;  // not set: the installed runtime is used
    SecuritySettings security;
    nlohmann::json plugins;
    PermissionData permissions;  // group settings keyed by group name

    [[nodiscard]] PackageInfo package_info() const;
    // The settings held under `name`, or null when there are none.
    [[nodiscard]] const nlohmann::json& group_settings(std::string_view name) const;
};

// Builds the manifest from the compiled-in values. Fails only if a compiled-in value does not parse.
// Parses three values: the two page addresses and the version.
std::expected<AppManifest, std::string> build_manifest();

}  // namespace kelvaro::manifest
