/*
 * Shows a tray icon by exporting it as a StatusNotifierItem on a bus connection of its own, with
 * its menu as a second object beside it. Publishing exports both objects, asks for a bus name, and
 * once that is owned watches for the tray's watcher and registers with it. From then on the host
 * pulls properties and calls methods, while the setters store a value and send a signal that makes
 * the host read again. Bus callbacks reach the icon through a shared link that is emptied when the
 * icon dies, so late ones find nothing. Everything runs on the main thread's loop.
 */
#include "platform/linux/sni_tray.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/linux/dbus_menu.hpp"
#include "platform/linux/glib_handles.hpp"
#include "platform/linux/gtk_menu.hpp"
#include "platform/linux/session_bus.hpp"
#include "platform/linux_rules/desktop_bus.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
// Given as the Menu property while the menu is empty. No object is exported at this path.
constexpr const char* no_menu_path = "/NO_DBUSMENU";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";
// In milliseconds, for the question to the bus about the watcher and for the registration call.
constexpr int sni_call_limit_ms = 2000;

// GDBus checks incoming calls against this text before the callbacks run: an unlisted method or
// property, or arguments of other types, are answered with an error. A new property therefore
// needs an entry here as well as a branch in item_property.
constexpr const char* item_introspection = R"xml(<node><interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ProvideXdgActivationToken"><arg type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg type="s"/></signal>
  <signal name="NewMenu"/>
</interface></node>)xml";

// Parsed at the first call and kept for the rest of the run. The interface belongs to the node, so
// callers must not free it.
GDBusInterfaceInfo* item_info() {
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(item_introspection, nullptr);
    return node->interfaces[0];
}

// The pixels lie row after row with no padding, four bytes each.
struct Pixmap {
    int width = 0, height = 0;
    std::vector<unsigned char> argb;
};

// The image at each side a host may want, its proportions kept.
std::vector<Pixmap> pixmaps_of(const IconImage& image) {
    std::vector<Pixmap> out;
    const auto pixbuf = pixbuf_of(image);
    // No pixbuf gives an empty list, which the host receives as an IconPixmap without entries.
    if (!pixbuf) return out;
    const double longer = std::max(image.width, image.height);
    for (std::uint32_t side : linux_rules::tray_pixmap_sides(image.width, image.height)) {
        // The longer side becomes `side` and the other follows: 64 by 32 at side 22 gives 22 by
        // 11. A very flat image could round to nothing, as 100 by 1 at side 22 gives 0.22, so each
        // side is held to at least 1.
        const int w = std::max(1, int(std::lround(image.width * side / longer)));
        const int h = std::max(1, int(std::lround(image.height * side / longer)));
        const ObjectRef<GdkPixbuf> scaled{gdk_pixbuf_scale_simple(pixbuf.get(), w, h, GDK_INTERP_HYPER)};
        if (!scaled) continue;
        const int stride = gdk_pixbuf_get_rowstride(scaled.get());
        const guchar* pixels = gdk_pixbuf_get_pixels(scaled.get());
        // GdkPixbuf may pad its rows, so a row can take more than w * 4 bytes. Copying row by row
        // leaves the padding out; at width 22 each row gives 88 bytes. Taking four bytes a pixel
        // relies on pixbuf_of returning an image with alpha.
        std::vector<unsigned char> rgba;
        rgba.reserve(std::size_t(w) * std::size_t(h) * 4);
        for (int row = 0; row < h; ++row)
            rgba.insert(rgba.end(), pixels + std::ptrdiff_t(row) * stride,
                        pixels + std::ptrdiff_t(row) * stride + std::ptrdiff_t(w) * 4);
        out.push_back({w, h, linux_rules::argb_of_rgba(rgba)});
    }
    return out;
}

class SniTray;

// What the bus's callbacks reach: the icon while it lives, then nothing.
struct Link {
    SniTray* tray = nullptr;
};

