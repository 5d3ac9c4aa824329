// What the Linux backend writes on the session bus for tray hosts and the shortcut portal, where no
// GTK is needed. Run on every platform.
#include <gtest/gtest.h>

#include "platform/hotkeys.hpp"
#include "platform/linux_rules/desktop_bus.hpp"

using namespace kelvaro::platform;
using namespace kelvaro::platform::linux_rules;

namespace {

// Alpha moves to the front of each pixel and the colours are not multiplied by it: `10 20 30` with
// alpha `80` becomes `80 10 20 30`. Six bytes hold one whole pixel, so the last two are left out.
TEST(TrayPixmap, RgbaBecomesArgbInNetworkOrderWithStraightAlphaKept) {
    using Bytes = std::vector<unsigned char>;
    const struct {
        Bytes rgba, argb;
    } cases[] = {
        {{}, {}},
        {{0xFF, 0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0x00, 0x00}},  // opaque red
        {{0x10, 0x20, 0x30, 0x80, 0x01, 0x02, 0x03, 0x00}, {0x80, 0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03}},
        {{0x10, 0x20, 0x30, 0x80, 0x99, 0x99}, {0x80, 0x10, 0x20, 0x30}},  // a torn pixel dropped
    };
    for (const auto& c : cases) EXPECT_EQ(argb_of_rgba(c.rgba), c.argb);
}

// The panel sizes are offered even for a 16-pixel image. A 128 by 40 image adds 128 at the end,
// 4096 is capped to 256, and 64 isn't listed twice.
TEST(TrayPixmap, SidesOfferedAreThePanelSizesAndALargerImagesOwnUpTo256) {
    const std::vector<std::uint32_t> panel{16, 22, 24, 32, 48, 64};
    auto with = [&](std::uint32_t own) {
        auto sides = panel;
        sides.push_back(own);
        return sides;
    };
    EXPECT_EQ(tray_pixmap_sides(16, 16), panel);
    EXPECT_EQ(tray_pixmap_sides(64, 64), panel);
    EXPECT_EQ(tray_pixmap_sides(128, 40), with(128));
    EXPECT_EQ(tray_pixmap_sides(4096, 4096), with(256));
}

// Each underscore is doubled by itself, including those already in pairs, so the four in the
// second label become eight.
TEST(DbusMenuLabel, UnderscoresAreDoubledSoNoneBecomesAnAccessKey) {
    EXPECT_EQ(dbusmenu_label("Thoát"), "Thoát");
    EXPECT_EQ(dbusmenu_label("_a__b_"), "__a____b__");
    EXPECT_EQ(dbusmenu_label(""), "");
}

// The colon in front is dropped and each dot becomes an underscore, as an object path allows
// neither; the token is the last element.
TEST(Portal, RequestPathFromTheConnectionsUniqueName) {
    EXPECT_EQ(portal_request_path(":1.42", "kelvaro3"), "/org/freedesktop/portal/desktop/request/1_42/kelvaro3");
    EXPECT_EQ(portal_request_path(":12.3.4", "t"), "/org/freedesktop/portal/desktop/request/12_3_4/t");
}

// The order is Ctrl, Alt, Shift, Super, however the flags were combined, and Super is written
// `LOGO` in the trigger. Only the description turns the single letter `a` into a capital; a name
// such as `space` stays as it is.
TEST(Portal, TriggerAndDescriptionWriteTheModifiersInOneOrder) {
    using namespace hotkey_mods;
    const struct {
        std::uint32_t mods;
        const char* keysym;
        const char* trigger;
        const char* description;
    } cases[] = {
        {control | shift, "a", "CTRL+SHIFT+a", "Kelvaro: Ctrl+Shift+A"},
        {super | shift | alt | control, "F5", "CTRL+ALT+SHIFT+LOGO+F5", "Kelvaro: Ctrl+Alt+Shift+Super+F5"},
        {0, "space", "space", "Kelvaro: space"},
        {alt, "KP_Add", "ALT+KP_Add", "Kelvaro: Alt+KP_Add"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portal_trigger(c.mods, c.keysym), c.trigger);
        EXPECT_EQ(portal_shortcut_description(c.mods, c.keysym), c.description);
    }
}

}  // namespace
