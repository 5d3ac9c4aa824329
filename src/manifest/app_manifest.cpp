/*
 * Turns compiled-in constants, two JSON texts and build-time macros into one AppManifest. Strings
 * that need checking (version, addresses, window entry) go through their parsers, and the first
 * failure is returned with the offending value or reason in its text. The permission data and
 * images come from their own sources and are stored as they are.
 */
#include "manifest/app_manifest.hpp"

#include "manifest/images.hpp"

namespace kelvaro::manifest {
namespace {

constexpr const char* product_name = "Kelvaro";
// Only the fallback for an entry without a title; the entry below carries the same text itself, so
// the two should be changed together.
constexpr const char* main_window_title = "Kelvaro - Học tiếng Đức";

// The main window's entry, read through the same reader as any other entry.
const char* const main_window_entry = R"({
  "label": "main", "create": true, "url": "index.html", "title": "Kelvaro - Học tiếng Đức",
  "width": 1280, "height": 860, "minWidth": 900, "minHeight": 600, "center": true,
  "resizable": true, "maximizable": true, "minimizable": true, "closable": true,
  "fullscreen": false, "maximized": false, "focus": true, "focusable": true, "visible": true,
  "decorations": true, "shadow": true, "transparent": false, "alwaysOnTop": false, "alwaysOnBottom": false,
  "visibleOnAllWorkspaces": false, "contentProtected": false, "skipTaskbar": false,
  "dragDropEnabled": true, "allowLinkPreview": true, "zoomHotkeysEnabled": false, "incognito": false,
  "useHttpsScheme": false, "javascriptDisabled": false, "browserExtensionsEnabled": false
})";

const char* const group_settings_json = R"({
  "deep-link": {"desktop": {"schemes": ["kelvaro"]}},
  "updater": {"endpoints": [], "pubkey": ""}
})";

}  // namespace

// The static is parsed on the first call and copied for each caller, so the three address fields
// of a new manifest cost one parse in total.
support::url::Url unset_url() {
    static const support::url::Url blank = *support::url::parse("about:blank");
    return blank;
}

PackageInfo AppManifest::package_info() const {
    // Inside this member function product_name is the manifest's field, not the constant of the
    // same name above.
    return PackageInfo{product_name, version, authors, description, package_name};
}

const nlohmann::json& AppManifest::group_settings(std::string_view name) const {
    // Static, so that the reference returned for a missing group stays valid after the call.
    static const nlohmann::json null_value;
    // A default-constructed manifest has null here, not an object, and then every group gets null.
    if (!plugins.is_object()) return null_value;
    auto it = plugins.find(name);
    return it == plugins.end() ? null_value : *it;
}

std::expected<AppManifest, std::string> build_manifest() {
    AppManifest m;
    m.product_name = product_name;
    m.version_text = KELVARO_VERSION_TEXT;
    auto version = support::Version::parse(m.version_text);
    if (!version) return std::unexpected("invalid version `" + m.version_text + "`: " + version.error());
    m.version = *version;
    m.identifier = "app.kelvaro.desktop";
    m.package_name = "app";
    m.authors = "Kelvaro Team";
    m.description = "Kelvaro - Học tiếng Đức Desktop App";

    // Pairs each target field with its text, so one loop parses and reports all the addresses
    // alike.
    for (auto [field, text] :
         {std::pair{&m.production_page_url, "https://" KELVARO_SERVICE_HOST "/chat"},
          std::pair{&m.development_page_url, KELVARO_DEV_PAGE_URL}, std::pair{&m.page_url, KELVARO_PAGE_URL}}) {
        auto url = support::url::parse(text);
        if (!url)
            return std::unexpected("invalid page address `" + std::string(text) +
                                   "`: " + std::string(support::url::message(url.error())));
        *field = std::move(*url);
    }

    // The text must be well-formed JSON, since this parse call throws on a syntax error; a wrong
    // value type comes back from the reader as an error instead.
    auto entry = read_window_entry(nlohmann::json::parse(main_window_entry), main_window_title);
    if (!entry) return std::unexpected("invalid main window entry: " + entry.error());
    m.windows.push_back(std::move(*entry));

    m.tray.icon_path = "icons/32x32.png";
    m.tray.image = tray_image;  // from the path's 2x sibling, icons/32x32@2x.png
    m.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
    m.default_window_icon = default_window_icon;
    m.plugins = nlohmann::json::parse(group_settings_json);
    m.permissions = build_permission_data();
    return m;
}

}  // namespace kelvaro::manifest
