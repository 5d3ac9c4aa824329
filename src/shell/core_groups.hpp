#pragma once
// The core command groups, one file each, and what they share. Main thread: every command of these
// groups is synchronous.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "bridge/commands.hpp"
#include "platform/geometry.hpp"

namespace kelvaro::shell {

class App;
class AppListeners;
class PageMenus;
struct Window;

bridge::CommandGroup app_group(App& app, std::shared_ptr<AppListeners> listeners);
bridge::CommandGroup window_group(App& app);
bridge::CommandGroup webview_group(App& app);
bridge::CommandGroup image_group();
bridge::CommandGroup path_group(App& app);
bridge::CommandGroup resources_group();
bridge::CommandGroup menu_group(App& app, std::shared_ptr<PageMenus> menus);
bridge::CommandGroup tray_group(App& app, std::shared_ptr<PageMenus> menus);

// The window named `label` (none: the calling window); "window not found" when there is none.
std::expected<Window*, bridge::Answer> target_window(App& app, const bridge::Invocation& call,
                                                     const std::optional<std::string>& label);
// A command's `label` member, which names its target window.
struct WindowLabel {
    std::optional<std::string> label;
    static constexpr auto members = std::tuple{bridge::argument("label", &WindowLabel::label)};
};

// {x, y} and {width, height}, as the page reads them.
nlohmann::json to_json(const platform::Point& p);
nlohmann::json to_json(const platform::Size& s);

}  // namespace kelvaro::shell
