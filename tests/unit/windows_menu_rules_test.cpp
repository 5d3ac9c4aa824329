// The Windows backend's menus and tray icon messages, worked out without Windows: what each menu
// entry becomes, the accelerator column, icon pixels, and which events a tray message means.
#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "platform/windows_rules/menu_plan.hpp"
#include "platform/windows_rules/tray_pointer.hpp"

using namespace kelvaro::platform;
using namespace kelvaro::platform::windows_rules;

namespace {

// Fills in only what nearly every case needs. The other fields keep their defaults until a test
// sets them.
MenuItemOptions entry(std::string id, std::string text, MenuItemKind kind = MenuItemKind::Normal) {
    MenuItemOptions e;
    e.id = std::move(id);
    e.text = std::move(text);
    e.kind = kind;
    return e;
}

// Builds an image of one colour by repeating the four bytes, red, green, blue and alpha, once per
// pixel.
IconImage solid(std::uint32_t w, std::uint32_t h, std::array<unsigned char, 4> rgba) {
    std::vector<unsigned char> pixels;
    for (std::uint32_t i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return {std::move(pixels), w, h};
}

// Commands are numbered from 1 in the order the entries are met, going into a submenu where it
// stands: open 1, sound 2, off 3, then deep 4 and pic 5 inside the submenu, and plain 6 after it.
// Separators and the submenu itself have 0 and use up no number.
TEST(MenuPlan, EveryKindOfEntryWithCommandsNumberedThroughSubmenus) {
    auto check = entry("sound", "Âm thanh", MenuItemKind::Check);
    check.checked = true;
    auto off = entry("off", "Tắt", MenuItemKind::Check);  // unchecked
    off.enabled = false;
    auto icon = entry("pic", "Ảnh", MenuItemKind::Icon);
    icon.icon = solid(2, 2, {255, 0, 0, 255});
    auto plain_with_icon = entry("plain", "A & B");  // a Normal entry's icon is not shown
    plain_with_icon.icon = icon.icon;
    auto sub = entry("more", "Thêm", MenuItemKind::Submenu);
    sub.children = {entry("deep", "Sâu"), entry("", "", MenuItemKind::Separator), icon};
    // A disabled submenu still has its children planned and numbered.
    sub.enabled = false;
    const std::vector<MenuItemOptions> entries{
        entry("open", "Mở Kelvaro"), check, entry("s", "", MenuItemKind::Separator), off, sub, plain_with_icon};

    auto plan = plan_menu(entries);
    ASSERT_TRUE(plan) << plan.error();
    const auto& items = plan->items;
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(items.size(), 6u);
    // The "&" in "A & B" is expected doubled, because a single one in a Windows menu marks the
    // next letter as its shortcut.
    const struct {
        MenuPlanKind kind;
        unsigned command;
        std::string label;
        bool enabled, checked, icon;
    } want[] = {
        {MenuPlanKind::Command, 1, "Mở Kelvaro", true, false, false},
        {MenuPlanKind::Check, 2, "Âm thanh", true, true, false},
        {MenuPlanKind::Separator, 0, "", true, false, false},
        {MenuPlanKind::Check, 3, "Tắt", false, false, false},
        {MenuPlanKind::Submenu, 0, "Thêm", false, false, false},
        {MenuPlanKind::Command, 6, "A && B", true, false, false},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].kind, want[i].kind);
        EXPECT_EQ(items[i].command, want[i].command);
        EXPECT_EQ(items[i].label, want[i].label);
        EXPECT_EQ(items[i].enabled, want[i].enabled);
        EXPECT_EQ(items[i].checked, want[i].checked);
        EXPECT_EQ(items[i].icon != nullptr, want[i].icon);
    }
    const auto& children = items[4].children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].command, 4u);
    EXPECT_EQ(children[1].kind, MenuPlanKind::Separator);
    EXPECT_EQ(children[2].command, 5u);
    // The plan points at the icon inside the caller's entries and holds no copy, so the entries
    // must outlive the plan and stay unchanged while it is used.
    EXPECT_EQ(children[2].icon, &*entries[4].children[2].icon);

    // The list has one id per command, with command n at index n - 1, so command 4 finds "deep" at
    // index 3.
    EXPECT_EQ(plan->ids, (std::vector<std::string>{"open", "sound", "off", "deep", "pic", "plain"}));
    EXPECT_EQ(*plan->id_of(4), "deep");
    EXPECT_TRUE(plan->is_check(2));
    EXPECT_FALSE(plan->is_check(1));
    // Zero belongs to separators and submenus, 7 is one past the last command, and 0xFFFF is the
    // largest 16-bit number. None of them may read outside the list.
    for (unsigned outside : {0u, 7u, 0xFFFFu}) {
        EXPECT_EQ(plan->id_of(outside), nullptr) << outside;
        EXPECT_FALSE(plan->is_check(outside)) << outside;
    }
}

