#pragma once
// The double's tray icon: a record of what the program asked for, with ways to act as the user.
#include "platform/double/fake_platform.hpp"
#include "platform/main_thread.hpp"
#include "platform/tray.hpp"

namespace kelvaro::platform::testing {

class FakeTrayIcon final : public TrayIcon {
public:
    FakeTrayIcon(FakePlatform& platform, TrayIconOptions options);
    ~FakeTrayIcon() override;
    [[nodiscard]] const std::string& id() const override { return options.id; }
    std::expected<void, std::string> set_image(IconImage image) override;
    void set_tooltip(std::optional<std::string> text) override {
        expect_main_thread();
        options.tooltip = std::move(text);
    }
    void set_title(std::optional<std::string> text) override {
        expect_main_thread();
        options.title = std::move(text);
    }
    void set_visible(bool on) override {
        expect_main_thread();
        visible = on;
    }
    void set_menu(std::vector<MenuItemOptions> menu) override {
        expect_main_thread();
        options.menu = std::move(menu);
    }
    void set_menu_on_left_click(bool on) override {
        expect_main_thread();
        options.menu_on_left_click = on;
    }

    // Delivers a pointer event as the OS would; the event's id is filled in.
    void emit(TrayIconEvent event);
    // Chooses the menu entry `item_id`, as a click in the open menu does (see choose_in).
    bool choose(const std::string& item_id);

    FakePlatform& platform;
    TrayIconOptions options;
    bool visible = true;
};

}  // namespace kelvaro::platform::testing
