/*
 * Runs the program's start, main loop and exit on an in-process platform double and checks the log
 * lines, error texts and exit status that result. Some tests let kelvaro::run_with do everything;
 * others take a builder, add groups or a setup hook, then build and run the application
 * themselves. Faults, the random seed and the while_running callback are set on the double before
 * the step they affect. The callback acts while the loop runs, and a close request or request_exit
 * lets a successful run end. The platform log is the shared record, so most order checks read it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "bridge/bridge.hpp"
#include "groups/groups.hpp"
#include "lib.hpp"
#include "main_window.hpp"
#include "platform/double/fake_platform.hpp"
#include "portable.hpp"
#include "program_fixture.hpp"
#include "shell/builder.hpp"
#include "support/z85.hpp"

using kelvaro::platform::WindowEvent;
using kelvaro::platform::WindowEventKind;
using kelvaro::platform::testing::FakePlatform;
using kelvaro::platform::testing::FakeWindow;
using namespace kelvaro::shell;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using program_fixture::main_title;
using program_fixture::program_manifest;

namespace {

// Records its initialisation and the settings it was handed.
class Recorder final : public Group {
public:
    // The log is kept by reference while the recorder itself moves into the builder, so the vector
    // must outlive the builder and the application. The tests declare it before both.
    Recorder(std::string name, std::vector<std::string>& log, bool fail = false)
        : name_(std::move(name)), log_(log), fail_(fail) {}
    std::string_view name() const override { return name_; }
    // The log entry is written before the failure is returned, so a failing group still leaves its
    // line. A group without settings is logged with null.
    std::expected<void, std::string> initialize(GroupContext& context) override {
        log_.push_back(name_ + " " + context.settings().dump());
        if (fail_) return std::unexpected("cannot read settings");
        // What a group plugs in: a page script and commands of its own.
        context.add_page_script("/* " + name_ + " */");
        // The group's name is the first half of a command's address: args of recorder-b is
        // requested as plugin:recorder-b|args.
        kelvaro::bridge::Commands group(name_);
        // The arguments are copied into the handler because it runs on a later request, after
        // initialize and its context reference are done with.
        group.sync("args", [args = std::vector<std::string>(context.arguments().begin(), context.arguments().end())](
                               kelvaro::bridge::Invocation&) { return kelvaro::bridge::Answer::json(args); });
        context.add_commands(std::move(group));
        return {};
    }

private:
    std::string name_;
    // Shared by the recorders of one test, so that a single vector shows the order between groups.
    std::vector<std::string>& log_;
    bool fail_;
};

// The platform log without the tray requests and the services the groups take, for tests
// of the window and loop order.
std::vector<std::string> without_tray(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    // A line is dropped if "tray" occurs anywhere in it, but "service " counts only at its start.
    // A window title or address containing "tray" would vanish from the result as well.
    for (const auto& line : log)
        if (line.find("tray") == std::string::npos && !line.starts_with("service ")) out.push_back(line);
    return out;
}

// Building alone initialises the groups; the loop is not run here. The updater entry belongs to
// none of the three recorders and does not stop the build.
TEST(RunSequence, IntegrationsInitialiseInRegistrationOrderWithTheirOwnSettings) {
    FakePlatform platform;
    std::vector<std::string> log;
    auto m = program_manifest();
    // Settings listed in another order than registration, one group without settings.
    m.plugins = nlohmann::json::parse(R"({"deep-link": {"d": 3}, "notification": {"n": 2}, "updater": {}})");
    auto builder = kelvaro::groups::builder(platform);
    ASSERT_TRUE(builder);
    builder->group(std::make_unique<Recorder>("global-shortcut", log))
        .group(std::make_unique<Recorder>("notification", log))
        .group(std::make_unique<Recorder>("deep-link", log));
    auto app = std::move(*builder).build(std::move(m));
    ASSERT_TRUE(app) << app.error();
    // nlohmann::json keeps object members sorted by name, so deep-link comes before notification
    // in the settings. The log has them the other way round, which shows that registration decides
    // the order. Each recorder sees its own entry and not the whole plugins object.
    EXPECT_THAT(log, ElementsAre("global-shortcut null", R"(notification {"n":2})", R"(deep-link {"d":3})"));
    // Windows are made when the application runs, so none may be open after build.
    EXPECT_TRUE(platform.open_windows.empty());
}