// The four flags are Ctrl, Alt, Shift and Win, and they are written in that order whichever are
// set. Some key names are shortened, such as PageDown to PgDn, and Plus becomes the sign itself,
// which gives "Ctrl++".
TEST(MenuPlan, AcceleratorsAfterATab) {
    const struct {
        MenuAccelerator accelerator;
        std::optional<std::string> text;
    } cases[] = {
        {{true, false, false, false, "Q"}, "Ctrl+Q"},
        {{true, true, true, true, "F24"}, "Ctrl+Alt+Shift+Win+F24"},
        {{false, false, true, false, "7"}, "Shift+7"},
        {{false, false, false, false, "F1"}, "F1"},
        {{true, false, false, false, "PageDown"}, "Ctrl+PgDn"},
        {{false, false, false, false, "Escape"}, "Esc"},
        {{true, false, false, false, "Plus"}, "Ctrl++"},
        {{false, true, false, false, "Delete"}, "Alt+Del"},
        {{false, false, false, false, "Space"}, "Space"},
        // Unknown names: lower case, F0 and F25, words, nothing.
        {{true, false, false, false, "q"}, std::nullopt},
        {{false, false, false, false, "F0"}, std::nullopt},
        {{false, false, false, false, "F25"}, std::nullopt},
        {{false, false, false, false, "F1x"}, std::nullopt},
        {{false, false, false, false, "Pause"}, std::nullopt},
        {{true, false, false, false, ""}, std::nullopt},
    };
    // Each accelerator is tried twice, alone and as part of a menu, so that both agree on which
    // keys are known.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accelerator.key);
        EXPECT_EQ(accelerator_text(c.accelerator), c.text);
        auto e = entry("x", "Lưu");
        e.accelerator = c.accelerator;
        auto plan = plan_menu({e});
        if (c.text) {
            ASSERT_TRUE(plan);
            // The tab divides the label from the column in which Windows shows the accelerator.
            EXPECT_EQ(plan->items[0].label, "Lưu\t" + *c.text);
        } else {
            // An unknown key refuses the whole menu and names the item, where the function alone
            // just returns nothing.
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error(), "the key `" + c.accelerator.key + "` of menu item `x` is unknown");
        }
    }
}

TEST(MenuPlan, TextShownAsItStands) {
    // Each "&" is doubled by itself, so a pair in the text becomes four and is shown as two.
    EXPECT_EQ(literal_menu_text("&Mở && đóng"), "&&Mở &&&& đóng");
    EXPECT_EQ(literal_menu_text("a\tb"), "a b");  // a tab would start the accelerator column
    EXPECT_EQ(literal_menu_text(""), "");
}

TEST(MenuPlan, RefusedWhole) {
    auto bad_icon = entry("pic", "Ảnh", MenuItemKind::Icon);
    // One pixel needs four bytes and this image has three. It sits inside a submenu next to valid
    // entries, so the test also shows that an error from below refuses the whole menu.
    bad_icon.icon = IconImage{{1, 2, 3}, 1, 1};
    auto sub = entry("more", "Thêm", MenuItemKind::Submenu);
    sub.children = {entry("a", "A"), bad_icon};
    auto plan = plan_menu({entry("open", "Mở"), sub});
    ASSERT_FALSE(plan);
    EXPECT_EQ(plan.error(), "the icon of menu item `pic` does not fit its size");

    // Command numbers travel in 16 bits.
    std::vector<MenuItemOptions> many(max_menu_commands, entry("i", "i"));
    // The full number of commands is still accepted, and one more is not. All these entries share
    // the id "i", so repeated ids are allowed.
    EXPECT_TRUE(plan_menu(many));
    many.push_back(entry("one-more", "x"));
    auto too_many = plan_menu(many);
    ASSERT_FALSE(too_many);
    EXPECT_EQ(too_many.error(), "the menu has more than 65535 entries");
}

