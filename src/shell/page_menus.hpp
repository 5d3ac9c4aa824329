#pragma once
// Where the page's menus are shown: its tray icons, window menu bars and pop-ups, and what a
// choice in them does. Main thread only.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/resources.hpp"
#include "shell/menu_node.hpp"

namespace kelvaro::shell {

class App;
class PageMenus;

// A notification-area icon a page made; the icon leaves the desktop when this resource goes.
struct PageTrayIcon final : bridge::Resource {
    PageTrayIcon(App& app, std::string owner, std::string id);
    ~PageTrayIcon() override;
    PageTrayIcon(const PageTrayIcon&) = delete;
    PageTrayIcon& operator=(const PageTrayIcon&) = delete;

    App& app;
    std::weak_ptr<const void> app_alive;
    std::string owner;  // the web view that made it
    std::string id;
    std::optional<bridge::ResourceId> rid;
    std::shared_ptr<MenuNode> menu;            // null: none
    std::optional<std::string> temp_dir_path;  // kept; icons are handed over as pixels here
};

class PageMenus {
public:
    explicit PageMenus(App& app) : app_(app) {}

    // Shows `menu` (null: none) as the bar of window `label`.
    std::expected<void, std::string> set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu);
    void add_tray(const std::shared_ptr<PageTrayIcon>& icon);
    // Keeps the menu popped up last (one is open at a time), so a choice in it counts even when
    // the page has closed its id meanwhile.
    void keep_popup(std::shared_ptr<MenuNode> menu, std::string owner);
    // Main thread: the person's input that opened the last pop-up menu; one input opens one.
    std::optional<std::chrono::steady_clock::time_point> popup_input;
    // Lets go of what the web view's document made: its pop-up and the bar of its window, taken
    // off the window unless the web view is gone (its window may be too).
    void forget_webview(const std::string& webview, bool webview_gone);
    [[nodiscard]] std::size_t tray_count(const std::string& owner);
    // The page `owner`'s live tray icon with this id, if any.
    std::shared_ptr<PageTrayIcon> find_tray(const std::string& owner, const std::string& id);
    // Shows every attached menu again as its nodes now stand.
    void refresh();

    // What a choice in `root` (shown for window `window`, and kept by whoever shows it) does: a check item flips, a
    // predefined item acts, and the item's id goes to its own channel, to the root's channel and to the application's
    // menu-event handlers.
    platform::MenuChoiceHandler chooser(std::shared_ptr<MenuNode> root, std::string window);
    // The choice of the entry `serial` in `root`.
    void choose(std::shared_ptr<MenuNode> root, const std::string& serial, const std::string& window);

private:
    App& app_;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> window_menus_;
    std::vector<std::weak_ptr<PageTrayIcon>> trays_;
    std::shared_ptr<MenuNode> popup_;
    std::string popup_owner_;
};

// The page's JSON of a tray icon event: {type, id, position, rect: {position, size}} with, for
// clicks, button and buttonState ("Down" or "Up"), and for double clicks the button.
nlohmann::json tray_event_json(const platform::TrayIconEvent& event);

}  // namespace kelvaro::shell