// Each registration with GDBus gets its own shared_ptr on the heap, which GLib hands back to
// free_link when it is done with it. The Link can thus outlive the icon for as long as some
// callback may still come.
gpointer new_link(const std::shared_ptr<Link>& link) { return new std::shared_ptr<Link>(link); }
void free_link(gpointer data) { delete static_cast<std::shared_ptr<Link>*>(data); }
// Returned by value: the copy keeps the Link alive to the end of a callback, even when a handler
// destroys the icon and GLib frees `data` meanwhile.
std::shared_ptr<Link> link_of(gpointer data) { return *static_cast<std::shared_ptr<Link>*>(data); }

// Built unconnected; publish() puts it on the bus and withdraw() takes it off, and a non-null
// connection_ marks the time between. Setters store their value whether or not there is a
// connection, so a change made while hidden is what the host reads once the icon is shown again.
class SniTray final : public TrayIcon {
public:
    // options_ is declared before menu_ and so is filled first; menu_ then takes the menu out of
    // it. From here on the entries live in menu_, and options_.menu is not to be read.
    explicit SniTray(TrayIconOptions options) : options_(std::move(options)), menu_(std::move(options_.menu)) {
        link_->tray = this;
        pixmaps_ = pixmaps_of(options_.image);
    }

    ~SniTray() override {
        expect_main_thread();
        // Emptied before the teardown, so that a callback still waiting in the main loop sees no
        // icon.
        link_->tray = nullptr;
        withdraw();
    }
    SniTray(const SniTray&) = delete;
    SniTray& operator=(const SniTray&) = delete;

    [[nodiscard]] const std::string& id() const override { return options_.id; }

    std::expected<void, std::string> set_image(IconImage image) override {
        expect_main_thread();
        if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
        // The pixmaps are made while `image` still holds its pixels, and the signal goes last.
        // NewIcon carries no data: the host answers it by reading IconPixmap, which must be the
        // new one by then.
        pixmaps_ = pixmaps_of(image);
        options_.image = std::move(image);
        emit(item_path, item_interface, "NewIcon", nullptr);
        return {};
    }

    void set_tooltip(std::optional<std::string> text) override {
        expect_main_thread();
        options_.tooltip = std::move(text);
        emit(item_path, item_interface, "NewToolTip", nullptr);
    }

    void set_title(std::optional<std::string> text) override {
        expect_main_thread();
        options_.title = std::move(text);
        emit(item_path, item_interface, "NewTitle", nullptr);
    }

    void set_visible(bool visible) override {
        expect_main_thread();
        // Showing an icon twice would otherwise publish it a second time over a live connection
        // and lose the registration numbers of the first.
        if (visible == visible_) return;
        visible_ = visible;
        // A host knows no hidden item: it leaves the tray with its connection.
        if (visible) (void)publish();
        else withdraw();
    }

    void set_menu(std::vector<MenuItemOptions> menu) override {
        expect_main_thread();
        menu_.replace(std::move(menu));
        // Sent after replace(), so the revision is that of the new menu; 0 is the root entry,
        // meaning the whole tree changed. NewMenu follows because the Menu property switches
        // between menu_path and no_menu_path when the menu is filled or emptied.
        emit(menu_path, DbusMenu::interface_name, "LayoutUpdated", g_variant_new("(ui)", menu_.revision(), 0));
        emit(item_path, item_interface, "NewMenu", nullptr);
    }

    void set_menu_on_left_click(bool on) override {
        expect_main_thread();
        options_.menu_on_left_click = on;
    }

