// The tray icons: the plain one the build makes, the program's own one with its menu, and the
// decisions of the two handlers, against the platform double.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "groups/groups.hpp"
#include "lib.hpp"
#include "platform/double/fake_platform.hpp"
#include "platform/double/fake_tray.hpp"
#include "program_fixture.hpp"
#include "shell/builder.hpp"
#include "tray.hpp"

using kelvaro::platform::MenuItemOptions;
using kelvaro::platform::MouseButton;
using kelvaro::platform::MouseButtonState;
using kelvaro::platform::TrayIconEvent;
using kelvaro::platform::TrayIconEventKind;
using kelvaro::platform::WindowEventKind;
using kelvaro::platform::testing::FakePlatform;
using kelvaro::platform::testing::FakeTrayIcon;
using namespace kelvaro::shell;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace kelvaro::platform {
// Placed in the namespace of MenuItemOptions so that the matchers find it by argument-dependent
// lookup. Accelerator and icon are compared by presence alone, and an entry with children equals
// nothing, not even itself.
bool operator==(const MenuItemOptions& a, const MenuItemOptions& b) {
    return a.id == b.id && a.text == b.text && a.enabled == b.enabled && a.kind == b.kind && a.checked == b.checked &&
           a.accelerator.has_value() == b.accelerator.has_value() && a.icon.has_value() == b.icon.has_value() &&
           a.children.empty() && b.children.empty();
}
// A plain, enabled text entry: no check mark, accelerator, icon or submenu.
MenuItemOptions plain(std::string id, std::string text) {
    // The fields not set here keep the defaults of MenuItemOptions, so the menu comparison below
    // relies on a new entry being enabled.
    MenuItemOptions o;
    o.id = std::move(id);
    o.text = std::move(text);
    return o;
}
// GoogleTest calls this to print an entry when a comparison fails. Kind, check mark, accelerator
// and icon are not printed, so entries that differ just there look alike in the message.
void PrintTo(const MenuItemOptions& i, std::ostream* os) { *os << i.id << " \"" << i.text << "\" " << i.enabled; }
}  // namespace kelvaro::platform

using program_fixture::main_title;
using program_fixture::program_manifest;