TEST(IconPixels, ScaledWithAlphaWeightingStraightOrPremultiplied) {
    // Half opaque red over half transparent (whatever colour): the mean keeps pure red.
    IconImage image{{255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0}, 2, 2};
    // The mean alpha is (255 + 0 + 255 + 0) / 4 = 127.5, rounded to 128. Colours are weighted by
    // alpha, so the transparent green adds nothing and red stays 255. The output order is blue,
    // green, red, alpha.
    EXPECT_EQ(bgra_pixels(image, 1, 1, false), (std::vector<std::uint8_t>{0, 0, 255, 128}));
    // Premultiplied, the red is 255 * 128 / 255 = 128.
    EXPECT_EQ(bgra_pixels(image, 1, 1, true), (std::vector<std::uint8_t>{0, 0, 128, 128}));
    // Same size: channels swapped, alpha kept, fully transparent pixels black.
    EXPECT_EQ(bgra_pixels(IconImage{{10, 20, 30, 255, 1, 2, 3, 0}, 2, 1}, 2, 1, false),
              (std::vector<std::uint8_t>{30, 20, 10, 255, 0, 0, 0, 0}));
    // Each channel is multiplied by 128 / 255 and rounded: 200 gives 100, 100 gives 50 and 50
    // gives 25, written with blue first.
    EXPECT_EQ(bgra_pixels(IconImage{{200, 100, 50, 128}, 1, 1}, 1, 1, true),
              (std::vector<std::uint8_t>{25, 50, 100, 128}));
    // Enlarged: each source pixel repeated.
    EXPECT_EQ(bgra_pixels(IconImage{{1, 2, 3, 255, 4, 5, 6, 255}, 2, 1}, 4, 2, false),
              (std::vector<std::uint8_t>{3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255, 6, 5, 4, 255,
                                         3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255, 6, 5, 4, 255}));
    // Odd shrink (3 to 2): every source pixel lands somewhere, none read outside.
    const auto odd = bgra_pixels(solid(3, 3, {9, 8, 7, 255}), 2, 2, false);
    // With one colour throughout, the result is the same however the source pixels are shared out,
    // so a wrong weight or a stray read would change it.
    EXPECT_EQ(odd, (std::vector<std::uint8_t>{7, 8, 9, 255, 7, 8, 9, 255, 7, 8, 9, 255, 7, 8, 9, 255}));
}

namespace m = tray_message;

// One message sent to the pointer and the answer it should give. The defaults mean no events and
// no menu. An event's button and state are empty for the kinds that have none, such as Enter, and
// a double click has a button but no state.
struct Step {
    unsigned message;
    bool menu_on_left_click = false;
    std::vector<std::tuple<TrayIconEventKind, std::optional<MouseButton>, std::optional<MouseButtonState>>> events;
    bool open_menu = false;
};

using K = TrayIconEventKind;
using B = MouseButton;
using S = MouseButtonState;

