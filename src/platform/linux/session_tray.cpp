/*
 * Checks the options of a new icon, settles on a way to show it and builds an icon of that kind.
 * The first acceptable request asks the session bus and then GDK's display, and leaves the answer
 * in host_, from which later requests go straight to the switch. The icon for a session without a
 * tray still stores its options and refuses bad images.
 */
#include "platform/linux/session_tray.hpp"

#include <cstdio>

#include "platform/linux/gdk_screens.hpp"
#include "platform/linux/gtk_menu.hpp"
#include "platform/linux/gtk_tray.hpp"
#include "platform/linux/sni_tray.hpp"
#include "platform/main_thread.hpp"

namespace kelvaro::platform::linux_backend {
namespace {

// An icon for a session that shows none: it keeps what it is given and never calls back.
class AbsentTray final : public TrayIcon {
public:
    explicit AbsentTray(TrayIconOptions options) : options_(std::move(options)) {}
    [[nodiscard]] const std::string& id() const override { return options_.id; }
    std::expected<void, std::string> set_image(IconImage image) override {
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

std::expected<std::unique_ptr<TrayIcon>, std::string> SessionTray::create_tray_icon(const TrayIconOptions& options) {
    expect_main_thread();
    // A request refused by these two checks leaves host_ empty, so the next one does the asking.
    if (auto error = icon_image_error(options.image)) return std::unexpected(std::move(*error));
    if (auto menu = check_menu(options.menu); !menu) return std::unexpected(menu.error());
    if (!host_) {
        // This opens a bus connection and waits for a reply, which can hold up the main thread;
        // with host_ set it is not repeated.
        if (status_notifier_watcher_present()) {
            host_ = Host::StatusNotifier;
        } else if (x11_display()) {
            host_ = Host::XEmbed;
        } else {
            host_ = Host::Absent;
            std::fputs(
                "kelvaro: no tray icon is shown: this session has no tray host on the session bus "
                "(org.kde.StatusNotifierWatcher) and no X11 display\n",
                stderr);
        }
    }
    switch (*host_) {
        // An error from here goes to the caller. It does not lead to an XEmbed icon, and host_
        // keeps its value.
        case Host::StatusNotifier: return make_sni_tray(options);
        case Host::XEmbed: return std::make_unique<GtkTray>(options);
        case Host::Absent: break;
    }
    return std::make_unique<AbsentTray>(options);
}

}  // namespace kelvaro::platform::linux_backend
