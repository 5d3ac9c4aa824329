#pragma once
// Tray icons in whichever way this session shows them, chosen with the first icon: on the
// session's tray host (StatusNotifierItem, sni_tray.hpp), else as an XEmbed icon on X11
// (gtk_tray.hpp), else (said once on the standard error stream) an icon that shows nowhere.
#include <optional>

#include "platform/tray.hpp"

namespace kelvaro::platform::linux_backend {

class SessionTray final : public Tray {
public:
    std::expected<std::unique_ptr<TrayIcon>, std::string> create_tray_icon(const TrayIconOptions& options) override;

private:
    enum class Host { StatusNotifier, XEmbed, Absent };
    std::optional<Host> host_;  // main thread: chosen with the first icon
};

}  // namespace kelvaro::platform::linux_backend
