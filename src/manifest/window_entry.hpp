#pragma once
// A window entry of the manifest and its reader.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvaro::manifest {

struct WindowEntry {
    std::string label = "main";
    bool create = true;
    // App-relative path or absolute URL; "index.html" stands for the page address itself.
    std::string url = "index.html";
    std::string title;
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool fullscreen = false, maximized = false;
    bool focus = true, focusable = true;
    bool visible = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool always_on_top = false, always_on_bottom = false;
    bool visible_on_all_workspaces = false, content_protected = false, skip_taskbar = false;
    bool drag_drop_enabled = true;
    bool allow_link_preview = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;
    bool use_https_scheme = false;
    bool javascript_disabled = false;
    bool browser_extensions_enabled = false;
    std::optional<bool> devtools;
    std::optional<std::string> user_agent, additional_browser_args, proxy_url;
    std::optional<std::string> data_directory;
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
    std::optional<std::string> window_classname, parent;
    std::optional<nlohmann::json> background_color;
    std::optional<std::string> theme;                  // "Light" or "Dark"
    std::optional<std::string> background_throttling;  // "disabled", "suspend" or "throttle"
    std::optional<nlohmann::json> prevent_overflow, window_effects;
    // Keys without effect on this platform, carried for completeness.
    std::string title_bar_style = "Visible";
    bool hidden_title = false;
    std::optional<nlohmann::json> traffic_light_position;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    bool disable_input_accessory_view = false;
    std::string scroll_bar_style = "Default";
};

// Reads a window entry from a JSON object. Keys are camelCase or hyphenated ("minWidth" or "min-width");
// unknown keys are ignored; a key given in both forms, or a value of the wrong type, is an error.
// Keys left out take the entry's defaults: 800 x 600, not centred, label "main", url "index.html",
// `title` the product title.
std::expected<WindowEntry, std::string> read_window_entry(const nlohmann::json& value,
                                                          const std::string& default_title);

}  // namespace kelvaro::manifest
