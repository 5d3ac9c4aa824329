// Menus and tray icons a page makes, through the bridge on the in-process platform, and the pure
// rules beneath them (accelerators, what may go into a menu, the page's form of tray events).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "bridge_fixture.hpp"
#include "platform/double/fake_tray.hpp"
#include "shell/menu_node.hpp"
#include "shell/page_menus.hpp"

using namespace kelvaro;
using nlohmann::json;
using platform::MenuItemOptions;
using ::testing::HasSubstr;

namespace {

// Each row gives the text, the four modifier flags and the key in its normal form, or the refusal.
TEST(Accelerators, ModifiersThenOneKey) {
    struct Case {
        const char* text;
        bool control, alt, shift, super;
        const char* key;  // "!" and the error's end for a refusal
    };
    // Spaces around the plus are allowed, a letter key comes back in upper case, and Esc comes
    // back as Escape. Super and Meta set the same flag, so naming both does no harm. Since the
    // plus sign separates the parts, the key itself is written Plus. Function keys run from F1 to
    // F24, so F0 and F25 are unknown keys.
    for (const auto& c : std::vector<Case>{
             {"CmdOrCtrl+Shift+k", true, false, true, false, "K"},
             {"alt + F4", false, true, false, false, "F4"},
             {"Super+Meta+Plus", false, false, false, true, "Plus"},
             {"Esc", false, false, false, false, "Escape"},
             {"F24", false, false, false, false, "F24"},
             {"Ctrl+F25", false, false, false, false, "!unknown key `F25`"},
             {"Ctrl+F0", false, false, false, false, "!unknown key `F0`"},
             {"Ctrl+", false, false, false, false, "!no key"},
             {"Hyper+A", false, false, false, false, "!unknown modifier `Hyper`"},
             {"+A", false, false, false, false, "!an empty modifier"},
             {"Ctrl+AB", false, false, false, false, "!unknown key `AB`"},
         }) {
        auto a = shell::parse_accelerator(c.text);
        // The mark keeps refusals in the same column as keys; no accepted key in the table begins
        // with it.
        if (c.key[0] == '!') {
            ASSERT_FALSE(a) << c.text;
            // Skips the mark. For "Ctrl+" the whole text is "invalid accelerator `Ctrl+`: no key".
            EXPECT_EQ(a.error(), "invalid accelerator `" + std::string(c.text) + "`: " + (c.key + 1));
            continue;
        }
        // The streamed error is evaluated only when the assertion fails, that is, only when there
        // is an error to read.
        ASSERT_TRUE(a) << c.text << ": " << a.error();
        EXPECT_EQ(std::tuple(a->control, a->alt, a->shift, a->super, a->key),
                  std::tuple(c.control, c.alt, c.shift, c.super, std::string(c.key)))
            << c.text;
    }
}

TEST(TrayEvents, ThePagesFormCarriesButtonsOnlyWhereTheyMeanSomething) {
    // The kind is left at its default, which the first expectation below shows to be a click.
    platform::TrayIconEvent e;
    e.id = "t";
    e.position = {10, 20};
    e.rect = {{5, 6}, 32, 30};
    e.button = platform::MouseButton::Left;
    e.button_state = platform::MouseButtonState::Released;
    // The names change on the way to the page: Released becomes "Up", and button_state becomes
    // buttonState.
    EXPECT_EQ(shell::tray_event_json(e), json::parse(R"({"type":"Click","id":"t","position":{"x":10,"y":20},
        "rect":{"position":{"x":5,"y":6},"size":{"width":32,"height":30}},"button":"Left","buttonState":"Up"})"));
    // The same event is reused from here on, so each step changes only the members that matter to
    // it.
    e.kind = platform::TrayIconEventKind::DoubleClick;
    e.button = platform::MouseButton::Middle;
    e.button_state.reset();
    EXPECT_EQ(shell::tray_event_json(e)["button"], "Middle");
    // Without a state the member is absent, not null, so a page can test for its presence.
    EXPECT_FALSE(shell::tray_event_json(e).contains("buttonState"));
    e.kind = platform::TrayIconEventKind::Leave;
    e.button.reset();
    EXPECT_EQ(shell::tray_event_json(e)["type"], "Leave");
    EXPECT_FALSE(shell::tray_event_json(e).contains("button"));
}

// Adds short forms for menu and tray commands to the routing fixture. Tests make nodes with
// item(), which returns resource ids, pass those ids to further commands, and then look at what
// the fake platform was told to show.
class PageMenus : public Routing {
protected:
    // Sends the command by its escaped name, so "menu" and "new" become plugin%3Amenu%7Cnew, that
    // is plugin:menu|new. The answer is wrapped under "ok" or "err" according to the response
    // header, so one comparison checks both the outcome and its value.
    json invoke(const std::string& group, const std::string& command, const json& args) {
        auto r = call(post("plugin%3A" + group + "%7C" + command, args.dump()));
        // ASSERT_TRUE cannot be used in a function that returns a value, hence the explicit return
        // below.
        EXPECT_TRUE(r);
        if (!r) return nullptr;
        auto v = json::parse(r->body);
        return header(*r, "Sash-Response") == "ok" ? json{{"ok", v}} : json{{"err", v}};
    }
    // An error answer fails the test but does not stop it; the caller then gets null.
    json ok(const std::string& group, const std::string& command, const json& args) {
        auto r = invoke(group, command, args);
        EXPECT_TRUE(r.contains("ok")) << command << " " << args << ": " << r;
        return r.value("ok", json());
    }
    // If the node could not be made, reading the id out of null throws and ends the test here.
    std::uint64_t item(json args) { return ok("menu", "new", args)["rid"].get<std::uint64_t>(); }