    // Connects, exports the item and its menu, and owns the item's name; the watcher is told once
    // the name is owned and whenever a watcher appears.
    std::expected<void, std::string> publish() {
        auto bus = open_session_bus();
        if (!bus) return std::unexpected("the session bus cannot be reached: " + bus.error());
        connection_ = std::move(*bus);
        // The null entry is the property setter: the item's properties are all declared read-only.
        static const GDBusInterfaceVTable item_calls{&SniTray::on_item_call, &SniTray::on_item_property, nullptr, {}};
        static const GDBusInterfaceVTable menu_calls{&SniTray::on_menu_call, &SniTray::on_menu_property, nullptr, {}};
        OwnedError error;
        // Both objects are exported before the name is asked for, so whoever calls on seeing the
        // name finds them there.
        item_object_ = g_dbus_connection_register_object(connection_.get(), item_path, item_info(), &item_calls,
                                                         new_link(link_), free_link, put(error));
        if (item_object_)
            menu_object_ = g_dbus_connection_register_object(connection_.get(), menu_path, DbusMenu::interface_info(),
                                                             &menu_calls, new_link(link_), free_link, put(error));
        // This covers both registrations, since menu_object_ also stays 0 when the item failed and
        // the menu was not tried. `error` then holds the one failure that occurred.
        if (!menu_object_) {
            withdraw();
            return std::unexpected("the tray icon cannot be exported: " + error_text(error));
        }
        // Counts publications, not icons, so names do not repeat within the process. In process
        // 4242 a first icon gets a name ending in -4242-1; hidden and shown again, with no other
        // icon published meanwhile, it gets -4242-2.
        static unsigned published = 0;
        bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++published);
        // The request is only started here; on_name_owned comes later from the main loop. Success
        // of publish() therefore means exported, not yet registered with a tray host.
        owner_ = g_bus_own_name_on_connection(connection_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                              &SniTray::on_name_owned, nullptr, new_link(link_), free_link);
        return {};
    }

