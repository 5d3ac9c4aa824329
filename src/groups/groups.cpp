/*
 * Gathers the core groups into one list and hands them to a fresh shell builder, so a program
 * starts with them already registered. The list's order is the order of registration, so moving a
 * line in it changes which group comes first. The caller gets the builder, or the error that
 * creating it gave.
 */
#include "groups/groups.hpp"

#include "groups/app/app_group.hpp"
#include "groups/event/event_group.hpp"
#include "groups/image/image_group.hpp"
#include "groups/menu/menu_group.hpp"
#include "groups/path/path_group.hpp"
#include "groups/resources/resources_group.hpp"
#include "groups/tray/tray_group.hpp"
#include "groups/webview/webview_group.hpp"
#include "groups/window/window_group.hpp"

namespace kelvaro::groups {

std::vector<std::unique_ptr<shell::Group>> core_groups() {
    std::vector<std::unique_ptr<shell::Group>> all;
    // The page scripts go in this order: the path separators, the event internals, the window's
    // drag regions.
    all.push_back(app::app_group());
    all.push_back(path::path_group());
    all.push_back(event::event_group());
    all.push_back(window::window_group());
    all.push_back(webview::webview_group());
    all.push_back(image::image_group());
    all.push_back(resources::resources_group());
    all.push_back(menu::menu_group());
    all.push_back(tray::tray_group());
    return all;
}

std::expected<shell::Builder, std::string> builder(platform::Platform& platform) {
    auto builder = shell::Builder::create(platform);
    if (!builder) return builder;
    // Each pointer is moved because a unique_ptr cannot be copied; the emptied list dies with the
    // loop.
    for (auto& group : core_groups()) builder->group(std::move(group));
    return builder;
}

}  // namespace kelvaro::groups
