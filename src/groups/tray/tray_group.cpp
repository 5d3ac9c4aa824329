// The tray group: notification-area icons a page makes. The program's own icons are not resources
// of any page, so no command reaches them.
#include "groups/tray/tray_group.hpp"
#include "bridge/bridge.hpp"
#include "manifest/app_manifest.hpp"
#include "shell/app.hpp"
#include "shell/group_support.hpp"
#include "shell/image.hpp"
#include "shell/menu_args.hpp"
#include "shell/page_menus.hpp"

namespace kelvaro::groups::tray {

using namespace shell;

using bridge::Answer;
using bridge::Invocation;

namespace {

// A page may keep this many icons at once; the notification area is shared with every program.
constexpr std::size_t max_page_tray_icons = 16;

using TrayRef = ResourceRef<PageTrayIcon>;

// The id a page gives its icon: a tray text, not empty.
struct TrayIconId {
    std::string value;
    // The tray text's own checks run first, so a value that is not a tray text is reported with
    // their error, and the empty text is refused after that. Leaving the id out is a different
    // case: the optional member stays empty and the icon gets an id of its own.
    static std::expected<TrayIconId, std::string> from_json(const nlohmann::json& v) {
        auto text = TrayText::from_json(v);
        if (!text) return std::unexpected(text.error());
        if (text->value.empty()) return std::unexpected("the id is empty");
        return TrayIconId{std::move(text->value)};
    }
};

// The arguments of `new`. `members` ties the page's names to the fields, and the two can differ:
// `showMenuOnLeftClick` fills `menu_on_left_click`. A wrong name here would leave an optional
// field unfilled.
struct NewTrayIcon {
    std::optional<TrayIconId> id;  // none: one is made up
    std::optional<ImageRef> icon;  // none: the program's window icon
    std::optional<MenuRef> menu;
    std::optional<TrayText> tooltip;
    std::optional<TrayText> title;
    // None counts as false, for this flag and the next.
    std::optional<bool> menu_on_left_click;
    std::optional<bool> icon_as_template;
    // Kept with the page's icon; the builder is not given it.
    std::optional<TrayText> temp_dir_path;
    std::optional<std::shared_ptr<bridge::PageChannel>> handler;  // where the icon's events go
    using T = NewTrayIcon;
    static constexpr auto members = std::tuple{
        bridge::argument("id", &T::id),
        bridge::argument("icon", &T::icon),
        bridge::argument("menu", &T::menu),
        bridge::argument("tooltip", &T::tooltip),
        bridge::argument("title", &T::title),
        bridge::argument("showMenuOnLeftClick", &T::menu_on_left_click),
        bridge::argument("iconAsTemplate", &T::icon_as_template),
        bridge::argument("tempDirPath", &T::temp_dir_path),
        bridge::argument("handler", &T::handler),
    };
};

// Read as a plain string, without the checks TrayIconId makes, since it is only looked up.
struct TrayById {
    std::string id;
    static constexpr auto members = std::tuple{bridge::argument("id", &TrayById::id)};
};

// Without an `icon` the program's window icon is put back, by way of image_of.
struct TrayImage {
    TrayRef rid;
    std::optional<ImageRef> icon;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayImage::rid), bridge::argument("icon", &TrayImage::icon)};
};

// Without a `menu` the result of menu_of decides; entries_of turns a null menu into an empty list.
struct TrayMenu {
    TrayRef rid;
    std::optional<MenuRef> menu;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayMenu::rid), bridge::argument("menu", &TrayMenu::menu)};
};

// An icon and one of its texts; none takes the text away.
struct TrayTooltip {
    TrayRef rid;
    std::optional<TrayText> text;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayTooltip::rid), bridge::argument("tooltip", &TrayTooltip::text)};
};

struct TrayTitle {
    TrayRef rid;
    std::optional<TrayText> text;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayTitle::rid), bridge::argument("title", &TrayTitle::text)};
};

// The page calls this text `path`. It is stored on the page's icon and does not reach the native
// one.
struct TrayTempDir {
    TrayRef rid;
    std::optional<TrayText> text;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayTempDir::rid), bridge::argument("path", &TrayTempDir::text)};
};

// An icon and one of its flags.
struct TrayVisible {
    TrayRef rid;
    bool on = false;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayVisible::rid), bridge::argument("visible", &TrayVisible::on)};
};

struct TrayMenuOnLeft {
    TrayRef rid;
    bool on = false;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayMenuOnLeft::rid), bridge::argument("onLeft", &TrayMenuOnLeft::on)};
};

// Still read and matched to an icon, so a wrong `rid` is an error, although the flag itself
// changes nothing.
struct TrayAsTemplate {
    TrayRef rid;
    bool on = false;
    static constexpr auto members =
        std::tuple{bridge::argument("rid", &TrayAsTemplate::rid), bridge::argument("asTemplate", &TrayAsTemplate::on)};
};