// What a message means depends on those before it. A right press opens the menu at once, so the
// context menu request that follows the click must not open it again, but after a mouse move such
// a request counts as new. In a double click the second press arrives as the double message, so
// that one reports both a press and the double click. The select message after a left click adds
// nothing, as the click has already been reported.
TEST(TrayPointer, MessagesBecomeTheInterfacesEvents) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"left click",
         {{m::left_down, false, {{K::Click, B::Left, S::Pressed}}},
          {m::left_up, false, {{K::Click, B::Left, S::Released}}},
          {m::select, false, {}}}},
        {"left release opens the menu when asked",
         {{m::left_down, true, {{K::Click, B::Left, S::Pressed}}},
          {m::left_up, true, {{K::Click, B::Left, S::Released}}, true}}},
        {"double click: the clicks stay, the double adds",
         {{m::left_down, false, {{K::Click, B::Left, S::Pressed}}},
          {m::left_up, false, {{K::Click, B::Left, S::Released}}},
          {m::left_double, false, {{K::Click, B::Left, S::Pressed}, {K::DoubleClick, B::Left, std::nullopt}}},
          {m::left_up, false, {{K::Click, B::Left, S::Released}}}}},
        {"right press opens the menu; the context menu request after it does not again",
         {{m::right_down, false, {{K::Click, B::Right, S::Pressed}}, true},
          {m::right_up, false, {{K::Click, B::Right, S::Released}}},
          {m::context_menu, false, {}}}},
        {"right double click",
         {{m::right_double,
           false,
           {{K::Click, B::Right, S::Pressed}, {K::DoubleClick, B::Right, std::nullopt}},
           true}}},
        {"the keyboard's context menu request opens it",
         {{m::key_select, false, {}}, {m::context_menu, false, {}, true}}},
        {"after a right click and a move, the keyboard's request opens it",
         {{m::right_up, false, {{K::Click, B::Right, S::Released}}},
          {m::mouse_move, false, {{K::Enter, {}, {}}, {K::Move, {}, {}}}},
          {m::context_menu, false, {}, true}}},
        {"middle",
         {{m::middle_down, false, {{K::Click, B::Middle, S::Pressed}}},
          {m::middle_up, false, {{K::Click, B::Middle, S::Released}}},
          {m::middle_double, false, {{K::Click, B::Middle, S::Pressed}, {K::DoubleClick, B::Middle, std::nullopt}}}}},
        {"enter once, then moves",
         {{m::mouse_move, false, {{K::Enter, {}, {}}, {K::Move, {}, {}}}},
          {m::mouse_move, false, {{K::Move, {}, {}}}}}},
        {"unknown messages", {{0x0400 + 5, false, {}}, {0x020A, false, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pointer for each case, since it remembers earlier messages. The steps within a
        // case share it on purpose.
        TrayPointer pointer;
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.message);
            auto r = pointer.on_message(step.message, {3, 4}, step.menu_on_left_click);
            EXPECT_EQ(r.open_menu, step.open_menu);
            // The sizes must agree before the loop, which indexes both lists.
            ASSERT_EQ(r.events.size(), step.events.size());
            for (std::size_t i = 0; i < r.events.size(); ++i) {
                EXPECT_EQ(r.events[i].kind, std::get<0>(step.events[i]));
                EXPECT_EQ(r.events[i].button, std::get<1>(step.events[i]));
                EXPECT_EQ(r.events[i].button_state, std::get<2>(step.events[i]));
            }
            // Only a mouse move asks the caller to watch for the pointer leaving, which on_poll
            // then finds.
            EXPECT_EQ(r.watch_leave, step.message == m::mouse_move);
        }
    }
}

// There is no leave message in the table above, so leaving is worked out from the pointer's
// position at each poll.
TEST(TrayPointer, LeaveFoundByPolling) {
    // The icon covers x from 100 to 123 and y from 200 to 223. The right and bottom edges are
    // outside, so 123, 223 is still in and x = 124 is out.
    const Rect icon{{100, 200}, 24, 24};
    TrayPointer pointer;
    EXPECT_FALSE(pointer.on_poll({0, 0}, icon));  // never entered
    pointer.on_message(m::mouse_move, {110, 210}, false);
    EXPECT_FALSE(pointer.on_poll({123, 223}, icon));  // last pixel inside
    auto leave = pointer.on_poll({124, 210}, icon);
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->kind, K::Leave);
    // Leaving clears the state, so the next poll outside has nothing to report.
    EXPECT_FALSE(pointer.inside());
    EXPECT_FALSE(pointer.on_poll({124, 210}, icon));  // once

    // Where the shell does not say where the icon is: left when the pointer moved without the
    // icon reporting it.
    pointer.on_message(m::mouse_move, {110, 210}, false);
    // The position differs from the last move, 110, but a move message arrived after the previous
    // poll, so the pointer is taken to be on the icon still. This poll uses that message up.
    EXPECT_FALSE(pointer.on_poll({115, 210}, std::nullopt));  // a move message came since
    EXPECT_FALSE(pointer.on_poll({110, 210}, std::nullopt));  // still where the last move was
    // No move message has come since the last poll and the position has changed, so the pointer
    // moved somewhere the icon does not see.
    EXPECT_TRUE(pointer.on_poll({300, 210}, std::nullopt));
    // Entering again reports Enter again.
    auto again = pointer.on_message(m::mouse_move, {110, 210}, false);
    // Enter comes first and the Move follows it in the same answer, as on the very first move.
    EXPECT_EQ(again.events.front().kind, K::Enter);
}

}  // namespace