namespace {

// Returns the double's own icon without passing ownership, or null if no icon has the id.
FakeTrayIcon* icon_with_id(FakePlatform& platform, const std::string& id) {
    auto it =
        std::find_if(platform.tray_icons.begin(), platform.tray_icons.end(), [&](auto* i) { return i->id() == id; });
    return it == platform.tray_icons.end() ? nullptr : *it;
}

// Leaves kind at its default, which has to be the single click for the cases in IconEvents to
// hold.
TrayIconEvent click(MouseButton button, MouseButtonState state) {
    TrayIconEvent e;
    e.button = button;
    e.button_state = state;
    return e;
}

// For kinds other than the plain click; movement events are built without a button.
TrayIconEvent event_of(TrayIconEventKind kind, std::optional<MouseButton> button = std::nullopt) {
    TrayIconEvent e;
    e.kind = kind;
    e.button = button;
    return e;
}

// The checks run inside the loop, when both icons exist: index 0 is the one made by build, index 1
// the one made after the main window.
TEST(TraySetup, PlainIconFirstThenTheProgramsIconWithItsMenuAfterTheMainWindow) {
    FakePlatform platform;
    platform.while_running = [](FakePlatform& p) {
        // Guards the two index accesses below. On failure it leaves the callback alone, before the
        // close request is sent.
        ASSERT_EQ(p.tray_icons.size(), 2u);
        const auto& plain = p.tray_icons[0]->options;
        EXPECT_EQ(plain.id, "main");
        EXPECT_EQ(plain.image.width, 64u);  // the tray image, made at twice the usual size
        EXPECT_EQ(plain.image.height, 64u);
        EXPECT_THAT(plain.menu, IsEmpty());
        EXPECT_TRUE(plain.menu_on_left_click && plain.icon_as_template);
        EXPECT_FALSE(plain.tooltip || plain.title);

        const auto& own = p.tray_icons[1]->options;
        // The program's icon gets a generated id, which appears as 1 in the log line checked at
        // the end.
        EXPECT_NE(own.id, "main");
        EXPECT_THAT(own.menu, ElementsAre(kelvaro::platform::plain("show", "Mở Kelvaro"),
                                          kelvaro::platform::plain("study", "Tiếp tục học"),
                                          kelvaro::platform::plain("quit", "Thoát")));
        // A left click must reach the icon's event handler instead of opening the menu; IconEvents
        // checks what it does there.
        EXPECT_FALSE(own.menu_on_left_click);
        EXPECT_FALSE(own.tooltip || own.title);
        // A copy of the default window icon, not the compiled-in pixels themselves.
        const auto& icon = program_manifest().default_window_icon;
        // The sizes are asserted before the memcmp, which would otherwise read past the end of the
        // shorter buffer.
        ASSERT_EQ(own.image.width, 256u);
        ASSERT_EQ(own.image.height, 256u);
        ASSERT_EQ(own.image.rgba().size(), icon.size_bytes());
        EXPECT_NE(own.image.rgba().data(), icon.pixels);
        EXPECT_EQ(std::memcmp(own.image.rgba().data(), icon.pixels, icon.size_bytes()), 0);

        // Closes the main window so that run_with can return.
        p.window_titled(main_title)->emit({WindowEventKind::CloseRequested});
    };
    EXPECT_EQ(kelvaro::run_with(platform), 0);
    auto at = [&](const std::string& line) { return std::find(platform.log.begin(), platform.log.end(), line); };
    // The plain icon belongs to the build and precedes the loop, while the program's icon follows
    // the main window. A missing "create" line would be found at end() and fail the comparison.
    EXPECT_LT(at("create tray icon main"), at("run"));
    EXPECT_LT(at("create window " + main_title), at("create tray icon 1"));
}

TEST(TraySetup, APlainIconThatCannotBeMadeFailsTheBuildBeforeTheIntegrations) {
    FakePlatform platform;
    platform.fail_tray_icon = "no tray host";
    // A group whose initialisation is itself the test failure, so it needs no log to show that the
    // build stopped earlier.
    struct Never final : Group {
        std::string_view name() const override { return "never"; }
        std::expected<void, std::string> initialize(GroupContext&) override {
            ADD_FAILURE() << "initialised after a failed tray icon";
            return {};
        }
    };
    auto builder = kelvaro::groups::builder(platform);
    builder->group(std::make_unique<Never>());
    auto app = std::move(*builder).build(program_manifest());
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error(), "failed to create the tray icon `main`: no tray host");
    EXPECT_TRUE(platform.open_windows.empty());

    auto broken = program_manifest();
    // Here the platform is willing but the manifest's image has no pixels. The message keeps the
    // same prefix and names the image instead of the platform's refusal.
    broken.tray.image = {nullptr, 0, 0};
    FakePlatform other;
    auto second = std::move(*kelvaro::groups::builder(other)).build(std::move(broken));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "failed to create the tray icon `main`: the image has no pixels");
}

// The application as the setup hook finds it: built (so the plain icon exists), with the main
// window, but the loop not yet running.
class Tray : public ::testing::Test {
protected:
    // Has to run before set_up_tray, which uses the application made here. The default manifest is
    // made anew for each call, so a test may change its own copy.
    void build(kelvaro::manifest::AppManifest m = program_manifest()) {
        app = std::move(*std::move(*kelvaro::groups::builder(platform)).build(std::move(m)));
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        window = platform.window_titled(main_title);
    }
    // Takes the newest icon as the program's own, so it must be read right after setup_tray. The
    // log is emptied last, leaving the tests with what their own events cause.
    void set_up_tray() {
        ASSERT_TRUE(kelvaro::setup_tray(*app));
        own = platform.tray_icons.back();
        platform.log.clear();
    }
    // The two requests that showing the main window makes, in the order the log has them.
    std::vector<std::string> shown_and_focused() const { return {"show " + main_title, "focus " + main_title}; }

    // Declared before app so that it outlives the application built on it.
    FakePlatform platform;
    std::unique_ptr<App> app;
    kelvaro::platform::testing::FakeWindow* window = nullptr;
    // Set by set_up_tray and null until then; the icon belongs to the double.
    FakeTrayIcon* own = nullptr;
};