// The icon's image: the image of `ref`, or the program's window icon.
std::expected<platform::IconImage, Answer> image_of(const Invocation& c, App& app, const std::optional<ImageRef>& ref) {
    if (ref) return icon_of(c, *ref);
    // Callers move the result into the native icon, so the manifest's image is copied and stays
    // usable for the next icon.
    auto image = copy_image(app.manifest().default_window_icon);
    if (!image) return std::unexpected(Answer::error(image.error()));
    return *image;
}

// Keeps no text apart from an empty text: none stays none, and "" stays "".
std::optional<std::string> text_of(const std::optional<TrayText>& text) {
    if (!text) return std::nullopt;
    return text->value;
}

// A null menu gives no entries, so callers need not test for it.
std::vector<platform::MenuItemOptions> entries_of(const std::shared_ptr<MenuNode>& menu) {
    return menu ? platform_entries(*menu) : std::vector<platform::MenuItemOptions>{};
}

// Looked up by id at each call instead of being kept, because the shown icon can be gone while the
// page's resource still exists. Null then means not shown.
platform::TrayIcon* native_of(App& app, const PageTrayIcon& icon) {
    auto* shown = app.tray_icons().find(icon.id);
    return shown ? &shown->native() : nullptr;
}

// Resolves the image and the menu first, so a bad reference returns before anything is shown. Then
// it builds the native icon, enters the resource in the page's table and hands it to `menus`. The
// page gets both the `rid`, which the setters take, and the id, which get_by_id and remove_by_id
// take.
Answer create(Invocation& c, App& app, PageMenus& menus, const NewTrayIcon& a) {
    auto image = image_of(c, app, a.icon);
    if (!image) return image.error();
    auto menu = menu_of(c, a.menu);
    if (!menu) return menu.error();
    // The icon's menu choices go to whatever menu the icon has at the time.
    auto resource = std::make_shared<PageTrayIcon>(app, c.webview, std::string());
    // Set before the icon is built, so a choice made as soon as it shows finds its menu.
    resource->menu = *menu;
    resource->temp_dir_path = text_of(a.temp_dir_path);
    // Without an id the builder makes one up; it is read back once the icon is built.
    TrayIconBuilder builder = a.id ? TrayIconBuilder(a.id->value) : TrayIconBuilder();
    builder.icon(std::move(*image))
        .menu_on_left_click(a.menu_on_left_click.value_or(false))
        .icon_as_template(a.icon_as_template.value_or(false));
    if (a.tooltip) builder.tooltip(a.tooltip->value);
    if (a.title) builder.title(a.title->value);
    // The callback holds the resource weakly: a strong reference would keep it alive after the
    // page removed it, and the icon with it. A choice that arrives later finds nothing to lock and
    // is dropped. `menus` is held by reference and must outlive the icon.
    builder.menu(entries_of(*menu),
                 [&menus, weak = std::weak_ptr(resource), window = c.window](const std::string& serial) {
                     if (auto r = weak.lock(); r && r->menu) menus.choose(r->menu, serial, window);
                 });
    if (a.handler)
        builder.on_tray_icon_event([channel = *a.handler](const TrayIcon&, const TrayIconEvent& event) {
            channel->send(bridge::Body::json(tray_event_json(event).dump()));
        });
    // On failure nothing has been registered yet, and the resource is dropped on return.
    auto shown = builder.build(app);
    if (!shown) return Answer::error(shown.error());
    // native_of searches by this id, so the setters find the native icon only once it is filled
    // in.
    resource->id = (*shown)->id();
    auto rid = c.bridge.resources().add(c.webview, resource);
    if (!rid) return Answer::error(rid.error());  // the resource goes, and the icon with it
    // get_by_id and remove_by_id treat an icon without a `rid` as absent, so it is set before
    // `menus` learns of the icon.
    resource->rid = *rid;
    menus.add_tray(resource);
    return Answer::json({{"rid", *rid}, {"id", resource->id}});
}

// `run(icon, native, args)` on the icon of `rid`; `native` is null while the icon is not shown.
template <typename Args, typename Run>
auto on_icon(App& app, Run run) {
    // The returned handler outlives this call: it owns `run`, but holds `app` by reference.
    return [&app, run = std::move(run)](Invocation& c, const Args& a) -> Answer {
        // An unknown `rid` is answered here, so `run` can rely on having an icon. It still has to
        // test `native`.
        auto icon = lookup(c, a.rid);
        if (!icon) return icon.error();
        return run(c, **icon, native_of(app, **icon), a);
    };
}

// Registers a command that passes one text to the native method `set`; a missing text is passed on
// as none. With no icon shown nothing is set, and the answer is null all the same.
template <typename Args>
void add_text_setter(bridge::Commands& g, App& app, std::string name,
                     void (platform::TrayIcon::*set)(std::optional<std::string>)) {
    g.sync<Args>(std::move(name),
                 on_icon<Args>(app, [set](Invocation&, PageTrayIcon&, platform::TrayIcon* native, const Args& a) {
                     if (native) (native->*set)(text_of(a.text));
                     return Answer::json(nullptr);
                 }));
}

