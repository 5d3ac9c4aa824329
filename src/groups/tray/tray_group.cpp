// The tray group: notification-area icons a page makes. The program's own icons are not resources
// of any page, so no command reaches them.
#include "groups/tray/tray_group.hpp"
#include "bridge/bridge.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"
#include "shell/image.hpp"
#include "shell/page_menus.hpp"

namespace kelvaro::groups::tray {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;
using bridge::ResourceId;

namespace {

// A page may keep this many icons at once; the notification area is shared with every program.
constexpr std::size_t max_page_tray_icons = 16;

std::expected<std::shared_ptr<PageTrayIcon>, Answer> tray_arg(Invocation& c) {
    auto rid = c.arg<ResourceId>("rid");
    if (!rid) return std::unexpected(rid.error());
    auto icon = c.bridge.resources().get<PageTrayIcon>(c.webview, *rid);
    if (!icon) return std::unexpected(Answer::error(icon.error()));
    return *icon;
}

std::expected<platform::IconImage, Answer> image_of(Invocation& c, App& app, std::optional<ResourceId> rid) {
    if (!rid) {
        auto image = copy_image(app.manifest().default_window_icon);
        if (!image) return std::unexpected(Answer::error(image.error()));
        return *image;
    }
    auto image = c.bridge.resources().get<Image>(c.webview, *rid);
    if (!image) return std::unexpected(Answer::error(image.error()));
    return platform::IconImage{(*image)->pixels(), (*image)->width(), (*image)->height()};
}

std::expected<std::shared_ptr<MenuNode>, Answer> menu_of(Invocation& c, std::optional<ResourceId> rid) {
    if (!rid) return std::shared_ptr<MenuNode>{};
    auto menu = c.bridge.resources().get<MenuNode>(c.webview, *rid);
    if (!menu) return std::unexpected(Answer::error(menu.error()));
    if (!(*menu)->holds_items())
        return std::unexpected(Answer::error("a " + std::string(kind_name((*menu)->kind)) + " holds no items"));
    return *menu;
}

std::expected<std::optional<std::string>, Answer> text_of(Invocation& c, std::string_view key) {
    auto text = c.optional_arg<std::string>(key);
    if (!text) return std::unexpected(text.error());
    if (*text && ((*text)->size() > max_menu_text || (*text)->find('\0') != std::string::npos))
        return std::unexpected(
            c.invalid(key, "the text must hold no NUL and at most " + std::to_string(max_menu_text) + " bytes"));
    return *text;
}

platform::TrayIcon* native_of(App& app, const PageTrayIcon& icon) {
    auto* shown = app.tray_icons().find(icon.id);
    return shown ? &shown->native() : nullptr;
}

Answer create(Invocation& c, App& app, PageMenus& menus) {
    auto id = text_of(c, "id");
    if (!id) return id.error();
    if (*id && (*id)->empty()) return c.invalid("id", "the id is empty");
    auto icon_rid = c.optional_arg<ResourceId>("icon");
    if (!icon_rid) return icon_rid.error();
    auto image = image_of(c, app, *icon_rid);
    if (!image) return image.error();
    auto menu_rid = c.optional_arg<ResourceId>("menu");
    if (!menu_rid) return menu_rid.error();
    auto menu = menu_of(c, *menu_rid);
    if (!menu) return menu.error();
    auto tooltip = text_of(c, "tooltip");
    if (!tooltip) return tooltip.error();
    auto title = text_of(c, "title");
    if (!title) return title.error();
    auto on_left = c.optional_arg<bool>("showMenuOnLeftClick");
    if (!on_left) return on_left.error();
    auto as_template = c.optional_arg<bool>("iconAsTemplate");
    if (!as_template) return as_template.error();
    auto temp_dir = text_of(c, "tempDirPath");
    if (!temp_dir) return temp_dir.error();
    auto present = c.optional_arg<nlohmann::json>("handler");
    if (!present) return present.error();
    std::shared_ptr<bridge::PageChannel> channel;
    if (*present) {
        auto ch = c.channel_arg("handler");
        if (!ch) return ch.error();
        channel = std::move(*ch);
    }
    // The icon's menu choices go to whatever menu the icon has at the time.
    auto resource = std::make_shared<PageTrayIcon>(app, c.webview, std::string());
    resource->menu = *menu;
    resource->temp_dir_path = *temp_dir;
    TrayIconBuilder builder = *id ? TrayIconBuilder(**id) : TrayIconBuilder();
    builder.icon(std::move(*image))
        .menu_on_left_click(on_left->value_or(false))
        .icon_as_template(as_template->value_or(false));
    if (*tooltip) builder.tooltip(**tooltip);
    if (*title) builder.title(**title);
    builder.menu(*menu ? platform_entries(**menu) : std::vector<platform::MenuItemOptions>{},
                 [&menus, weak = std::weak_ptr(resource), window = c.window](const std::string& serial) {
                     if (auto r = weak.lock(); r && r->menu) menus.choose(r->menu, serial, window);
                 });
    if (channel)
        builder.on_tray_icon_event([channel](const TrayIcon&, const TrayIconEvent& event) {
            channel->send(bridge::Body::json(tray_event_json(event).dump()));
        });
    auto shown = builder.build(app);
    if (!shown) return Answer::error(shown.error());
    resource->id = (*shown)->id();
    auto rid = c.bridge.resources().add(c.webview, resource);
    if (!rid) return Answer::error(rid.error());  // the resource goes, and the icon with it
    resource->rid = *rid;
    menus.add_tray(resource);
    return Answer::json({{"rid", *rid}, {"id", resource->id}});
}

}  // namespace

bridge::CommandGroup tray_commands(App& app, std::shared_ptr<PageMenus> menus) {
    bridge::CommandGroup g("tray");
    g.sync("new", [&app, menus](Invocation& c) {
        if (menus->tray_count(c.webview) >= max_page_tray_icons)
            return Answer::error("a page may show at most " + std::to_string(max_page_tray_icons) + " tray icons");
        return create(c, app, *menus);
    });
    g.sync("get_by_id", [menus](Invocation& c) {
        auto id = c.arg<std::string>("id");
        if (!id) return id.error();
        auto icon = menus->find_tray(c.webview, *id);
        if (!icon || !icon->rid) return Answer::json(nullptr);
        return Answer::json(*icon->rid);
    });
    g.sync("remove_by_id", [menus](Invocation& c) {
        auto id = c.arg<std::string>("id");
        if (!id) return id.error();
        auto icon = menus->find_tray(c.webview, *id);
        if (!icon || !icon->rid) return Answer::error("this page has no tray icon with the id `" + *id + "`");
        auto taken = c.bridge.resources().take(c.webview, *icon->rid);
        if (!taken) return Answer::error(taken.error());
        return Answer::json(nullptr);  // the icon goes with the last reference, here
    });
    g.sync("set_icon", [&app](Invocation& c) {
        auto icon = tray_arg(c);
        if (!icon) return icon.error();
        auto rid = c.optional_arg<ResourceId>("icon");
        if (!rid) return rid.error();
        auto image = image_of(c, app, *rid);
        if (!image) return image.error();
        if (auto* native = native_of(app, **icon))
            if (auto set = native->set_image(std::move(*image)); !set) return Answer::error(set.error());
        return Answer::json(nullptr);
    });
    g.sync("set_menu", [&app](Invocation& c) {
        auto icon = tray_arg(c);
        if (!icon) return icon.error();
        auto rid = c.optional_arg<ResourceId>("menu");
        if (!rid) return rid.error();
        auto menu = menu_of(c, *rid);
        if (!menu) return menu.error();
        (*icon)->menu = *menu;
        if (auto* native = native_of(app, **icon))
            native->set_menu(*menu ? platform_entries(**menu) : std::vector<platform::MenuItemOptions>{});
        return Answer::json(nullptr);
    });
    const auto text_setter = [&app](std::string key, void (platform::TrayIcon::*set)(std::optional<std::string>)) {
        return [&app, key = std::move(key), set](Invocation& c) {
            auto icon = tray_arg(c);
            if (!icon) return icon.error();
            auto text = text_of(c, key);
            if (!text) return text.error();
            if (auto* native = native_of(app, **icon)) (native->*set)(std::move(*text));
            return Answer::json(nullptr);
        };
    };
    g.sync("set_tooltip", text_setter("tooltip", &platform::TrayIcon::set_tooltip));
    g.sync("set_title", text_setter("title", &platform::TrayIcon::set_title));
    const auto flag_setter = [&app](std::string key, void (platform::TrayIcon::*set)(bool)) {
        return [&app, key = std::move(key), set](Invocation& c) {
            auto icon = tray_arg(c);
            if (!icon) return icon.error();
            auto on = c.arg<bool>(key);
            if (!on) return on.error();
            if (auto* native = native_of(app, **icon)) (native->*set)(*on);
            return Answer::json(nullptr);
        };
    };
    g.sync("set_visible", flag_setter("visible", &platform::TrayIcon::set_visible));
    g.sync("set_show_menu_on_left_click", flag_setter("onLeft", &platform::TrayIcon::set_menu_on_left_click));
    // Template images are tinted by systems that have them; this one shows icons as they are.
    g.sync("set_icon_as_template", [](Invocation& c) {
        auto icon = tray_arg(c);
        if (!icon) return icon.error();
        auto on = c.arg<bool>("asTemplate");
        if (!on) return on.error();
        return Answer::json(nullptr);
    });
    g.sync("set_temp_dir_path", [](Invocation& c) {
        auto icon = tray_arg(c);
        if (!icon) return icon.error();
        auto path = text_of(c, "path");
        if (!path) return path.error();
        (*icon)->temp_dir_path = std::move(*path);
        return Answer::json(nullptr);
    });
    return g;
}

std::unique_ptr<shell::Integration> tray_group() {
    return shell::make_group("tray", [](shell::IntegrationContext& context) -> std::expected<void, std::string> {
        context.add_command_group(tray_commands(context.app(), context.app().page_menus()));
        return {};
    });
}

}  // namespace kelvaro::groups::tray