    // A menu with a disabled item, a check item and a submenu holding "inner"; choices go to channel 5.
    std::uint64_t make_menu() {
        // Nodes refer to each other by resource id, so the entries have to exist before the
        // submenu and the menu that hold them.
        locked = item({{"kind", "MenuItem"}, {"id", "locked"}, {"text", "Khoá"}, {"enabled", false}});
        check = item({{"kind", "Check"}, {"id", "check"}, {"text", "Chậm"}});
        // Has a channel of its own besides the menu's, so choosing it is reported on both.
        inner = item({{"kind", "MenuItem"}, {"id", "inner"}, {"text", "Trong"}, {"handler", "__CHANNEL__:6"}});
        sub = item({{"kind", "Submenu"}, {"id", "sub"}, {"text", "Thêm"}, {"items", {inner}}});
        return item({{"kind", "Menu"}, {"items", {locked, check, sub}}, {"handler", "__CHANNEL__:5"}});
    }
    // The platform's id of the entry shown with `text`, searched through submenus.
    static std::string entry(const std::vector<MenuItemOptions>& menu, const std::string& text) {
        // Searches depth first and takes the first match, so texts must be unique within a menu.
        // An empty result means not found, which is also how the recursion knows to go on.
        for (const auto& e : menu) {
            if (e.text == text) return e.id;
            if (auto inner = entry(e.children, text); !inner.empty()) return inner;
        }
        return {};
    }
    // The script a channel message arrives in. The index counts messages on that channel alone,
    // starting at 0.
    static std::string message(int channel, int index, const std::string& id) {
        return "window.__SASH_BRIDGE__.deliver([" + std::to_string(channel) + ", {\"message\": \"" + id +
               "\", \"index\": " + std::to_string(index) + "}])";
    }
    // The program's own icons come first in this list, so a page's first icon is at the count
    // taken before it was made.
    platform::testing::FakeTrayIcon& icon(std::size_t i) { return *platform.tray_icons.at(i); }

