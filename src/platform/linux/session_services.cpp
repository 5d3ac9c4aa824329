// Which of the desktop's ways this session offers, chosen once per run: tray icons through the
// session's tray host or XEmbed, shortcuts through the desktop portal or X11 key grabs.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/linux/gtk_menu.hpp"
#include "platform/linux/gtk_tray.hpp"
#include "platform/linux/linux_platform.hpp"
#include "platform/linux/portal_hotkeys.hpp"
#include "platform/linux/sni_tray.hpp"
#include "platform/linux/x11_hotkeys.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// Tests the display that GDK opened, not the kind of session: a program that runs through XWayland
// counts as X11, and one without an open display gets false.
bool x11_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

// An icon for a session that shows none: it keeps what it is given and never calls back.
class AbsentTray final : public TrayIcon {
public:
    explicit AbsentTray(TrayIconOptions options) : options_(std::move(options)) {}
    [[nodiscard]] const std::string& id() const override { return options_.id; }
    std::expected<void, std::string> set_image(IconImage image) override {
        // Checked before the stored image is touched, so a refused one leaves the earlier image in
        // place.
        if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
        options_.image = std::move(image);
        return {};
    }
    void set_tooltip(std::optional<std::string> text) override { options_.tooltip = std::move(text); }
    void set_title(std::optional<std::string> text) override { options_.title = std::move(text); }
    void set_visible(bool) override {}
    void set_menu(std::vector<MenuItemOptions> menu) override { options_.menu = std::move(menu); }
    void set_menu_on_left_click(bool on) override { options_.menu_on_left_click = on; }

private:
    TrayIconOptions options_;
};

}  // namespace

std::expected<std::unique_ptr<TrayIcon>, std::string> LinuxPlatform::create_tray_icon(const TrayIconOptions& options) {
    expect_main_thread();
    // Bad options are turned away before a host is looked for, so they fail alike in every session
    // and leave tray_host_ as it was.
    if (auto error = icon_image_error(options.image)) return std::unexpected(std::move(*error));
    if (auto menu = check_menu(options.menu); !menu) return std::unexpected(menu.error());
    // Once set, the choice is reused by later calls: a watcher that starts after the first icon is
    // not noticed, and the message for an absent host is not repeated. The watcher is asked before
    // X11, so a session with both gets StatusNotifier.
    if (!tray_host_) {
        if (status_notifier_watcher_present()) {
            tray_host_ = TrayHost::StatusNotifier;
        } else if (x11_display()) {
            tray_host_ = TrayHost::XEmbed;
        } else {
            tray_host_ = TrayHost::Absent;
            std::fputs(
                "kelvaro: no tray icon is shown: this session has no tray host on the session bus "
                "(org.kde.StatusNotifierWatcher) and no X11 display\n",
                stderr);
        }
    }
    // Of the three ways only make_sni_tray hands back an error of its own; the other two build the
    // icon directly.
    switch (*tray_host_) {
        case TrayHost::StatusNotifier: return make_sni_tray(options);
        case TrayHost::XEmbed: return std::make_unique<GtkTray>(options);
        case TrayHost::Absent: break;
    }
    return std::make_unique<AbsentTray>(options);
}

HotKeys& LinuxPlatform::hotkeys() {
    expect_main_thread();
    // A null pointer from one step is what lets the next one run. On Wayland without the portal's
    // shortcuts, hotkeys_ is still null after this line and x11_display() is false, so the absent
    // kind is stored. Later calls find hotkeys_ filled and return the same object without asking
    // the portal again.
    if (!hotkeys_) hotkeys_ = make_portal_hotkeys();
    if (!hotkeys_) hotkeys_ = x11_display() ? make_x11_hotkeys() : make_absent_hotkeys();
    return *hotkeys_;
}

}  // namespace kelvaro::platform::linux_backend