TEST_F(Tray, MenuChoices) {
    build();
    set_up_tray();
    // Ids are matched exactly: another case, a trailing space or an unknown word does nothing.
    const std::vector<std::pair<std::string, bool>> cases = {{"show", true},   {"study", true},  {"Show", false},
                                                             {"STUDY", false}, {"show ", false}, {"", false},
                                                             {"exit", false}};
    for (const auto& [id, shows] : cases) {
        platform.log.clear();
        // The event goes straight to the application's handlers and past the menu, so ids that no
        // entry carries can be tried too.
        app->tray_icons().dispatch_menu_event(app->handle(), {id});
        EXPECT_EQ(platform.log, shows ? shown_and_focused() : std::vector<std::string>{}) << "id \"" << id << "\"";
    }
    // Through the menu itself, "study" asks for exactly what "show" asks for.
    platform.log.clear();
    ASSERT_TRUE(own->choose("study"));
    EXPECT_EQ(platform.log, shown_and_focused());
}

// The handler is registered for the application and looks at the id alone, so an entry called show
// in the menu of another icon triggers it as well. A new menu must not reuse these ids for
// something else.
TEST_F(Tray, TheMenuHandlerServesEveryMenuOfTheApplication) {
    build();
    set_up_tray();
    auto item = MenuItem::with_id("show", "elsewhere", true);
    auto menu = Menu::with_items({*item});
    // The smallest image that will do: one pixel with its four RGBA bytes.
    auto other = TrayIconBuilder("other").icon({std::vector<unsigned char>(4), 1, 1}).menu(*menu).build(*app);
    ASSERT_TRUE(other) << other.error();
    platform.log.clear();
    ASSERT_TRUE(icon_with_id(platform, "other")->choose("show"));
    EXPECT_EQ(platform.log, shown_and_focused());
}

