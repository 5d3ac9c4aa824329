#pragma once
// A notification-area icon (Shell_NotifyIconW, version 4) with its own hidden window, which
// receives the icon's messages and owns its menu while it is open. Main thread only.
#include <windows.h>

#include <memory>

#include "platform/tray.hpp"
#include "platform/windows/win32_menu.hpp"
#include "platform/windows_rules/tray_pointer.hpp"

namespace kelvaro::platform::windows_backend {

class Win32TrayIcon final : public TrayIcon {
public:
    static std::expected<std::unique_ptr<TrayIcon>, std::string> create(const TrayIconOptions& options);
    ~Win32TrayIcon() override;

    const std::string& id() const override { return options_.id; }
    std::expected<void, std::string> set_image(IconImage image) override;
    void set_tooltip(std::optional<std::string> text) override;
    void set_title(std::optional<std::string> text) override;
    void set_visible(bool visible) override;
    void set_menu(std::vector<MenuItemOptions> menu) override;
    void set_menu_on_left_click(bool on) override;

    // For tests: the hidden window the shell knows the icon by (icon number 1), and its menu.
    HWND hwnd() const { return hwnd_; }
    HMENU menu() const { return menu_ ? menu_->handle() : nullptr; }
    HICON icon() const { return icon_; }

private:
    explicit Win32TrayIcon(TrayIconOptions options);
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    // Shows, changes or removes the icon in the notification area as the object now says.
    bool add();
    void modify(UINT flags);
    void remove();
    void on_pointer(unsigned message, Position pointer);
    void on_leave_poll();
    void open_menu(Position pointer);
    void deliver(TrayIconEvent event, Position pointer);
    std::optional<Rect> icon_rect() const;

    TrayIconOptions options_;
    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    std::shared_ptr<Win32Menu> menu_;  // shared with an open menu, which may outlive a replacement
    bool visible_ = true;
    bool added_ = false;
    bool menu_open_ = false;
    windows_rules::TrayPointer pointer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed
};

// An icon of the small-icon size from `image` (which must fit its size), or null.
HICON icon_of(const IconImage& image, int width, int height);

}  // namespace kelvaro::platform::windows_backend