// The same for a flag: `Args` must have a `rid` and a bool named `on`.
template <typename Args>
void add_flag_setter(bridge::Commands& g, App& app, std::string name, void (platform::TrayIcon::*set)(bool)) {
    g.sync<Args>(std::move(name),
                 on_icon<Args>(app, [set](Invocation&, PageTrayIcon&, platform::TrayIcon* native, const Args& a) {
                     if (native) (native->*set)(a.on);
                     return Answer::json(nullptr);
                 }));
}

}  // namespace

// The handlers that need `menus` share ownership of it, which keeps it alive as long as the
// commands. `app` is held by reference and must outlive them.
bridge::Commands tray_commands(App& app, std::shared_ptr<PageMenus> menus) {
    bridge::Commands g("tray");
    // Registered without an argument type so that the handler can do its own reading after the
    // count. With 15 icons the sixteenth is made; with 16 the call is refused.
    g.sync("new", [&app, menus](Invocation& c) {
        // The page's share is checked before its arguments are read.
        if (menus->tray_count(c.webview) >= max_page_tray_icons)
            return Answer::error("a page may show at most " + std::to_string(max_page_tray_icons) + " tray icons");
        auto a = bridge::read_arguments<NewTrayIcon>(c);
        if (!a) return a.error();
        return create(c, app, *menus, *a);
    });
    // An unknown id is an ordinary answer here, null, whereas remove_by_id makes it an error.
    g.sync<TrayById>("get_by_id", [menus](Invocation& c, const TrayById& a) {
        auto icon = menus->find_tray(c.webview, a.id);
        if (!icon || !icon->rid) return Answer::json(nullptr);
        return Answer::json(*icon->rid);
    });
    g.sync<TrayById>("remove_by_id", [menus](Invocation& c, const TrayById& a) {
        auto icon = menus->find_tray(c.webview, a.id);
        if (!icon || !icon->rid) return Answer::error("this page has no tray icon with the id `" + a.id + "`");
        // Taken from the same table the `rid` was added to, under the calling web view. `icon` and
        // `taken` are locals, so what they hold is let go when the handler returns.
        auto taken = c.bridge.resources().take(c.webview, *icon->rid);
        if (!taken) return Answer::error(taken.error());
        return Answer::json(nullptr);  // the icon goes with the last reference, here
    });
    // The image is resolved even while the icon is not shown, so a bad reference is an error in
    // both cases.
    g.sync<TrayImage>("set_icon", on_icon<TrayImage>(app, [&app](Invocation& c, PageTrayIcon&,
                                                                 platform::TrayIcon* native, const TrayImage& a) {
                          auto image = image_of(c, app, a.icon);
                          if (!image) return image.error();
                          if (native)
                              if (auto set = native->set_image(std::move(*image)); !set)
                                  return Answer::error(set.error());
                          return Answer::json(nullptr);
                      }));
    g.sync<TrayMenu>("set_menu", on_icon<TrayMenu>(app, [](Invocation& c, PageTrayIcon& icon,
                                                           platform::TrayIcon* native, const TrayMenu& a) {
                         auto menu = menu_of(c, a.menu);
                         if (!menu) return menu.error();
                         // Stored before the native menu is replaced: the choice callback made in
                         // `create` reads this field, so new entries must not be visible while it
                         // still holds the old menu. A failed menu_of has returned by now and
                         // leaves the old menu in place.
                         icon.menu = *menu;
                         if (native) native->set_menu(entries_of(*menu));
                         return Answer::json(nullptr);
                     }));
    // These commands differ only in their argument type and native method; the type decides which
    // name the page uses for the value.
    add_text_setter<TrayTooltip>(g, app, "set_tooltip", &platform::TrayIcon::set_tooltip);
    add_text_setter<TrayTitle>(g, app, "set_title", &platform::TrayIcon::set_title);
    add_flag_setter<TrayVisible>(g, app, "set_visible", &platform::TrayIcon::set_visible);
    add_flag_setter<TrayMenuOnLeft>(g, app, "set_show_menu_on_left_click", &platform::TrayIcon::set_menu_on_left_click);
    // Template images are tinted by systems that have them; this one shows icons as they are.
    g.sync<TrayAsTemplate>("set_icon_as_template",
                           on_icon<TrayAsTemplate>(app, [](Invocation&, PageTrayIcon&, platform::TrayIcon*,
                                                           const TrayAsTemplate&) { return Answer::json(nullptr); }));
    // Replaces the value given to `new`; a missing `path` clears it.
    g.sync<TrayTempDir>("set_temp_dir_path", on_icon<TrayTempDir>(app, [](Invocation&, PageTrayIcon& icon,
                                                                          platform::TrayIcon*, const TrayTempDir& a) {
                            icon.temp_dir_path = text_of(a.text);
                            return Answer::json(nullptr);
                        }));
    return g;
}

// The commands are made when the group is given its context, because the application and its page
// menus come from there.
std::unique_ptr<shell::Group> tray_group() {
    return shell::make_group("tray", [](shell::GroupContext& context) -> std::expected<void, std::string> {
        context.add_commands(tray_commands(context.app(), context.app().page_menus()));
        return {};
    });
}

}  // namespace kelvaro::groups::tray
