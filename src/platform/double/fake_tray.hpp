#pragma once
// The double's tray icon: a record of what the program asked for, with ways to act as the user.
#include "platform/double/fake_platform.hpp"
#include "platform/tray.hpp"

namespace kelvaro::platform::testing {

class FakeTrayIcon final : public TrayIcon {
public:
    FakeTrayIcon(FakePlatform& platform, TrayIconOptions options);
    ~FakeTrayIcon() override;
    [[nodiscard]] const std::string& id() const override { return options.id; }

    // Delivers a pointer event as the OS would; the event's id is filled in.
    void emit(TrayIconEvent event);
    // Chooses the menu entry `item_id`, as a click in the open menu does. False when the menu has no
    // such entry.
    bool choose(const std::string& item_id);

    FakePlatform& platform;
    TrayIconOptions options;
};

}  // namespace kelvaro::platform::testing
