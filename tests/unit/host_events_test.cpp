/*
 * Drives an application built on a fake platform by emitting window and web view events by hand,
 * then reads back the scripts its page was given and the platform's log. Some tests open the main
 * window directly. Others let the application's own run make it and act from inside the loop
 * through a hook on the fake. Scripts are queued rather than evaluated at once, so a test drains
 * the platform before it reads them. Expected deliveries name exact listener ids, which proves
 * both who was reached and who was not.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge/bridge.hpp"
#include "groups/groups.hpp"
#include "platform/double/fake_platform.hpp"
#include "shell/builder.hpp"
#include "tray.hpp"

using namespace kelvaro;
using bridge::EmitScope;
using bridge::Events;
using bridge::EventTarget;
using platform::WebViewEvent;
using platform::WebViewEventKind;
using platform::WindowEvent;
using platform::WindowEventKind;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The application with its main window made by hand (outside the loop) and the events it emits.
struct HostEvents : testing::Test {
    // Declared before the application so that it outlives it: members are destroyed in reverse
    // order.
    platform::testing::FakePlatform platform;
    std::unique_ptr<shell::App> app;
    std::vector<std::string> created;  // what a host listener heard of new windows and web views

    void SetUp() override {
        app = std::move(*std::move(*kelvaro::groups::builder(platform)).build(*manifest::build_manifest()));
        // Both listeners are in place before any window exists, so the main window's own creation
        // is recorded.
        for (const char* name : {"sash://window-created", "sash://webview-created"})
            events().listen_host(
                name, {}, [this](const std::string& e, const std::string& p) { created.push_back(e + " " + p); });
    }
    // A failed assertion here returns only from this helper; the calling test goes on.
    void open_main() { ASSERT_TRUE(app->create_window(app->manifest().windows[0])); }
    Events& events() { return app->bridge().events(); }
    // This and view() throw until a window has been made, so call them after open_main() or from
    // inside the loop.
    platform::testing::FakeWindow& window() { return *platform.open_windows.at(0); }
    platform::testing::FakeWebView& view() { return *platform.webviews.at(0); }
    // Searches the whole log since the fixture was made, so one destroyed window keeps this true
    // for the rest of the test.
    bool destroyed() const {
        return std::any_of(platform.log.begin(), platform.log.end(),
                           [](auto& line) { return line.starts_with("destroy "); });
    }
    // A page listener of the main web view, filed as the listen command files it.
    std::uint32_t listen(const std::string& event, EventTarget target) {
        // The callback reports success without touching the page. The id returned is what delivery
        // scripts list and what unlisten takes.
        return *events().listen("main", event, target, 5,
                                [](std::string) -> std::expected<void, std::string> { return {}; });
    }
};

TEST_F(HostEvents, WindowAndWebViewEventsReachTheirListenersWithTheirPayloads) {
    open_main();
    EXPECT_THAT(created,
                ElementsAre(R"(sash://window-created {"label":"main"})", R"(sash://webview-created {"label":"main"})"));
    // Twice the main window's 1280 by 860, as a move to a display of scale 2 would report it.
    WindowEvent scale{WindowEventKind::ScaleFactorChanged, 0, 0, 2560, 1720};
    scale.scale_factor = 2;
    WindowEvent dark{WindowEventKind::ThemeChanged};
    dark.dark = true;
    const WebViewEvent enter{WebViewEventKind::DragEnter, {}, {"/tmp/bài 1.txt", "/b"}, 30, 40};
    // No paths are given here, and the expected payload leaves the member out rather than sending
    // an empty list.
    const WebViewEvent over{WebViewEventKind::DragOver, {}, {}, 31, 41};
    const WebViewEvent drop{WebViewEventKind::DragDrop, {}, {"/b"}, 32, 42};
    struct Case {
        std::variant<WindowEvent, WebViewEvent> happens;
        std::string event, payload;
    };
    const Case cases[] = {
        {WindowEvent{WindowEventKind::Resized, 0, 0, 1000, 700}, "resize", R"({"height":700,"width":1000})"},
        {WindowEvent{WindowEventKind::Moved, -5, 30}, "move", R"({"x":-5,"y":30})"},
        {WindowEvent{WindowEventKind::Focused}, "focus", "null"},
        {WindowEvent{WindowEventKind::Unfocused}, "blur", "null"},
        {scale, "scale-change", R"({"scaleFactor":2.0,"size":{"height":1720,"width":2560}})"},
        {dark, "theme-changed", R"("dark")"},
        {WindowEvent{WindowEventKind::ThemeChanged}, "theme-changed", R"("light")"},
        {enter, "drag-enter", R"({"paths":["/tmp/bài 1.txt","/b"],"position":{"x":30,"y":40}})"},
        {over, "drag-over", R"({"position":{"x":31,"y":41}})"},
        {drop, "drag-drop", R"({"paths":["/b"],"position":{"x":32,"y":42}})"},
        {WebViewEvent{WebViewEventKind::DragLeave}, "drag-leave", "null"},
    };
    for (const auto& c : cases) {
        const std::string name = "sash://" + c.event;
        // Window events go to the window, web view events to the web view; both reach a
        // WebviewWindow listener, neither an AnyLabel one.
        const auto id = listen(name, {EventTarget::Kind::WebviewWindow, "main"});
        // Must stay silent: its id is missing from the one script expected below.
        const auto other = listen(name, {EventTarget::Kind::AnyLabel, "main"});
        // Drops whatever opening the window or the previous case evaluated, so the exact match
        // below sees this case alone.
        view().evaluated.clear();
        if (auto* e = std::get_if<WindowEvent>(&c.happens)) window().emit(*e);
        else view().options.on_event(std::get<WebViewEvent>(c.happens));
        platform.drain();
        // Exactly one script with exactly one id, so a second delivery or an extra listener fails
        // the case.
        EXPECT_THAT(view().evaluated, ElementsAre(Events::delivery_script(name, c.payload, {id}))) << c.event;
        // theme-changed occurs twice in the table; listeners left over from the first would appear
        // in the second's script.
        events().unlisten(name, id);
        events().unlisten(name, other);
    }
}

TEST_F(HostEvents, AWindowListenerOfCloseRequestsKeepsTheWindowOpenAndStillHearsTheRequest) {
    // Runs while the application's loop is running. The main window exists by then, so open_main()
    // is not called.
    platform.while_running = [&](platform::testing::FakePlatform& p) {
        const auto id = listen("sash://close-requested", {EventTarget::Kind::Window, "main"});
        view().evaluated.clear();
        window().emit({WindowEventKind::CloseRequested});
        p.drain();
        EXPECT_FALSE(destroyed());
        EXPECT_THAT(view().evaluated, ElementsAre(Events::delivery_script("sash://close-requested", "null", {id})));

        // Listeners that do not target the window hold nothing back.
        events().unlisten("sash://close-requested", id);
        // Both carry the window's label, yet with the Window listener gone the next close request
        // goes through.
        listen("sash://close-requested", {EventTarget::Kind::AnyLabel, "main"});
        listen("sash://close-requested", {EventTarget::Kind::Webview, "main"});
        window().emit({WindowEventKind::CloseRequested});
    };
    EXPECT_EQ(app->run([](shell::RunEvent) {}), 0);
    // Checked after the loop has returned, because the second request is not drained inside the
    // hook.
    EXPECT_TRUE(destroyed());
}

TEST_F(HostEvents, TheTrayQuitEndsTheProgramWhileAPageHoldsTheWindow) {
    platform.while_running = [&](platform::testing::FakePlatform&) {
        listen("sash://close-requested", {EventTarget::Kind::WebviewWindow, "main"});
        window().emit({WindowEventKind::CloseRequested});
        // Calls the program's tray handler directly with the id of its quit entry, just after a
        // held close request.
        on_tray_menu_event(app->handle(), {"quit"});
    };
    EXPECT_EQ(app->run([](shell::RunEvent) {}), 0);
    // The loop ended with 0 although the window was never destroyed, so quitting does not depend
    // on the page letting the window close.
    EXPECT_FALSE(destroyed());
}

TEST_F(HostEvents, ListenFilesTheListenerInThePageBeforeAnsweringAndFailsWithoutAWebView) {
    open_main();
    // Sends a raw message as the page would, with 11 as the callback for success and 22 for an
    // error, and returns the scripts that this call alone caused.
    auto call = [&](nlohmann::json payload) {
        view().evaluated.clear();
        nlohmann::json m = {{"cmd", "plugin:event|listen"},
                            {"callback", 11},
                            {"error", 22},
                            {"payload", payload},
                            {"__sashInvokeKey", app->invoke_key()}};
        app->bridge().handle_message("main", m.dump(), "http://localhost:9003/chat");
        platform.drain();
        return view().evaluated;
    };
    const nlohmann::json listen_m = {{"event", "m"}, {"target", {{"kind", "Any"}}}, {"handler", 9}};
    // Two scripts in a fixed order: the first files the listener in the page, the second answers
    // callback 11. Were they swapped, the page would hold an id it has no listener for.
    auto ok = call(listen_m);
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_THAT(ok[0], HasSubstr("__internal_unstable_listeners_object_id__"));
    EXPECT_THAT(ok[1], HasSubstr(".deliver([11, "));

    // Without its web view the listen fails, and its error answer has no page to go to.
    view().alive = false;
    EXPECT_THAT(call(listen_m), testing::IsEmpty());
    view().alive = true;
    view().evaluated.clear();
    ASSERT_TRUE(events().emit("m", 1));
    platform.drain();
    // Takes the listener id out of the answer: "([11, " is six characters long, and stoul stops at
    // the first character that is not a digit.
    const auto first = std::stoul(ok[1].substr(ok[1].find("([11, ") + 6));
    // Only the first id is listed, so the failed listen left no listener behind.
    EXPECT_THAT(view().evaluated, ElementsAre(Events::delivery_script("m", "1", {std::uint32_t(first)})));
}

}  // namespace