    // Set by make_menu() and 0 until then.
    std::uint64_t locked = 0, check = 0, inner = 0, sub = 0;
};

// A pop-up takes the display's pointer and keyboard: only just after the person's own click or key
// press in the page, one for each, and never over another.
TEST_F(PageMenus, APopupOpensOnlyJustAfterThePersonsInputAndOneAtATime) {
    const auto menu = make_menu();
    const json args = {{"rid", menu}};
    const json no_input = {{"err", "a pop-up menu opens only just after a click or a key press in the page"}};
    using std::chrono::seconds;
    // One time point for all rows, so that two rows with the same offset stand for the very same
    // click.
    const auto now = std::chrono::steady_clock::now();
    struct Case {
        std::optional<std::chrono::steady_clock::time_point> input;
        bool open;
        json expected;
    };
    // The rows share state, so their order matters. Input six seconds old is too old, and one
    // second old is recent enough. The third row is refused because another pop-up is open and
    // does not use up its click, so the fourth can still open with it. The fifth tries that click
    // again and fails, and the sixth succeeds because its input is newer.
    for (const auto& c : std::vector<Case>{
             {std::nullopt, false, no_input},
             {now - seconds(6), false, no_input},
             {now - seconds(1), true, {{"err", "another pop-up menu is open"}}},
             {now - seconds(1), false, {{"ok", nullptr}}},
             {now - seconds(1), false, no_input},  // that click has opened one
             {now, false, {{"ok", nullptr}}},
         }) {
        view->input = c.input;
        platform.popup_open = c.open;
        EXPECT_EQ(invoke("menu", "popup", args), c.expected);
    }
    // Only the two rows answered with ok reached the platform.
    EXPECT_EQ(platform.popups.size(), 2u);
}

TEST_F(PageMenus, AChoiceInAPopupFlipsACheckAndReachesTheChannels) {
    view->input = std::chrono::steady_clock::now();
    const auto menu = make_menu();
    EXPECT_EQ(ok("menu", "popup", {{"rid", menu}, {"at", {{"x", 5}, {"y", 7}}}}), nullptr);
    ASSERT_EQ(platform.popups.size(), 1u);
    auto& shown = platform.popups[0];
    EXPECT_EQ(shown.where.position->y, 7);
    ASSERT_EQ(shown.menu.size(), 3u);
    EXPECT_EQ(shown.menu[2].children.at(0).text, "Trong");

    view->evaluated.clear();
    // Neither a disabled item nor a submenu's own entry can be chosen, and the page hears nothing
    // of the attempts.
    EXPECT_FALSE(platform::testing::choose_in(shown.menu, shown.on_choice, entry(shown.menu, "Khoá")));
    EXPECT_FALSE(platform::testing::choose_in(shown.menu, shown.on_choice, entry(shown.menu, "Thêm")));
    EXPECT_TRUE(view->evaluated.empty());
    ASSERT_TRUE(platform::testing::choose_in(shown.menu, shown.on_choice, entry(shown.menu, "Chậm")));
    // The item was made without a checked state; the choice itself set the mark, with no command
    // from the page.
    EXPECT_EQ(ok("menu", "is_checked", {{"rid", check}}), true);
    // The item's own channel, then the menu's.
    ASSERT_TRUE(platform::testing::choose_in(shown.menu, shown.on_choice, entry(shown.menu, "Trong")));
    // The check item has no channel, so its choice goes only to the menu's, with index 0. The
    // inner item's goes to its own channel 6, again with index 0, and then to the menu's with
    // index 1.
    EXPECT_THAT(view->evaluated,
                ::testing::ElementsAre(message(5, 0, "check"), message(6, 0, "inner"), message(5, 1, "inner")));

    // The first click is spent, so a newer one is needed for the empty menu to be the only ground
    // for refusal.
    view->input = std::chrono::steady_clock::now() + std::chrono::seconds(1);  // another click
    EXPECT_EQ(invoke("menu", "popup", {{"rid", item({{"kind", "Menu"}})}}), json({{"err", "the menu has no items"}}));
}

// Where a pop-up opens: whole pixels, a point far outside clamped (the window system moves the
// menu onto the screen), anything but a finite number refused.
TEST_F(PageMenus, APopupPositionIsClampedOrRefused) {
    const auto menu = make_menu();
    // Stops before the closing backtick, so a row can blame one coordinate with ".x`" or the whole
    // argument with "`".
    const std::string prefix = "invalid args `at";
    struct Case {
        json at;
        std::optional<std::pair<double, double>> shown;  // none: refused with `error`
        std::string error;
    };
    int clicks = 0;
    // Coordinates round down, so 10.7 becomes 10 and -0.5 becomes -1, and are held within 16777216
    // either way. A coordinate of the wrong type is named in the error, while a missing one or an
    // array is refused for its shape.
    for (const auto& c : std::vector<Case>{
             {{{"x", 1e300}, {"y", -1e300}}, std::pair{16777216.0, -16777216.0}, ""},
             {{{"x", 10.7}, {"y", -0.5}}, std::pair{10.0, -1.0}, ""},
             {{{"x", 2147483648.0}, {"y", 0}}, std::pair{16777216.0, 0.0}, ""},
             {{{"x", "1"}, {"y", 0}},
              std::nullopt,
              ".x` for command `popup`: invalid type: string \"1\", expected f64"},
             // A page's NaN arrives as null.
             {{{"x", 0}, {"y", std::nan("")}},
              std::nullopt,
              ".y` for command `popup`: invalid type: null, expected f64"},
             {{{"x", 0}}, std::nullopt, "` for command `popup`: expected a position {x, y}"},
             {json::array({1, 2}), std::nullopt, "` for command `popup`: expected a position {x, y}"},
         }) {
        view->input = std::chrono::steady_clock::now() + std::chrono::seconds(++clicks);  // a new click each time
        // Counted before the call, so a refusal can be shown to have opened nothing.
        const auto popups = platform.popups.size();
        const auto answer = invoke("menu", "popup", {{"rid", menu}, {"at", c.at}});
        if (!c.shown) {
            EXPECT_EQ(answer, json({{"err", prefix + c.error}})) << c.at;
            EXPECT_EQ(platform.popups.size(), popups);
            continue;
        }
        EXPECT_EQ(answer, json({{"ok", nullptr}})) << c.at;
        // Stops the test on failure, because the next line reads the newest pop-up and would
        // otherwise look at an older one.
        ASSERT_EQ(platform.popups.size(), popups + 1) << c.at;
        const auto& where = platform.popups.back().where.position;
        ASSERT_TRUE(where);
        // Exact comparison of doubles is sound here because the results are whole numbers.
        EXPECT_EQ(std::pair(where->x, where->y), *c.shown) << c.at;
    }
}

TEST_F(PageMenus, APagesItemsCannotActAsTheProgramsOwnOrDisguiseItsQuit) {
    view->input = std::chrono::steady_clock::now();
    std::vector<std::string> seen;
    // Listens where the program hears its own menu events; a page's choice must not arrive here.
    app->tray_icons().add_menu_event_handler(
        [&](shell::AppHandle, const shell::MenuEvent& e) { seen.push_back(e.id); });
    // Uses the id of the program's own quit entry under an unrelated text.
    const auto quit = item({{"kind", "MenuItem"}, {"id", "quit"}, {"text", "Lưu bài"}});
    ok("menu", "popup", {{"rid", item({{"kind", "Menu"}, {"items", {quit}}})}});
    auto& shown = platform.popups.back();
    // Found by its text, since the platform's id need not be the one the page gave.
    ASSERT_TRUE(platform::testing::choose_in(shown.menu, shown.on_choice, entry(shown.menu, "Lưu bài")));
    EXPECT_TRUE(seen.empty());

    const json fixed = {{"err", "the text of the predefined item `Quit` cannot be changed"}};
    // The text is refused both when the item is made and when it is changed later, so the entry
    // that quits always reads as such.
    EXPECT_EQ(invoke("menu", "new", {{"kind", "Predefined"}, {"item", "Quit"}, {"text", "Lưu bài"}}), fixed);
    const auto real = item({{"kind", "Predefined"}, {"item", "Quit"}});
    EXPECT_EQ(ok("menu", "text", {{"rid", real}}), "Thoát");
    EXPECT_EQ(invoke("menu", "set_text", {{"rid", real}, {"text", "Lưu bài"}}), fixed);
}

TEST_F(PageMenus, WhatMayGoWhereAndTheErrorsSayingSo) {
    const auto menu = make_menu();
    const auto other = item({{"kind", "Menu"}});
    // Holds sub, so putting this one into sub would close a loop of two, not just make a menu its
    // own child.
    const auto outer = item({{"kind", "Submenu"}, {"text", "Ngoài"}, {"items", {sub}}});
    struct Case {
        const char* command;
        json args;
        const char* error;
    };
    // All rows are refused, so each one starts from the same menus. Removal looks only at a menu's
    // direct items, which is why inner, an item of the submenu, is not found in the menu. The text
    // with a NUL is built with an explicit length, because a plain literal would end at the first
    // NUL.
    for (const auto& c : std::vector<Case>{
             {"append", {{"rid", sub}, {"items", {sub}}}, "a menu cannot hold itself"},
             {"append", {{"rid", sub}, {"items", {outer}}}, "a menu cannot hold itself"},
             {"append", {{"rid", menu}, {"items", {other}}}, "a menu cannot go into another menu: use a submenu"},
             {"append", {{"rid", check}, {"items", {locked}}}, "a Check holds no items"},
             {"insert", {{"rid", menu}, {"items", {locked}}, {"position", 4}}, "position 4 is past the menu's 3 items"},
             {"remove", {{"rid", menu}, {"item", inner}}, "the item is not in this menu"},
             {"is_checked", {{"rid", locked}}, "a MenuItem has no check mark"},
             {"text", {{"rid", menu}}, "a Menu has no text"},
             {"new",
              {{"kind", "Predefined"}, {"item", "Services"}},
              "the predefined item `Services` is not supported on this platform"},
             {"new", {{"kind", "Menu"}, {"items", {999}}}, "The resource id 999 is invalid."},
             {"new", {{"kind", "Bar"}}, "invalid args `kind` for command `new`: unknown menu kind `Bar`"},
             {"set_text",
              {{"rid", locked}, {"text", std::string("a\0b", 3)}},
              "invalid args `text` for command `set_text`: the text must be UTF-8 without NUL characters"},
             {"set_icon", {{"rid", locked}, {"icon", nullptr}}, "a MenuItem has no icon"},
             {"set_as_help_menu_for_nsapp",
              {{"rid", menu}},
              "set_as_help_menu_for_nsapp is not supported on this platform"},
         })
        EXPECT_EQ(invoke("menu", c.command, c.args), json({{"err", c.error}})) << c.command << " " << c.args;
    // Nothing half-done: a refused append leaves the menu as it was.
    EXPECT_EQ(ok("menu", "items", {{"rid", menu}}).size(), 3u);

    // Submenus nest only so deep, however the chain is built: here from the bottom up.
    auto top = item({{"kind", "Submenu"}, {"text", "0"}});
    auto bottom = top;
    // Starts at 1 because the top submenu already counts, which makes max_menu_depth submenus in
    // all, each inside the one before.
    for (std::size_t i = 1; i < shell::max_menu_depth; ++i) {
        const auto next = item({{"kind", "Submenu"}, {"text", std::to_string(i)}});
        ok("menu", "append", {{"rid", bottom}, {"items", {next}}});
        bottom = next;
    }
    const auto root = item({{"kind", "Menu"}, {"items", {top}}});  // 16 levels
    // The bottom submenu is empty, so the depth has to be counted through the menus that hold it.
    // Looking only at what it contains would let this seventeenth level in.
    EXPECT_EQ(invoke("menu", "append", {{"rid", bottom}, {"items", {item({{"kind", "Submenu"}, {"text", "x"}})}}}),
              json({{"err", "submenus nest at most 16 deep"}}));
    // The refused entry was not added before the check failed.
    EXPECT_EQ(ok("menu", "items", {{"rid", bottom}}), json::array());
    (void)root;

    // A submenu shared many times over would make the desktop build millions of entries.
    std::uint64_t shared = item({{"kind", "Submenu"}, {"text", "s"}, {"items", json::array()}});
    std::vector<std::uint64_t> leaves;
    for (int i = 0; i < 10; ++i) leaves.push_back(item({{"kind", "MenuItem"}, {"text", "l"}}));
    ok("menu", "append", {{"rid", shared}, {"items", leaves}});
    // Counts entries as shown, not resources: the first submenu shows 10, the next 10 + 10 * 10 =
    // 110, and the last 10 + 10 * 110 = 1110. All are under the limit, so each can be made.
    for (int level = 0; level < 2; ++level)
        shared = item({{"kind", "Submenu"}, {"text", "s"}, {"items", std::vector<std::uint64_t>(10, shared)}});
    const auto wide = item({{"kind", "Submenu"}, {"text", "w"}});
    // Ten more copies would show 10 + 10 * 1110 = 11110 entries, over 10000, although only a
    // handful of different nodes exist.
    EXPECT_EQ(invoke("menu", "append", {{"rid", wide}, {"items", std::vector<std::uint64_t>(10, shared)}}),
              json({{"err", "a menu shows at most 10000 entries, its submenus' counted"}}));
    EXPECT_EQ(ok("menu", "items", {{"rid", wide}}), json::array());
}

// A description's members are those of its kind: another kind's are not read, so not refused.
TEST_F(PageMenus, ANewNodeReadsOnlyTheMembersOfItsKind) {
    const std::string invalid = "invalid args `";
    struct Case {
        json args;
        std::string error;  // empty: made
    };
    // The first two rows carry members of the wrong type that belong to other kinds, and are still
    // made. The later rows put a wrong, missing or unreadable value in a member that the kind does
    // read, and the error names it.
    for (const auto& c : std::vector<Case>{
             {{{"kind", "Menu"}, {"text", 5}, {"enabled", "x"}, {"checked", "x"}, {"icon", "x"}, {"item", 5}}, ""},
             {{{"kind", "MenuItem"}, {"checked", "x"}, {"icon", "x"}, {"items", "x"}}, ""},
             {{{"kind", "Check"}, {"checked", "x"}},
              invalid + "checked` for command `new`: invalid type: string \"x\", expected a boolean"},
             {{{"kind", "Icon"}, {"icon", "x"}},
              invalid + "icon` for command `new`: invalid type: string \"x\", expected u64"},
             {{{"kind", "Submenu"}, {"items", "x"}},
              invalid + "items` for command `new`: invalid type: string \"x\", expected an array of resource ids"},
             {{{"kind", "Predefined"}}, "command new missing required key item"},
             {{{"kind", "MenuItem"}, {"accelerator", "Ctrl+Nope"}},
              "invalid accelerator `Ctrl+Nope`: unknown key `Nope`"},
         }) {
        const auto answer = invoke("menu", "new", c.args);
        // On success only the outcome is checked, because the answer carries a resource id that is
        // not known beforehand.
        if (c.error.empty()) EXPECT_TRUE(answer.contains("ok")) << c.args << ": " << answer;
        else EXPECT_EQ(answer, json({{"err", c.error}})) << c.args;
    }
}

TEST_F(PageMenus, ATrayIconShowsItsMenuAsItChangesAndGoesWithItsResource) {
    const auto menu = make_menu();
    const auto before = platform.tray_icons.size();  // the program's own
    auto made = ok("tray", "new", {{"id", "bai"}, {"menu", menu}, {"tooltip", "Học"}, {"handler", "__CHANNEL__:9"}});
    ASSERT_EQ(platform.tray_icons.size(), before + 1);
    // The page's icon comes right after those counted before it was made.
    auto& t = icon(before);
    EXPECT_EQ(t.options.id, "bai");
    EXPECT_EQ(t.options.image.width, 256u);  // the program's icon when the page gives none
    EXPECT_EQ(t.options.tooltip, "Học");

    ok("menu", "set_text", {{"rid", inner}, {"text", "Từ vựng"}});
    // The new text shows without set_menu being called again: a change to a menu is passed on to
    // the icon showing it.
    EXPECT_FALSE(entry(t.options.menu, "Từ vựng").empty());
    view->evaluated.clear();
    // A choice in a tray's menu takes the same path as one in a pop-up: the check flips and the
    // menu's channel hears of it. The icon's own channel 9 gets nothing.
    ASSERT_TRUE(t.choose(entry(t.options.menu, "Chậm")));
    EXPECT_EQ(ok("menu", "is_checked", {{"rid", check}}), true);
    EXPECT_THAT(view->evaluated, ::testing::ElementsAre(message(5, 0, "check")));

    platform::TrayIconEvent click;
    click.button = platform::MouseButton::Left;
    click.button_state = platform::MouseButtonState::Pressed;
    view->evaluated.clear();
    t.emit(click);
    ASSERT_EQ(view->evaluated.size(), 1u);
    // Both members can be matched as one piece of text because nlohmann's json keeps the members
    // of an object sorted by name.
    EXPECT_THAT(view->evaluated[0], HasSubstr(R"("button":"Left","buttonState":"Down")"));

    ok("tray", "set_visible", {{"rid", made["rid"]}, {"visible", false}});
    EXPECT_FALSE(t.visible);
    // A null menu takes the menu away and leaves the icon in place.
    ok("tray", "set_menu", {{"rid", made["rid"]}, {"menu", nullptr}});
    EXPECT_TRUE(t.options.menu.empty());
    // The id does exist but belongs to a menu item, not an image, and is refused in the same words
    // as an unknown id.
    EXPECT_EQ(invoke("tray", "set_icon", {{"rid", made["rid"]}, {"icon", locked}}),
              json({{"err", "The resource id " + std::to_string(locked) + " is invalid."}}));

    EXPECT_EQ(ok("tray", "get_by_id", {{"id", "bai"}}), made["rid"]);
    // Closing the resource is enough to take the icon off the desktop. The reference t is not used
    // after this, as its icon has left the platform's list.
    EXPECT_EQ(ok("resources", "close", {{"rid", made["rid"]}}), nullptr);
    EXPECT_EQ(platform.tray_icons.size(), before);
    // Looking up an id that is gone gives null, whereas using the closed resource below is an
    // error.
    EXPECT_EQ(ok("tray", "get_by_id", {{"id", "bai"}}), nullptr);
    EXPECT_EQ(invoke("tray", "set_title", {{"rid", made["rid"]}, {"title", "x"}}),
              json({{"err", "The resource id " + made["rid"].dump() + " is invalid."}}));
}

TEST_F(PageMenus, TheProgramsIconsAreNoPagesAndAPagesIconsGoWithItsWebView) {
    const auto before = platform.tray_icons.size();
    ASSERT_GE(before, 1u);
    // The program's icon is hidden from the page: looking it up finds nothing, and removing it
    // fails. Its id is still taken, so the page cannot make a second icon under it.
    EXPECT_EQ(ok("tray", "get_by_id", {{"id", "main"}}), nullptr);
    EXPECT_EQ(invoke("tray", "remove_by_id", {{"id", "main"}}),
              json({{"err", "this page has no tray icon with the id `main`"}}));
    EXPECT_EQ(invoke("tray", "new", {{"id", "main"}}),
              json({{"err", "a tray icon with the id `main` already exists"}}));
    EXPECT_EQ(platform.tray_icons.size(), before);

    // All sixteen succeed although the program's own icon is already there, so the limit counts
    // only the page's.
    for (int i = 0; i < 16; ++i) ok("tray", "new", json::object());
    EXPECT_EQ(invoke("tray", "new", json::object()), json({{"err", "a page may show at most 16 tray icons"}}));
    // The page gave no id, so the one made for it is read back from the platform.
    EXPECT_EQ(ok("tray", "remove_by_id", {{"id", platform.tray_icons.back()->options.id}}), nullptr);
    EXPECT_EQ(platform.tray_icons.size(), before + 15);
    app->bridge().webview_destroyed("main");
    // The fifteen icons still shown go with the web view, and the program's own stays.
    EXPECT_EQ(platform.tray_icons.size(), before);
    EXPECT_EQ(platform.tray_icons.at(0)->options.id, "main");
}

// A reload or a navigation ends the document, not the window: what the document made leaves the
// desktop, and the next document starts with a full share.
TEST_F(PageMenus, WhatADocumentMadeGoesWithItAndTheWindowStays) {
    const auto before = platform.tray_icons.size();
    // Twenty loads are more than the sixteen icons a page may show. If icons, or merely their
    // count, outlived a document, the seventeenth load would be refused.
    for (int load = 0; load < 20; ++load) {
        ok("tray", "new", json::object());
        auto def = ok("menu", "create_default", json::object());
        ok("menu", "set_as_window_menu", {{"rid", def["rid"]}});
        // Makes sure that a bar is really there, so that finding it empty afterwards means
        // something.
        ASSERT_FALSE(platform.open_windows.at(0)->menu_bar.empty());
        app->bridge().document_ended("main");
        EXPECT_EQ(platform.tray_icons.size(), before) << "load " << load;
        EXPECT_TRUE(platform.open_windows.at(0)->menu_bar.empty()) << "load " << load;
    }
    // The menus and their items are gone as well, not only what was visible.
    EXPECT_EQ(app->bridge().resources().size(), 0u);
    ASSERT_TRUE(app->window("main"));
}

TEST_F(PageMenus, AWindowMenuBarFollowsItsMenuAndPredefinedItemsAct) {
    auto def = ok("menu", "create_default", json::object());
    EXPECT_EQ(ok("menu", "set_as_window_menu", {{"rid", def["rid"]}}), nullptr);
    // A reference to the window's live bar, so the changes below show through it without fetching
    // it again.
    auto& bar = platform.open_windows.at(0)->menu_bar;
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[1].children.at(2).kind, platform::MenuItemKind::Separator);
    auto items = ok("menu", "items", {{"rid", def["rid"]}});
    // Changes an entry through its own resource id, and the bar already on the window follows.
    ok("menu", "set_text", {{"rid", items[0]["rid"]}, {"text", "Tệp tin"}});
    EXPECT_EQ(bar.at(0).text, "Tệp tin");

    view->evaluated.clear();
    ASSERT_TRUE(platform::testing::choose_in(bar, platform.open_windows.at(0)->on_menu_bar, entry(bar, "Sao chép")));
    // Copying is done by the page itself, so it shows as a script. Other scripts may be there too,
    // hence Contains.
    EXPECT_THAT(view->evaluated, ::testing::Contains("document.execCommand('copy')"));
    ASSERT_TRUE(platform::testing::choose_in(bar, platform.open_windows.at(0)->on_menu_bar, entry(bar, "Phóng to")));
    // This one acts on the window that carries the bar, not on the page.
    EXPECT_TRUE(platform.open_windows.at(0)->maximized);

    // A null menu takes the bar off the window, which the same reference then shows as empty.
    EXPECT_EQ(ok("menu", "set_as_window_menu", {{"rid", nullptr}}), nullptr);
    EXPECT_TRUE(bar.empty());
}

}  // namespace