TEST(RunSequence, IntegrationsPlugInTheirPageScriptsAndCommandsAndReadTheArguments) {
    FakePlatform platform;
    std::vector<std::string> log;
    auto builder = kelvaro::groups::builder(platform);
    builder->group(std::make_unique<Recorder>("recorder-a", log))
        .group(std::make_unique<Recorder>("recorder-b", log))
        .arguments({"/usr/bin/kelvaro", "kelvaro://bài-học/1"});
    auto m = program_manifest();
    // The request below goes to recorder-b, so that group is granted its args command. This must
    // come before build, which takes the manifest over.
    kelvaro::manifest::grant_group(m.permissions, "recorder-b", {"args"});
    auto app = std::move(*builder).build(std::move(m));
    ASSERT_TRUE(app) << app.error();
    // Creating the window directly gives a web view whose scripts can be read without running the
    // loop.
    ASSERT_TRUE((*app)->create_window((*app)->manifest().windows[0]));
    // Injected after the core groups' scripts (the drag regions' last), in registration order.
    const auto& scripts = platform.webviews.at(0)->options.init_scripts;
    // Comparison starts after the first script that mentions the drag attribute, so earlier core
    // scripts may change freely. A further core script added behind it would break the exact match
    // below.
    const auto drag = std::ranges::find_if(
        scripts, [](const auto& s) { return s.find("data-sash-drag-region") != std::string::npos; });
    ASSERT_NE(drag, scripts.end());
    EXPECT_THAT(std::vector<std::string>(drag + 1, scripts.end()), ElementsAre("/* recorder-a */", "/* recorder-b */"));
    // Stays empty until the callback delivers a response, so the assertion after the request also
    // proves that the answer came before handle_scheme_request returned. In the address, %3A and
    // %7C are the encoded colon and bar of plugin:recorder-b|args.
    std::optional<kelvaro::platform::HttpResponse> answer;
    (*app)->bridge().handle_scheme_request("main",
                                           {"POST",
                                            "ipc://localhost/plugin%3Arecorder-b%7Cargs",
                                            {{"Origin", "http://localhost:9003"},
                                             {"Sash-Invoke-Key", (*app)->invoke_key()},
                                             {"Sash-Callback", "1"},
                                             {"Sash-Error", "2"}},
                                            ""},
                                           [&](kelvaro::platform::HttpResponse r) { answer = std::move(r); });
    ASSERT_TRUE(answer);
    // The handler's vector comes back as a JSON array in the original order, with the Vietnamese
    // letters as plain UTF-8 and not as escapes.
    EXPECT_EQ(answer->body, R"(["/usr/bin/kelvaro","kelvaro://bài-học/1"])");
}

// Group b fails, so c must not be initialised at all, although a has already run.
TEST(RunSequence, FirstFailingIntegrationStopsTheBuild) {
    FakePlatform platform;
    std::vector<std::string> log;
    auto builder = kelvaro::groups::builder(platform);
    builder->group(std::make_unique<Recorder>("a", log))
        .group(std::make_unique<Recorder>("b", log, true))
        .group(std::make_unique<Recorder>("c", log));
    auto app = std::move(*builder).build(program_manifest());
    ASSERT_FALSE(app);
    // The build supplies the part that names the group; the text after the colon is what the group
    // itself returned.
    EXPECT_EQ(app.error(), "failed to initialize plugin `b`: cannot read settings");
    EXPECT_THAT(log, ElementsAre("a null", "b null"));
}

TEST(RunSequence, TheInvokeKeyIsTheZ85TextOfSixteenRandomBytes) {
    // A fresh platform serves each seed, and the seeds include both ends of the byte range.
    for (std::uint8_t seed : {0x5a, 0x00, 0xff}) {
        FakePlatform platform;
        platform.random_seed = seed;
        std::array<std::byte, 16> bytes{};
        // The expected key is worked out from a separate fill_random call, so the test relies on
        // the double giving the same bytes to this call and to the builder's.
        ASSERT_TRUE(platform.fill_random(bytes));
        auto builder = kelvaro::groups::builder(platform);
        ASSERT_TRUE(builder);
        // The seed is cast to int for the failure message, as a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(builder->invoke_key(), *kelvaro::support::z85_encode(bytes)) << int(seed);
        // Z85 turns every 4 bytes into 5 characters, so 16 bytes give 16 / 4 * 5 = 20.
        EXPECT_EQ(builder->invoke_key().size(), 20u);
    }
}

TEST(RunSequence, SetupHookRunsAfterTheManifestWindowsExist) {
    FakePlatform platform;
    auto builder = kelvaro::groups::builder(platform);
    // The hook writes into the platform log itself, which places its run among the platform's own
    // lines.
    builder->setup([&](App& app) -> std::expected<void, std::string> {
        platform.log.push_back("setup sees " + std::to_string(app.window_labels().size()) + " window");
        EXPECT_NE(kelvaro::find_main_window(app), nullptr);
        // Ends the run from inside the hook, as no window is closed in this test.
        app.request_exit(0);
        return {};
    });
    auto app = std::move(*builder).build(program_manifest());
    ASSERT_TRUE(app);
    EXPECT_EQ((*app)->run([](RunEvent) {}), 0);
    // The window and its web view come after "run", so they are made once the loop has started,
    // and "quit" follows the hook's line.
    EXPECT_THAT(without_tray(platform.log), ElementsAre("init event loop", "run", "create window " + main_title,
                                                        "create webview main http://localhost:9003/chat",
                                                        "setup sees 1 window", "quit", "loop ended"));
}

TEST(RunSequence, MainWindowHasTheManifestGeometry) {
    FakePlatform platform;
    // The callback gets its turn while run_with is inside the loop, when the main window is
    // already open. A failed ASSERT in it leaves the callback, not the test.
    platform.while_running = [&](FakePlatform& p) {
        auto* w = p.window_titled(main_title);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->options.width, 1280);
        EXPECT_EQ(w->options.height, 860);
        EXPECT_EQ(w->options.min_width, 900);
        EXPECT_EQ(w->options.min_height, 600);
        EXPECT_TRUE(w->options.center && w->options.visible && w->options.focus);
        // Closing the only window is what lets run_with return 0; the log must then show that the
        // window was destroyed.
        w->emit({WindowEventKind::CloseRequested});
    };
    EXPECT_EQ(kelvaro::run_with(platform), 0);
    EXPECT_THAT(platform.log, ::testing::Contains("destroy " + main_title));
}

