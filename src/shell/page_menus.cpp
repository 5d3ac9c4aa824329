/*
 * Puts menus built from shared nodes on window bars and tray icons, and carries out what a person
 * picks in them. The entries given to the platform name a node by its serial; a choice comes back
 * through the handler made by chooser, and choose finds the way from the root to that node, acts
 * on it and reports its page id. Bars are owned here by window label, while tray icons are held
 * weakly and live as long as their other holders keep them. A flipped check item ends in refresh,
 * which sends the changed nodes out again.
 */
#include "shell/page_menus.hpp"

#include <algorithm>

#include "shell/app.hpp"

namespace kelvaro::shell {

PageTrayIcon::PageTrayIcon(App& a, std::string o, std::string i)
    : app(a), app_alive(a.tray_icons().lifetime()), owner(std::move(o)), id(std::move(i)) {}

PageTrayIcon::~PageTrayIcon() {
    // This resource can outlive the application, and `app` then refers to nothing; the weak token
    // taken at construction tells whether it may still be used.
    if (!app_alive.expired()) app.tray_icons().remove(id);
}

void PageMenus::keep_popup(std::shared_ptr<MenuNode> menu, std::string owner) {
    popup_ = std::move(menu);
    popup_owner_ = std::move(owner);
}

void PageMenus::forget_webview(const std::string& webview, bool webview_gone) {
    // popup_owner_ keeps its old label; a second call for the same web view just resets a pointer
    // that is already null.
    if (popup_owner_ == webview) popup_.reset();
    const auto bar = window_menus_.find(app_.window_of(webview));
    if (bar == window_menus_.end()) return;
    // The bar leaves a window that stays (the document went, not the web view).
    if (auto* w = app_.window(bar->first); !webview_gone && w && w->native) (void)w->native->set_menu({}, {});
    window_menus_.erase(bar);
}

std::expected<void, std::string> PageMenus::set_window_menu(const std::string& label, std::shared_ptr<MenuNode> menu) {
    auto* w = app_.window(label);
    if (!w) return std::unexpected("window not found");
    auto shown = w->native->set_menu(menu ? platform_entries(*menu) : std::vector<platform::MenuItemOptions>{},
                                     menu ? chooser(menu, label) : platform::MenuChoiceHandler{});
    // A refused menu changes nothing here: the previous root stays in the map. On success the new
    // root must be stored, because its handler holds it weakly and could not find it once the
    // caller lets go.
    if (!shown) return shown;
    if (menu) window_menus_.insert_or_assign(label, std::move(menu));
    else window_menus_.erase(label);
    return {};
}

void PageMenus::add_tray(const std::shared_ptr<PageTrayIcon>& icon) {
    // Entries of icons that are gone are dropped at this point and not elsewhere, so the other
    // walks over trays_ must lock each entry and skip the empty ones.
    std::erase_if(trays_, [](const auto& t) { return t.expired(); });
    trays_.push_back(icon);
}

std::size_t PageMenus::tray_count(const std::string& owner) {
    std::size_t n = 0;
    for (const auto& weak : trays_)
        if (auto t = weak.lock(); t && t->owner == owner) ++n;
    return n;
}

std::shared_ptr<PageTrayIcon> PageMenus::find_tray(const std::string& owner, const std::string& id) {
    for (const auto& weak : trays_)
        if (auto t = weak.lock(); t && t->owner == owner && t->id == id) return t;
    return nullptr;
}

// Covers window bars and tray icons; the menu kept in popup_ is not shown again. Bars whose window
// no longer exists are dropped on the way.
void PageMenus::refresh() {
    for (auto it = window_menus_.begin(); it != window_menus_.end();) {
        auto* w = app_.window(it->first);
        if (!w) {
            it = window_menus_.erase(it);
            continue;
        }
        (void)w->native->set_menu(platform_entries(*it->second), chooser(it->second, it->first));
        ++it;
    }
    for (const auto& weak : trays_) {
        auto t = weak.lock();
        if (!t || !t->menu) continue;
        if (auto* icon = app_.tray_icons().find(t->id)) icon->native().set_menu(platform_entries(*t->menu));
    }
}

platform::MenuChoiceHandler PageMenus::chooser(std::shared_ptr<MenuNode> root, std::string window) {
    // Weak: whoever shows the menu keeps it, and the platform may keep the handler past the
    // application (a pop-up still open at exit).
    return [this, weak = std::weak_ptr(root), window = std::move(window)](const std::string& serial) {
        if (auto root = weak.lock()) choose(root, serial, window);
    };
}

void PageMenus::choose(std::shared_ptr<MenuNode> root, const std::string& serial, const std::string& window) {
    // `root` is held here: the handlers may detach it from wherever it was shown.
    const auto path = path_to(*root, serial);
    // The path starts with the root, so size 0 means an unknown serial and size 1 the root itself,
    // neither of which is an entry to choose. An item inside a submenu of the bar gives root,
    // submenu, item: size 3.
    if (path.size() < 2) return;
    MenuNode& node = *path.back();
    if (node.kind == MenuKind::Check) node.checked = !node.checked;
    if (node.kind == MenuKind::Predefined) {
        static const std::map<PredefinedItem, const char*> editing{
            {PredefinedItem::Copy, "copy"},           {PredefinedItem::Cut, "cut"},   {PredefinedItem::Paste, "paste"},
            {PredefinedItem::SelectAll, "selectAll"}, {PredefinedItem::Undo, "undo"}, {PredefinedItem::Redo, "redo"}};
        // May be null when `window` names no open window: editing and maximizing are then skipped,
        // while Quit still works.
        auto* w = app_.window(window);
        if (auto e = editing.find(node.predefined); e != editing.end()) {
            if (w && w->webview) w->webview->evaluate_script(std::string("document.execCommand('") + e->second + "')");
        } else if (node.predefined == PredefinedItem::Maximize) {
            if (w) (void)w->native->toggle_maximize();
        } else if (node.predefined == PredefinedItem::Quit) {
            app_.request_exit(0);
        }
    }
    const std::string message = nlohmann::json(node.id).dump();
    // Copies, so both channels outlive whatever the first send sets off. A channel shared by item
    // and root gets one message, and submenus between the two are not told.
    std::shared_ptr<bridge::PageChannel> own = node.handler, top = path.front()->handler;
    if (own) own->send(bridge::Body::json(message));
    if (top && top != own) top->send(bridge::Body::json(message));
    // The page chose its ids, so its choices go to its channels only: the application's own menu
    // handlers act on ids such as "quit" and must not be reachable with a page's item.
    if (node.kind == MenuKind::Check) refresh();
}

nlohmann::json tray_event_json(const platform::TrayIconEvent& e) {
    using platform::TrayIconEventKind;
    // at() throws for a kind missing from this table, so a new event kind needs its entry here.
    static const std::map<TrayIconEventKind, const char*> types{{TrayIconEventKind::Click, "Click"},
                                                                {TrayIconEventKind::DoubleClick, "DoubleClick"},
                                                                {TrayIconEventKind::Enter, "Enter"},
                                                                {TrayIconEventKind::Move, "Move"},
                                                                {TrayIconEventKind::Leave, "Leave"}};
    const auto point = [](const platform::Position& p) { return nlohmann::json{{"x", p.x}, {"y", p.y}}; };
    nlohmann::json out = {
        {"type", types.at(e.kind)},
        {"id", e.id},
        {"position", point(e.position)},
        {"rect",
         {{"position", point(e.rect.position)}, {"size", {{"width", e.rect.width}, {"height", e.rect.height}}}}}};
    if (e.button) {
        // Indexed by the enum's number, so the order must follow the platform's button enum.
        static const char* names[] = {"Left", "Right", "Middle"};
        out["button"] = names[int(*e.button)];
    }
    if (e.button_state) out["buttonState"] = *e.button_state == platform::MouseButtonState::Pressed ? "Down" : "Up";
    return out;
}

}  // namespace kelvaro::shell
