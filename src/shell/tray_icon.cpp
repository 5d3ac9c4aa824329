/*
 * Keeps an application's tray icons by id and builds new ones. A TrayIconBuilder gathers a
 * description; its build() checks it, creates the native icon and files the result in the
 * TrayIcons map, which owns it from then on. Menu choices go either to the handler given with the
 * menu or through TrayIcons to the handlers registered for the whole application, while pointer
 * events go to the icon's own handler. The icon of the manifest takes the same path through the
 * builder.
 */
#include "shell/tray_icon.hpp"

#include "shell/app.hpp"

namespace kelvaro::shell {

AppHandle TrayIcon::app_handle() const { return AppHandle(*app_); }

// The map keeps ownership: the pointer is good until remove() or clear() takes the icon out.
TrayIcon* TrayIcons::find(std::string_view id) const {
    auto it = icons_.find(id);
    return it == icons_.end() ? nullptr : it->second.get();
}

// Copies in the map's string order, so "10" comes before "2".
std::vector<std::string> TrayIcons::ids() const {
    std::vector<std::string> ids;
    ids.reserve(icons_.size());
    for (const auto& [id, icon] : icons_) ids.push_back(id);
    return ids;
}

bool TrayIcons::remove(std::string_view id) {
    auto it = icons_.find(id);
    if (it == icons_.end()) return false;
    // The icon leaves the map before it goes, so its last callbacks cannot find it.
    auto icon = std::move(it->second);
    icons_.erase(it);
    return true;
}

void TrayIcons::add_menu_event_handler(MenuEventHandler handler) { menu_event_handlers_.push_back(std::move(handler)); }

void TrayIcons::dispatch_menu_event(AppHandle app, const MenuEvent& event) const {
    // A handler may add another; the copy keeps this loop valid.
    const auto handlers = menu_event_handlers_;
    // A handler added during this loop gets its first call with the next event.
    for (const auto& handler : handlers) handler(app, event);
}

// Counts up from "1" and skips ids already in the map: with "1" taken by name, the first result is
// "2". The counter never goes back, so the id of a removed icon is not generated again.
std::string TrayIcons::unused_id() {
    std::string id;
    do id = std::to_string(++last_generated_id_);
    while (icons_.contains(id));
    return id;
}

TrayIconBuilder& TrayIconBuilder::icon(platform::IconImage image) {
    image_ = std::move(image);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(const Menu& menu) {
    options_.menu = menu.items();
    return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(std::vector<platform::MenuItemOptions> entries,
                                       platform::MenuChoiceHandler on_choice) {
    // An empty `on_choice` leaves the choices to the application's handlers, as build() tests it.
    options_.menu = std::move(entries);
    on_choice_ = std::move(on_choice);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::menu_on_left_click(bool on) {
    options_.menu_on_left_click = on;
    return *this;
}

TrayIconBuilder& TrayIconBuilder::icon_as_template(bool on) {
    options_.icon_as_template = on;
    return *this;
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
    options_.tooltip = std::move(text);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::title(std::string text) {
    options_.title = std::move(text);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
    on_menu_event_ = std::move(handler);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconEventHandler handler) {
    on_tray_icon_event_ = std::move(handler);
    return *this;
}

std::expected<TrayIcon*, std::string> TrayIconBuilder::build(App& app) {
    auto& icons = app.tray_icons();
    const std::string id = id_ ? *id_ : icons.unused_id();
    // Both checks come before anything is moved out of the builder.
    if (!image_) return std::unexpected("the tray icon `" + id + "` has no image");
    if (icons.find(id)) return std::unexpected("a tray icon with the id `" + id + "` already exists");

    // The constructor is private to this friend class, so std::make_unique could not call it.
    auto icon = std::unique_ptr<TrayIcon>(new TrayIcon(app, id, std::move(on_tray_icon_event_)));
    options_.id = id;
    options_.image = std::move(*image_);
    if (on_choice_) options_.on_menu_item = std::move(on_choice_);
    else
        options_.on_menu_item = [&app](const std::string& item_id) {
            app.tray_icons().dispatch_menu_event(app.handle(), MenuEvent{item_id});
        };
    // The raw pointer survives the move into the map, because only the unique_ptr moves and not
    // the TrayIcon.
    options_.on_event = [raw = icon.get()](const TrayIconEvent& event) {
        if (raw->on_event_) raw->on_event_(*raw, event);
    };
    auto native = app.platform().tray().create_tray_icon(options_);
    if (!native) return std::unexpected("failed to create the tray icon `" + id + "`: " + native.error());
    // Set before the icon enters the map, so find() never yields an icon without its native part.
    icon->native_ = std::move(*native);

    // Registered only after creation succeeded, so a failed build leaves no handler behind.
    // remove() does not take it out again.
    if (on_menu_event_) icons.add_menu_event_handler(std::move(on_menu_event_));
    auto* raw = icon.get();
    icons.icons_.emplace(id, std::move(icon));
    return raw;
}

std::expected<platform::IconImage, std::string> copy_image(const support::RgbaImage& image) {
    if (!image.pixels || image.width == 0 || image.height == 0) return std::unexpected("the image has no pixels");
    return platform::IconImage{{image.pixels, image.pixels + image.size_bytes()}, image.width, image.height};
}

std::expected<void, std::string> create_manifest_tray_icon(App& app) {
    const auto& entry = app.manifest().tray;
    const std::string id = entry.id.value_or("main");
    auto image = copy_image(entry.image);
    // The text from copy_image lacks the id, so it is added here; errors from build() already
    // carry it.
    if (!image) return std::unexpected("failed to create the tray icon `" + id + "`: " + image.error());
    TrayIconBuilder builder(id);
    builder.icon(std::move(*image))
        .menu_on_left_click(entry.menu_on_left_click)
        .icon_as_template(entry.icon_as_template);
    if (entry.tooltip) builder.tooltip(*entry.tooltip);
    if (entry.title) builder.title(*entry.title);
    if (auto icon = builder.build(app); !icon) return std::unexpected(icon.error());
    return {};
}

}  // namespace kelvaro::shell