TEST(RunSequence, TheProgramInitialisesItsIntegrationsInItsOwnOrderBeforeTheLoop) {
    FakePlatform platform;
    platform.while_running = [](FakePlatform& p) {
        p.window_titled(main_title)->emit({WindowEventKind::CloseRequested});
    };
    EXPECT_EQ(kelvaro::run_with(platform), 0);
    // Each group takes its system service while it is initialised.
    std::vector<std::string> services;
    // Reading stops at "run", so a service first taken after the loop starts would be missing from
    // the result. Repeated lines are dropped, which leaves the order of first use.
    for (const auto& line : platform.log) {
        if (line == "run") break;
        if (line.starts_with("service ") && std::ranges::find(services, line) == services.end())
            services.push_back(line);
    }
    EXPECT_THAT(services, ElementsAre("service hot keys", "service notifications", "service scheme registry"));
}

TEST(RunSequence, SetupHookFailureEndsWith101AfterTheWindowExists) {
    FakePlatform platform;
    auto builder = kelvaro::groups::builder(platform);
    builder->setup([](App&) -> std::expected<void, std::string> { return std::unexpected("no tray"); });
    auto app = std::move(*builder).build(program_manifest());
    ::testing::internal::CaptureStderr();
    // A failing hook makes run return 101 and print the hook's text behind a fixed prefix.
    EXPECT_EQ((*app)->run([](RunEvent) {}), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to setup app: error encountered during setup hook: no tray\n");
    // The hook comes after the windows, so its failure cannot prevent the window from having been
    // made.
    EXPECT_THAT(platform.log, ::testing::Contains("create window " + main_title));
}

TEST(RunSequence, WindowCreationFailureEndsWith101) {
    FakePlatform platform;
    // The double's failure text reappears as the tail of the message, behind the label of the
    // window that could not be made.
    platform.fail_window = "no display";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kelvaro::run_with(platform), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to setup app: failed to create window `main`: no display\n");
}

TEST(RunSequence, MissingWebEngineShowsTheNoticeAndNoWindow) {
    FakePlatform platform;
    platform.runtime_present = false;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kelvaro::run_with(platform), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to setup app: Could not find the webview runtime, make sure it is installed\n");
    // The exact list also proves that no window was attempted: the notice takes its place, and the
    // loop still quits and ends in order.
    EXPECT_THAT(without_tray(platform.log),
                ElementsAre("init event loop", "run", "notice Error", "quit", "loop ended"));
}

TEST(RunSequence, EventLoopFailureIsFatalBeforeAnyWindow) {
    FakePlatform platform;
    platform.fail_event_loop = "cannot open the display";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kelvaro::run_with(platform), 101);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("failed to create the event loop: cannot open the display"));
    // The log is compared unfiltered, so it also rules out tray icons and services: the event loop
    // is attempted before either.
    EXPECT_EQ(platform.log, std::vector<std::string>{"init event loop"});
}