private:
    // Does nothing without a connection, so it may follow a failed publish() or an earlier
    // withdraw(). Watch, name and objects go before the connection they belong to, and each number
    // returns to 0, which a later publish() and on_name_owned count on. The close runs
    // asynchronously and GIO holds its own reference until it ends, so ours can be dropped at
    // once.
    void withdraw() {
        if (!connection_) return;
        if (watcher_) g_bus_unwatch_name(std::exchange(watcher_, 0));
        if (owner_) g_bus_unown_name(std::exchange(owner_, 0));
        for (guint* object : {&item_object_, &menu_object_})
            if (*object) g_dbus_connection_unregister_object(connection_.get(), std::exchange(*object, 0));
        g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
        connection_.reset();
    }

    void emit(const char* path, const char* interface, const char* name, GVariant* arguments) {
        if (!connection_) {
            // A fresh GVariant is floating and emit_signal would have taken it over. With no one
            // to take it, it must be sunk here to be freed.
            if (arguments) sink_variant(arguments);  // not sent: dropped
            return;
        }
        g_dbus_connection_emit_signal(connection_.get(), nullptr, path, interface, name, arguments, nullptr);
    }

    static void on_name_owned(GDBusConnection* connection, const gchar*, gpointer data) {
        auto link = link_of(data);
        // One watch per publication is enough, even if the name is reported as owned again. The
        // watch reports a watcher that is already running as well as one that starts later, so a
        // restarted tray learns of the icon anew.
        if (!link->tray || link->tray->watcher_) return;
        link->tray->watcher_ = g_bus_watch_name_on_connection(connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                              &SniTray::on_watcher, nullptr, new_link(link), free_link);
    }

    static void on_watcher(GDBusConnection* connection, const gchar*, const gchar*, gpointer data) {
        auto link = link_of(data);
        if (!link->tray) return;
        // No callback is given, so the call does not hold up the main loop and its outcome is not
        // looked at.
        g_dbus_connection_call(connection, watcher_name, watcher_path, watcher_name, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", link->tray->bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               sni_call_limit_ms, nullptr, nullptr, nullptr);
    }

    static GVariant* pixmap_list(const std::vector<Pixmap>& pixmaps) {
        // The builder is given the full type, so an empty list still ends as a valid a(iiay). The
        // bytes go in as one ready array through @ay instead of one by one.
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
        for (const auto& p : pixmaps)
            g_variant_builder_add(&list, "(ii@ay)", p.width, p.height,
                                  g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, p.argb.data(), p.argb.size(), 1));
        return g_variant_builder_end(&list);
    }

    // The values are floating and GDBus takes them over. Null stands for an unknown name, which
    // on_item_property turns into an error.
    GVariant* item_property(std::string_view name) const {
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(utf8_text("kelvaro-tray-" + options_.id).c_str());
        // GVariant strings must be valid UTF-8, and the caller's title, tooltip and id may hold
        // other bytes.
        if (name == "Title") return g_variant_new_string(utf8_text(options_.title.value_or("Kelvaro")).c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconPixmap") return pixmap_list(pixmaps_);
        if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return pixmap_list({});
        if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
            name == "AttentionMovieName")
            return g_variant_new_string("");
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", pixmap_list({}), utf8_text(options_.tooltip.value_or("")).c_str(),
                                 "");
        // True tells the host to open the menu on a primary click instead of calling Activate.
        // With an empty menu it stays false, so that clicks still arrive as events.
        if (name == "ItemIsMenu") return g_variant_new_boolean(options_.menu_on_left_click && !menu_.empty());
        if (name == "Menu") return g_variant_new_object_path(menu_.empty() ? no_menu_path : menu_path);
        return nullptr;
    }

    static GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                      GError** error, gpointer data) {
        auto link = link_of(data);
        GVariant* value = link->tray ? link->tray->item_property(name) : nullptr;
        // GDBus requires an error to be set whenever null is returned. An icon that is gone gets
        // the same answer as an unknown name.
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return value;
    }

    static GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                      GError** error, gpointer) {
        // These properties do not depend on the icon, so the link is not consulted.
        GVariant* value = DbusMenu::property(name);
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return value;
    }

    // Activate is a primary click, SecondaryActivate a middle one, ContextMenu a secondary one
    // (which also opens the menu where the host leaves that to the item). Each is told as a press
    // and a release at the place the host names.
    static void on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto link = link_of(data);
        const std::string_view which(method);
        std::optional<MouseButton> button;
        if (which == "Activate") button = MouseButton::Left;
        else if (which == "SecondaryActivate") button = MouseButton::Middle;
        else if (which == "ContextMenu") button = MouseButton::Right;
        gint32 x = 0;
        gint32 y = 0;
        // Only the three click methods carry (ii). Scroll has (is) and ProvideXdgActivationToken
        // has (s), so reading them this way would fail; both leave `button` empty, get their empty
        // reply and go no further.
        if (button) g_variant_get(parameters, "(ii)", &x, &y);
        // The answer goes first: a handler may take its time, and the host waits for nothing else.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (!button || !link->tray) return;
        // The popup returns without waiting for a choice, so the press and release are told while
        // the menu may still be open.
        if (button == MouseButton::Right) link->tray->popup_context_menu(x, y);
        for (auto state : {MouseButtonState::Pressed, MouseButtonState::Released}) {
            if (!link->tray) return;  // a handler released the icon
            TrayIconEvent event;
            event.id = link->tray->options_.id;
            event.position = {double(x), double(y)};
            // The host names a point and no size, so the rectangle is empty and sits at that
            // point.
            event.rect = {event.position, 0, 0};
            event.button = button;
            event.button_state = state;
            // Called through a copy: a handler that destroys the icon destroys options_.on_event
            // too, and would otherwise be running from freed storage.
            auto handler = link->tray->options_.on_event;
            if (handler) handler(event);
        }
    }

    static void on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto link = link_of(data);
        if (!link->tray) {
            // An invocation has to be answered, or the host waits until its call times out.
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject",
                                                       "the tray icon is gone");
            return;
        }
        // The invocation is handed on with the call, so no reply is sent from here.
        auto choice = link->tray->menu_.call(method, parameters, invocation);
        if (choice) link->tray->chosen(choice->id, choice->toggled);
    }

    // Choices from the host's own menu and from popup_context_menu both end here. `toggled` is the
    // number of the entry whose state changed; its new properties are sent before the handler
    // runs, because afterwards the icon may be gone. The second list of the signal, of removed
    // properties, is empty. g_variant_new finishes and clears the builder it is given, so no end
    // call is needed.
    void chosen(const std::string& id, std::optional<std::int32_t> toggled) {
        if (toggled) {
            GVariantBuilder updated;
            g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
            g_variant_builder_add(&updated, "(i@a{sv})", *toggled, menu_.properties_of(*toggled));
            emit(menu_path, DbusMenu::interface_name, "ItemsPropertiesUpdated",
                 g_variant_new("(a(ia{sv})@a(ias))", &updated,
                               g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)));
        }
        auto handler = options_.on_menu_item;  // the handler may release this icon
        if (handler) handler(id);
    }

    // The menu at the host's point, where the display lets a program place a menu itself (X11).
    void popup_context_menu(int x, int y) {
        GdkDisplay* display = gdk_display_get_default();
        // Without an X11 display nothing opens here, and the secondary click is told as an event
        // alone.
        if (menu_.empty() || !display || !GDK_IS_X11_DISPLAY(display)) return;
        GtkWidget* popup = gtk_menu_new();
        // Captures the link and not `this`, because the open menu can outlast the icon. Here
        // toggle() changes the entry's state itself, and its result tells chosen() whether the
        // host needs an update.
        fill_menu_shell(GTK_MENU_SHELL(popup), menu_.entries(), [link = link_](const std::string& id) {
            if (!link->tray) return;
            link->tray->chosen(id, link->tray->menu_.toggle(id));
        });
        // GTK sends "deactivate" before it activates the chosen entry. Destroying the menu at once
        // would take the entry away before its callback ran, so that waits until the main loop is
        // idle.
        g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkWidget* m, gpointer) {
                             g_idle_add(
                                 [](gpointer m) {
                                     gtk_widget_destroy(GTK_WIDGET(m));
                                     return G_SOURCE_REMOVE;
                                 },
                                 m);
                         }),
                         nullptr);
        // The host's call is the trigger: as a secondary press of the pointer at that point, now.
        GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
        const Owned<GdkEvent, gdk_event_free> event{gdk_event_new(GDK_BUTTON_PRESS)};
        GdkEvent* trigger = event.get();
        trigger->button.window = share_object(root).release();  // the event's own, freed with it
        trigger->button.send_event = TRUE;
        trigger->button.time = GDK_CURRENT_TIME;
        trigger->button.button = GDK_BUTTON_SECONDARY;
        trigger->button.x = trigger->button.x_root = x;
        trigger->button.y = trigger->button.y_root = y;
        // A made-up event has no device, and GTK looks to the trigger for the pointer it grabs
        // while the menu is open.
        if (GdkSeat* seat = gdk_display_get_default_seat(display))
            if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) gdk_event_set_device(trigger, pointer);
        // A one-pixel rectangle in the root window's coordinates, with the menu's top left corner
        // laid on its own: for (300, 20) the menu opens there, unless GTK shifts it to keep it on
        // the screen.
        GdkRectangle rect{x, y, 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), root, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
        // When GTK could not show the menu, for instance because the grab failed, no "deactivate"
        // will come to clean it up.
        if (!gtk_widget_get_visible(popup)) gtk_widget_destroy(popup);
    }

    TrayIconOptions options_;
    DbusMenu menu_;
    std::vector<Pixmap> pixmaps_;
    // Shared with each callback registered on the bus and each open popup; the destructor empties
    // it but does not end its life.
    std::shared_ptr<Link> link_ = std::make_shared<Link>();
    ObjectRef<GDBusConnection> connection_;
    std::string bus_name_;
    // GLib's numbers for what is held on connection_; 0 means not held.
    guint item_object_ = 0, menu_object_ = 0, owner_ = 0, watcher_ = 0;
    // Starts true because make_sni_tray publishes the icon at once.
    bool visible_ = true;
};

}  // namespace

// Asks over a connection opened just for this and closed before returning. It waits up to 2000 ms
// for the reply, besides the time to connect, and tells only whether the watcher's name is owned
// at this moment.
bool status_notifier_watcher_present() {
    auto bus = open_session_bus();
    if (!bus) return false;
    const bool present = has_owner(bus->get(), watcher_name, sni_call_limit_ms);
    g_dbus_connection_close_sync(bus->get(), nullptr, nullptr);
    return present;
}

std::expected<std::unique_ptr<TrayIcon>, std::string> make_sni_tray(TrayIconOptions options) {
    expect_main_thread();
    auto tray = std::make_unique<SniTray>(std::move(options));
    // After a failure the icon is destroyed on return; publish() has already undone its part, so
    // the destructor finds no connection to withdraw.
    if (auto published = tray->publish(); !published) return std::unexpected(published.error());
    return tray;
}

}  // namespace kelvaro::platform::linux_backend
