#pragma once
// Notification-area icons of the application. The application holds each icon, by id, until it
// exits; only icons a page made go earlier (TrayIcons::remove). Main thread only.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray.hpp"
#include "shell/menu.hpp"
#include "support/rgba_image.hpp"

namespace kelvaro::shell {

class App;
class TrayIcon;

using TrayIconEvent = platform::TrayIconEvent;
using TrayIconEventHandler = std::function<void(const TrayIcon&, const TrayIconEvent&)>;

class TrayIcon {
public:
    [[nodiscard]] const std::string& id() const { return id_; }
    // The application the icon belongs to.
    [[nodiscard]] AppHandle app_handle() const;
    // The shown icon, to change it.
    [[nodiscard]] platform::TrayIcon& native() const { return *native_; }

private:
    friend class TrayIconBuilder;
    TrayIcon(App& app, std::string id, TrayIconEventHandler on_event)
        : app_(&app), id_(std::move(id)), on_event_(std::move(on_event)) {}

    App* app_;
    std::string id_;
    TrayIconEventHandler on_event_;
    std::unique_ptr<platform::TrayIcon> native_;
};

// The application's tray icons by id, and its menu-event handlers, which see the choices made in
// every menu of the application.
class TrayIcons {
public:
    [[nodiscard]] TrayIcon* find(std::string_view id) const;
    [[nodiscard]] std::vector<std::string> ids() const;
    void add_menu_event_handler(MenuEventHandler handler);
    void dispatch_menu_event(AppHandle app, const MenuEvent& event) const;
    // Removes every icon from the desktop.
    void clear() { icons_.clear(); }
    // Removes the icon `id` from the desktop; false when there is none.
    bool remove(std::string_view id);
    // Expires when this set goes: whoever holds an icon's id past the application's life checks it.
    [[nodiscard]] std::weak_ptr<const void> lifetime() const { return lifetime_; }

private:
    friend class TrayIconBuilder;
    std::string unused_id();

    std::map<std::string, std::unique_ptr<TrayIcon>, std::less<>> icons_;
    std::vector<MenuEventHandler> menu_event_handlers_;
    std::uint64_t last_generated_id_ = 0;
    std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
};

// Describes an icon, then creates it.
class TrayIconBuilder {
public:
    // The application generates a unique id.
    TrayIconBuilder() = default;
    explicit TrayIconBuilder(std::string id) : id_(std::move(id)) {}

    TrayIconBuilder& icon(platform::IconImage image);
    TrayIconBuilder& menu(const Menu& menu);
    // A menu whose choices go to `on_choice` alone, not to the application's menu-event handlers.
    TrayIconBuilder& menu(std::vector<platform::MenuItemOptions> entries, platform::MenuChoiceHandler on_choice);
    TrayIconBuilder& menu_on_left_click(bool on);
    TrayIconBuilder& icon_as_template(bool on);
    TrayIconBuilder& tooltip(std::string text);
    TrayIconBuilder& title(std::string text);
    // Registered for the whole application once the icon exists.
    TrayIconBuilder& on_menu_event(MenuEventHandler handler);
    // For this icon's pointer events only.
    TrayIconBuilder& on_tray_icon_event(TrayIconEventHandler handler);

    // Creates and shows the icon; the application holds it. Fails without an image, when the id
    // is taken, or when the platform cannot make the icon; nothing is registered then. Once: the
    // description is handed over.
    std::expected<TrayIcon*, std::string> build(App& app);

private:
    std::optional<std::string> id_;
    std::optional<platform::IconImage> image_;
    platform::TrayIconOptions options_;
    MenuEventHandler on_menu_event_;
    platform::MenuChoiceHandler on_choice_;
    TrayIconEventHandler on_tray_icon_event_;
};

// An owned copy of `image`. Fails when it has no pixels.
std::expected<platform::IconImage, std::string> copy_image(const support::RgbaImage& image);

// The plain icon of the manifest's tray entry: id "main" unless the entry names one, the entry's
// image, no menu and no handlers.
std::expected<void, std::string> create_manifest_tray_icon(App& app);

}  // namespace kelvaro::shell