TEST_F(Tray, IconEvents) {
    build();
    set_up_tray();
    using enum MouseButton;
    using enum MouseButtonState;
    // Of all these events just the release of the left button counts. A click delivers a press and
    // a release, so acting on both would ask for the window twice.
    const std::vector<std::pair<TrayIconEvent, bool>> cases = {
        {click(Left, Released), true},
        {click(Left, Pressed), false},
        {click(Right, Pressed), false},
        {click(Right, Released), false},
        {click(Middle, Pressed), false},
        {click(Middle, Released), false},
        {event_of(TrayIconEventKind::DoubleClick, Left), false},
        {event_of(TrayIconEventKind::Enter), false},
        {event_of(TrayIconEventKind::Move), false},
        {event_of(TrayIconEventKind::Leave), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        platform.log.clear();
        own->emit(cases[i].first);
        EXPECT_EQ(platform.log, cases[i].second ? shown_and_focused() : std::vector<std::string>{}) << "case " << i;
    }
    // The plain icon has no handler: a left click on it does nothing.
    platform.log.clear();
    // The handler is tied to the icon it was set up with, unlike the menu handler, which serves
    // the whole application.
    icon_with_id(platform, "main")->emit(click(Left, Released));
    EXPECT_THAT(platform.log, IsEmpty());
}

TEST_F(Tray, WithoutAMainWindowNothingHappens) {
    build();
    set_up_tray();
    app->window("main")->webview_labels = {"chat"};  // the window no longer holds the main web view
    // Both ways in, menu and icon, must cope with a missing main window and ask the platform for
    // nothing.
    for (const char* id : {"show", "study"}) app->tray_icons().dispatch_menu_event(app->handle(), {id});
    own->emit(click(MouseButton::Left, MouseButtonState::Released));
    EXPECT_THAT(platform.log, IsEmpty());
}

// Quitting from the menu is a request that the loop carries out later, so the handler can finish
// first.
TEST(TrayQuit, ExitsWithZeroAfterTheHandlerReturns) {
    FakePlatform platform;
    platform.while_running = [](FakePlatform& p) {
        // The last icon is the program's own, made after the plain one, and holds the quit entry.
        ASSERT_TRUE(p.tray_icons.back()->choose("quit"));
        p.log.push_back("handler returned");
    };
    EXPECT_EQ(kelvaro::run_with(platform), 0);
    auto at = [&](const std::string& line) { return std::find(platform.log.begin(), platform.log.end(), line); };
    // Makes sure "quit" was logged at all, since a missing line would be found at end() and still
    // count as later in the next check.
    ASSERT_NE(at("quit"), platform.log.end());
    EXPECT_LT(at("handler returned"), at("quit"));
    EXPECT_EQ(at("destroy " + main_title), platform.log.end());  // nothing closes the window first
}

// The loop is not run in this test, so a mere request to quit would have nothing to act on it; the
// handler has to end the process itself.
TEST_F(Tray, QuitWithTheLoopGoneEndsTheProcessAtOnce) {
    build();
    set_up_tray();
    // In this style GoogleTest starts the test program again for the child process, which then
    // builds the fixture afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit happens in that child, so the test run itself goes on. The handler is called
    // directly, without the menu.
    EXPECT_EXIT(kelvaro::on_tray_menu_event(app->handle(), {"quit"}), ::testing::ExitedWithCode(0), "");
}

TEST(TraySetupFailure, AFailingStepReturnsItsErrorAndLeavesNoIconOrHandler) {
    // One row removes the default window icon from the manifest, the other makes the platform
    // refuse the icon.
    struct Case {
        bool default_icon;
        std::string platform_failure, error;
    };
    for (const auto& c :
         {Case{false, "", "no default window icon: the image has no pixels"},
          Case{true, "the tray host refused", "failed to create the tray icon `1`: the tray host refused"}}) {
        FakePlatform platform;
        auto m = program_manifest();
        if (!c.default_icon) m.default_window_icon = {nullptr, 0, 0};
        auto app = std::move(*std::move(*kelvaro::groups::builder(platform)).build(std::move(m)));
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        // Set after the build, because the plain icon must be made first; the failure is meant for
        // the program's icon alone.
        platform.fail_tray_icon = c.platform_failure;
        auto r = kelvaro::setup_tray(*app);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        // The plain icon must survive, and the failed one must not stay registered under its
        // generated id.
        EXPECT_THAT(app->tray_icons().ids(), ElementsAre("main"));
        platform.log.clear();
        // A menu handler left behind by the failed setup would show the window here, as the main
        // window does exist.
        app->tray_icons().dispatch_menu_event(app->handle(), {"show"});
        EXPECT_THAT(platform.log, IsEmpty());
    }
}

TEST(TrayShell, EntriesMenusAndIconsRefuseWhatCouldNotBeShownOrToldApart) {
    EXPECT_TRUE(MenuItem::with_id("a", "Mở Kelvaro", true));
    // The byte 0xE1 opens a three-byte UTF-8 sequence, but a space follows it.
    EXPECT_EQ(MenuItem::with_id("a", "M\xe1 x", true).error(), "the text of menu item `a` is not UTF-8");
    // The length is passed explicitly, as the string would otherwise end at the NUL and hold just
    // the a.
    EXPECT_EQ(MenuItem::with_id("a", std::string("a\0b", 3), true).error(),
              "the text of menu item `a` holds a NUL character");
    auto a = *MenuItem::with_id("a", "one", true);
    auto b = *MenuItem::with_id("b", "two", false);
    // Each entry is valid by itself, so the repeated id can be noticed only when the menu is put
    // together.
    EXPECT_EQ(Menu::with_items({a, b, a}).error(), "two menu items have the id `a`");

    FakePlatform platform;
    auto app = std::move(*std::move(*kelvaro::groups::builder(platform)).build(program_manifest()));
    const kelvaro::platform::IconImage pixel{std::vector<unsigned char>(4), 1, 1};
    // The id is already taken because build has made the plain icon under it.
    EXPECT_EQ(TrayIconBuilder("main").icon(pixel).build(*app).error(), "a tray icon with the id `main` already exists");
    EXPECT_EQ(TrayIconBuilder("x").build(*app).error(), "the tray icon `x` has no image");
    // Generated ids never take one in use.
    ASSERT_TRUE(TrayIconBuilder("2").icon(pixel).build(*app));
    std::vector<std::string> generated;
    // The first generated id in the setup tests is 1, so plain counting would run into the 2 taken
    // above on the second round.
    for (int i = 0; i < 2; ++i) {
        auto icon = TrayIconBuilder().icon(pixel).build(*app);
        ASSERT_TRUE(icon) << icon.error();
        generated.push_back((*icon)->id());
    }
    // All four icons must be listed under ids of their own, whatever text the generated ones have.
    EXPECT_THAT(app->tray_icons().ids(), ::testing::UnorderedElementsAre("main", "2", generated[0], generated[1]));
}

}  // namespace
