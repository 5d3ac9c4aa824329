#include "platform/windows/unavailable.hpp"

#include <cstdio>
#include <mutex>

#include "platform/windows/text.hpp"
#include "platform/windows/win32_window.hpp"
#include "platform/windows/windows_platform.hpp"

namespace kelvaro::platform::windows_backend {
namespace {

// Key operations ignore their arguments and fail with the same code, so no registry key is
// touched. The error text and the executable path still come from the system.
class UnavailableRegistry final : public SchemeRegistry {
public:
    RegistryResult<std::unique_ptr<RegistryKey>> create_key(RegistryRoot, std::string_view) override {
        return std::unexpected(error_not_supported);
    }
    RegistryResult<std::unique_ptr<RegistryKey>> open_key(RegistryRoot, std::string_view) override {
        return std::unexpected(error_not_supported);
    }
    RegistryResult<void> delete_tree(RegistryRoot, std::string_view) override { return std::unexpected(error_not_supported); }
    // Relies on the two forms of system_message: a code the system knows gives its text first and
    // the number last, while an unknown one gives the number alone. Only the second starts with
    // "0x", and it is turned into no value.
    std::optional<std::string> error_message(SystemErrorCode code) override {
        std::string text = system_message(code);
        if (text.starts_with("0x")) return std::nullopt;
        return text;
    }
    RegistryResult<std::string> executable_path() override {
        auto path = program_path();
        // The numeric code is passed on unchanged so that the caller can look up its text with
        // error_message.
        if (!path) return std::unexpected(SystemErrorCode(path.error()));
        return *path;
    }
};

// Only show fails; the path and the version are real, so checks a caller makes before showing a
// notification see the true system.
class UnavailableNotifications final : public Notifications {
public:
    std::expected<std::string, std::string> executable_path() override {
        auto path = program_path();
        // This interface reports errors as text, so the code is turned into a message here, unlike
        // in the registry's version.
        if (!path) return std::unexpected(system_message(path.error()));
        return *path;
    }
    unsigned os_major_version() override { return unsigned(windows_version().major); }
    std::expected<void, std::string> show(const NotificationRecord&, std::string_view) override {
        return std::unexpected("notifications are " + std::string(not_available));
    }
};

// No shortcut can ever be registered here, and the other answers follow from that: there is
// nothing to unregister, no press to report and no key held down.
class UnavailableHotKeys final : public HotKeys {
public:
    std::expected<void, HotKeyError> register_hotkey(std::uint32_t, std::uint32_t, std::uint32_t) override {
        return std::unexpected(HotKeyError{HotKeyError::Kind::System, ERROR_NOT_SUPPORTED,
                                           "global shortcuts are " + std::string(not_available)});
    }
    std::expected<void, HotKeyError> unregister_hotkey(std::uint32_t) override {
        // The kind alone says what happened; no system call was made, so the code is 0 and the
        // text empty.
        return std::unexpected(HotKeyError{HotKeyError::Kind::NotRegistered, 0, {}});
    }
    // The handler is dropped at once, so whatever it captured is not kept alive.
    void set_press_handler(std::function<void(const HotKeyPress&)>) override {}
    bool is_key_down(std::uint32_t) override { return false; }
};

}  // namespace

// These three stand outside the unnamed namespace so that other sources can link to them, while
// callers see only the interface types.
std::unique_ptr<SchemeRegistry> make_unavailable_scheme_registry() { return std::make_unique<UnavailableRegistry>(); }
std::unique_ptr<Notifications> make_unavailable_notifications() { return std::make_unique<UnavailableNotifications>(); }
std::unique_ptr<HotKeys> make_unavailable_hotkeys() { return std::make_unique<UnavailableHotKeys>(); }

namespace {

// Stands for a notification-area icon until the backend has them: shows nothing, reports nothing.
class AbsentTrayIcon final : public TrayIcon {
public:
    explicit AbsentTrayIcon(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    // The image is still checked, so a malformed one is refused even though none is drawn. A valid
    // one is discarded.
    std::expected<void, std::string> set_image(IconImage image) override {
        if (auto error = icon_image_error(image)) return std::unexpected(std::move(*error));
        return {};
    }
    // These setters have no result through which to report anything, so they drop their values in
    // silence; the notice printed by create_tray_icon covers them.
    void set_tooltip(std::optional<std::string>) override {}
    void set_title(std::optional<std::string>) override {}
    void set_visible(bool) override {}
    void set_menu(std::vector<MenuItemOptions>) override {}
    void set_menu_on_left_click(bool) override {}

private:
    std::string id_;
};

}  // namespace

// Succeeds for whatever options it is given. Only the id is kept, and an image among the options
// is not checked here as set_image would check it.
std::expected<std::unique_ptr<TrayIcon>, std::string> WindowsPlatform::create_tray_icon(const TrayIconOptions& options) {
    // A failure here would end the start (the program makes its icons before its window), so the
    // icon is made without being shown, and that is said once.
    static std::once_flag said;
    // The flag is shared by the whole process, so many icons, even made on several threads, print
    // one line. Passing data() to %s works because not_available views a string literal, which
    // ends in a zero.
    std::call_once(said, [] { std::fprintf(stderr, "tray icons are %s: not shown\n", not_available.data()); });
    return std::make_unique<AbsentTrayIcon>(options.id);
}

// Fails before anything is shown, so the choice handler is dropped without being called.
std::expected<void, std::string> WindowsPlatform::popup_menu(Window&, std::vector<MenuItemOptions>, const MenuPopup&,
                                                             MenuChoiceHandler) {
    return std::unexpected("pop-up menus are " + std::string(not_available));
}

// Returns the error without touching the window, so it stays as it was and the handler is never
// called.
std::expected<void, std::string> Win32Window::set_menu(std::vector<MenuItemOptions>, MenuChoiceHandler) {
    return std::unexpected("window menu bars are " + std::string(not_available));
}

}  // namespace kelvaro::platform::windows_backend