#ifdef KELVARO_TEST_HOOKS
TEST(RunSequence, UnreadableDeepLinkSettingsStopTheStart) {
    FakePlatform platform;
    kelvaro::testing::set_env("KELVARO_TEST_FAULT", "deep-link-settings");
    ::testing::internal::CaptureStderr();
    // The environment belongs to the whole process. The status is therefore kept in a local and
    // the variable removed before the checks, or later tests in this process would start with the
    // fault still set.
    const int status = kelvaro::run_with(platform);
    kelvaro::testing::set_env("KELVARO_TEST_FAULT", "");
    EXPECT_EQ(status, 101);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("failed to initialize plugin `deep-link`: data did not match any variant of untagged enum "
                          "DesktopProtocol"));
    EXPECT_TRUE(platform.open_windows.empty());
}
#endif

TEST(Exit, ARequestTakesEffectAfterTheHandlerReturns) {
    FakePlatform platform;
    auto builder = kelvaro::groups::builder(platform);
    builder->setup([&](App& app) -> std::expected<void, std::string> {
        app.request_exit(0);
        platform.log.push_back("handler still running");
        return {};
    });
    auto app = std::move(*builder).build(program_manifest());
    EXPECT_EQ((*app)->run([](RunEvent) {}), 0);
    // Both lines must be present before their order is compared. std::find gives end() for a
    // missing line, so without this check a missing "quit" would still pass as later.
    EXPECT_THAT(platform.log, ::testing::IsSupersetOf({"handler still running", "quit"}));
    auto at = [&](const std::string& s) { return std::find(platform.log.begin(), platform.log.end(), s); };
    EXPECT_LT(at("handler still running"), at("quit"));
}

TEST(Exit, CloseGuardKeepsTheWindowOpen) {
    FakePlatform platform;
    auto builder = kelvaro::groups::builder(platform);
    auto app = std::move(*builder).build(program_manifest());
    // The guard captures this flag by reference, so the callback can lift it between two close
    // requests. The first request must leave the window alive, the second closes it and ends the
    // run.
    bool guarded = true;
    (*app)->add_close_guard([&](const std::string& label) { return guarded && label == "main"; });
    platform.while_running = [&](FakePlatform& p) {
        auto* w = p.window_titled(main_title);
        w->emit({WindowEventKind::CloseRequested});
        EXPECT_FALSE(w->destroyed);
        guarded = false;
        w->emit({WindowEventKind::CloseRequested});
    };
    EXPECT_EQ((*app)->run([](RunEvent) {}), 0);
    EXPECT_TRUE((*app)->window_labels().empty());
}

// Builds the application and its main window without running the loop, so show_main_window can be
// called directly.
class ShowMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto builder = kelvaro::groups::builder(platform);
        app = std::move(*std::move(*builder).build(program_manifest()));
        ASSERT_TRUE(app->create_window(app->manifest().windows[0]));
        // Drops the lines from building and creating the window, leaving the log to what the test
        // itself causes.
        platform.log.clear();
        window = platform.window_titled(main_title);
    }
    // Declared before app so that it is destroyed after it; the application was built on this
    // platform.
    FakePlatform platform;
    std::unique_ptr<App> app;
    // Points at the double's window and does not own it.
    FakeWindow* window = nullptr;
};

TEST_F(ShowMainWindow, ShowsThenFocuses) {
    // Hidden first, so that the visible flag checked at the end must come from the show request.
    window->visible = false;
    kelvaro::show_main_window(app->handle());
    EXPECT_THAT(platform.log, ElementsAre("show " + main_title, "focus " + main_title));
    EXPECT_TRUE(window->visible && window->focused);
}

// A failed show must not cut the sequence short, and the exact log rules out a request to restore
// the minimised window.
TEST_F(ShowMainWindow, FocusIsAskedEvenWhenShowFailsAndMinimisedStaysMinimised) {
    window->fail_show = true;
    window->minimized = true;
    kelvaro::show_main_window(app->handle());
    EXPECT_THAT(platform.log, ElementsAre("show " + main_title, "focus " + main_title));
    EXPECT_TRUE(window->minimized);
}

TEST_F(ShowMainWindow, NothingWithoutAMainWindow) {
    // Two near misses are tried: a second web view beside main, then a label that differs in case.
    // The window's own label stays main, so the second lookup still finds it.
    app->window("main")->webview_labels = {"main", "other"};
    kelvaro::show_main_window(app->handle());
    app->window("main")->webview_labels = {"Main"};
    kelvaro::show_main_window(app->handle());
    EXPECT_TRUE(platform.log.empty());
}

}  // namespace
