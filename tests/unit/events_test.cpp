/*
 * Checks how an emitted event finds its listeners. The first tests call plain functions: a scope
 * against a target, event names, and targets read from and written to JSON. The Registry fixture
 * then drives an Events object whose delivery callback notes the script instead of running it in a
 * page, so a test registers listeners, emits, and compares the recorded deliveries. The ids
 * returned by listen tie both ends together: the delivery script carries them and unlisten takes
 * them. Host listeners draw ids from the same sequence but are called directly with the serialised
 * payload.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge/events.hpp"

using namespace kelvaro::bridge;
using testing::ElementsAre;
using Kind = EventTarget::Kind;

namespace {

// Listeners of every kind, for "main" and for "other".
const std::vector<std::pair<std::string, EventTarget>> listeners = {
    {"Any", {Kind::Any, ""}},
    {"App", {Kind::App, ""}},
    {"AnyLabel:main", {Kind::AnyLabel, "main"}},
    {"Window:main", {Kind::Window, "main"}},
    {"Webview:main", {Kind::Webview, "main"}},
    {"WebviewWindow:main", {Kind::WebviewWindow, "main"}},
    {"AnyLabel:other", {Kind::AnyLabel, "other"}},
    {"Window:other", {Kind::Window, "other"}},
    {"Webview:other", {Kind::Webview, "other"}},
    {"WebviewWindow:other", {Kind::WebviewWindow, "other"}},
};

// Tries the scope on the table's targets in order and joins the names that match with spaces, so
// the expected strings below must keep the table's order.
std::string heard_by(const EmitScope& scope) {
    std::string out;
    for (const auto& [name, target] : listeners)
        if (scope_matches(scope, target)) out += (out.empty() ? "" : " ") + name;
    return out;
}

// A scope made by to() with Kind::Window also reaches AnyLabel listeners of that label but not
// WebviewWindow ones; to_window() is the reverse, reaching Window and WebviewWindow but not
// AnyLabel. to_webview() differs from Kind::Webview in the same way. An Any listener hears every
// row, even the label "nobody".
TEST(EventTargets, WhoHearsWhichEmit) {
    const std::string all =
        "Any App AnyLabel:main Window:main Webview:main WebviewWindow:main AnyLabel:other Window:other Webview:other "
        "WebviewWindow:other";
    const std::pair<EmitScope, std::string> table[] = {
        {EmitScope::everyone(), all},
        {EmitScope::to({Kind::Any, ""}), all},
        {EmitScope::to({Kind::App, ""}), "Any App"},
        {EmitScope::to({Kind::AnyLabel, "main"}), "Any AnyLabel:main Window:main Webview:main WebviewWindow:main"},
        {EmitScope::to({Kind::Window, "main"}), "Any AnyLabel:main Window:main"},
        {EmitScope::to({Kind::Webview, "main"}), "Any AnyLabel:main Webview:main"},
        {EmitScope::to({Kind::WebviewWindow, "main"}), "Any AnyLabel:main WebviewWindow:main"},
        {EmitScope::to({Kind::Window, "other"}), "Any AnyLabel:other Window:other"},
        {EmitScope::to({Kind::Window, "nobody"}), "Any"},
        {EmitScope::to_window("main"), "Any Window:main WebviewWindow:main"},
        {EmitScope::to_webview("main"), "Any Webview:main WebviewWindow:main"},
        {EmitScope::to_webview("other"), "Any Webview:other WebviewWindow:other"},
    };
    // The kinds are printed as numbers, and both labels are printed because a scope keeps its own
    // label apart from its target's.
    for (const auto& [scope, expected] : table)
        EXPECT_EQ(heard_by(scope), expected) << "scope kind " << int(scope.kind) << " target kind "
                                             << int(scope.target.kind) << " " << scope.target.label << scope.label;
}

// The four marks are hyphen, slash, colon and underscore. The empty name passes, as do digits and
// number letters outside ASCII.
TEST(EventNames, LettersAndDigitsOfAnyScriptAndFourMarks) {
    for (std::string_view ok : {"", "a", "ns:a/b_c-1", "sash://close-requested", "học_tiếng_Đức", "日本語", "٣٤", "Ⅻ"})
        EXPECT_TRUE(is_valid_event_name(ok)) << ok;
    // The delivery script puts the name between single quotes, where a quote, backslash or newline
    // would end or change the literal. The last two are malformed UTF-8: a byte that cannot occur,
    // and a lead byte with nothing after it.
    for (std::string_view bad : {"a b", "a.b", "a'b", "a\"b", "a\\b", "a\nb", "a+b", "😀", "\xff", "a\xc3"})
        EXPECT_FALSE(is_valid_event_name(bad)) << bad;
}

TEST(EventTargets, ReadFromThePageWithArgumentErrors) {
    using nlohmann::json;
    // Any carries no label, so the one given is dropped and the result equals a target with an
    // empty label.
    EXPECT_EQ(EventTarget::from_json(json{{"kind", "Any"}, {"label", "ignored"}}), (EventTarget{Kind::Any, ""}));
    EXPECT_EQ(EventTarget::from_json(json{{"kind", "WebviewWindow"}, {"label", "main"}}),
              (EventTarget{Kind::WebviewWindow, "main"}));
    // Kinds are matched with their case, so "window" is unknown. A label is demanded only where
    // the kind uses one, and it must be a string.
    const std::pair<json, std::string> errors[] = {
        {json{{"label", "main"}}, "missing field `kind`"},
        {json{{"kind", "window"}, {"label", "main"}},
         "unknown variant `window`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
        {json{{"kind", "Webview"}}, "missing field `label`"},
        {json{{"kind", "AnyLabel"}, {"label", 1}}, "invalid type: integer `1`, expected a string"},
        {json{{"kind", 3}}, "invalid type: integer `3`, expected a string"},
        {json("Any"), "invalid type: string \"Any\", expected an event target"},
    };
    for (const auto& [value, text] : errors) EXPECT_EQ(EventTarget::from_json(value).error(), text) << value;
    // Writing mirrors reading: the label appears for Window and is left out for App.
    EXPECT_EQ((EventTarget{Kind::Window, "main"}.to_json()), (nlohmann::json{{"kind", "Window"}, {"label", "main"}}));
    EXPECT_EQ((EventTarget{Kind::App, ""}.to_json()), (nlohmann::json{{"kind", "App"}}));
}

// A registry whose deliveries are recorded as "<web view>: <script>", and which can refuse one web view.
struct Registry : testing::Test {
    std::vector<std::string> delivered;
    std::string refuse;
    // The callback reads refuse at each delivery, so a test can set it after its listeners are
    // registered. A refused delivery returns before the push, which keeps delivered to those that
    // started.
    Events events{[this](const std::string& webview, std::string script) -> std::expected<void, std::string> {
        if (webview == refuse) return std::unexpected("web view " + webview + " is gone");
        delivered.push_back(webview + ": " + script);
        return {};
    }};
    // Scripts handed over while listening go here, so delivered holds what emits produced and
    // nothing else.
    std::vector<std::string> page_scripts;

    std::uint32_t listen(const std::string& webview, const std::string& event, EventTarget target) {
        auto id =
            events.listen(webview, event, target, 77, [this](std::string script) -> std::expected<void, std::string> {
                page_scripts.push_back(std::move(script));
                return {};
            });
        EXPECT_TRUE(id);
        return *id;
    }
    // Builds the expected text with the registry's own delivery_script; the literal form of that
    // script is pinned once, in the first Registry test.
    static std::string to(const std::string& webview, std::string_view event, std::string_view payload,
                          std::vector<std::uint32_t> ids) {
        return webview + ": " + Events::delivery_script(event, payload, ids);
    }
};

TEST_F(Registry, EmitsReachEachWebViewWithListenersOfTheNameWithTheMatchingIdsInRecordOrder) {
    const auto a = listen("b-view", "m", {Kind::App, ""});
    const auto b = listen("a-view", "m", {Kind::Window, "main"});
    const auto c = listen("b-view", "m", {Kind::Any, ""});
    const auto host = events.listen_host("m", {Kind::Any, ""}, [](auto&, auto&) {});
    const auto d = listen("c-view", "other-name", {Kind::Any, ""});
    // One counter serves all web views, event names and host listeners, so an id is unique in the
    // registry.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(host, a + 3);
    EXPECT_EQ(d, a + 4);

    // Of the records named "m", b (Window main) and c (Any) match and a (App) does not. a-view is
    // served first although b-view listened first, and c-view, which knows only another name, gets
    // nothing.
    ASSERT_TRUE(events.emit(EmitScope::to({Kind::Window, "main"}), "m", {{"n", 1}}));
    EXPECT_THAT(delivered, ElementsAre(to("a-view", "m", R"({"n":1})", {b}), to("b-view", "m", R"({"n":1})", {c})));
    // The guard "fn &&" turns the script into a no-op in a page where the listener function is not
    // defined.
    EXPECT_EQ(delivered[0],
              "a-view: (function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'm', payload: {\"n\":1}}, [" +
                  std::to_string(b) + "]) })()");

    // A web view whose records do not match still gets a delivery, with no ids.
    delivered.clear();
    ASSERT_TRUE(events.emit(EmitScope::to({Kind::App, ""}), "m", nullptr));
    EXPECT_THAT(delivered, ElementsAre(to("a-view", "m", "null", {}), to("b-view", "m", "null", {a, c})));
}

TEST_F(Registry, UnlistenForgetsTheListenerEverywhereAndANameWithoutListenersGetsNoDelivery) {
    const auto a = listen("one", "m", {Kind::Any, ""});
    const auto b = listen("two", "m", {Kind::Any, ""});
    // The name and the id must both fit. Once a is gone, web view "one" has no record of "m" and
    // is skipped entirely, unlike a web view whose records merely fail to match.
    events.unlisten("m", a);
    events.unlisten("m", 999999);  // unknown: nothing changes
    events.unlisten("other", b);   // another name: nothing changes
    ASSERT_TRUE(events.emit("m", 1));
    EXPECT_THAT(delivered, ElementsAre(to("two", "m", "1", {b})));
    events.unlisten("m", b);
    delivered.clear();
    // An emit that nobody listens to still succeeds.
    ASSERT_TRUE(events.emit("m", 1));
    EXPECT_TRUE(delivered.empty());
}

TEST_F(Registry, TheFirstDeliveryThatCannotStartEndsTheEmit) {
    listen("a", "m", {Kind::Any, ""});
    listen("b", "m", {Kind::Any, ""});
    listen("c", "m", {Kind::Any, ""});
    int host_heard = 0;
    events.listen_host("m", {Kind::Any, ""}, [&](auto&, auto&) { ++host_heard; });
    refuse = "b";
    // "a" is delivered, "b" refuses, "c" is never tried, and the callback's own error text comes
    // back from emit. The host listener is not called either.
    EXPECT_EQ(events.emit("m", 1).error(), "web view b is gone");
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].starts_with("a: "));
    EXPECT_EQ(host_heard, 0);
}

TEST_F(Registry, AListenWhoseScriptCannotStartRecordsNothing) {
    // The callback's error becomes the result of listen. With no record left, the emit below has
    // nothing to deliver to, although the target was Any.
    auto failed = events.listen("a", "m", {Kind::Any, ""}, 1, [](std::string) -> std::expected<void, std::string> {
        return std::unexpected("gone");
    });
    EXPECT_EQ(failed.error(), "gone");
    ASSERT_TRUE(events.emit("m", 1));
    EXPECT_TRUE(delivered.empty());
    EXPECT_FALSE(events.has_window_listener("m", ""));
}

TEST_F(Registry, ADocumentKeepsListeningWithinItsBudget) {
    using kelvaro::bridge::max_document_listeners;
    using kelvaro::bridge::max_listener_text;
    // Returns the whole result, unlike the fixture's listen, so that refusals can be read. A label
    // selects a Window target, which makes its bytes count.
    auto page_listen = [&](const std::string& webview, const std::string& event, const std::string& label = "") {
        return events.listen(webview, event, {label.empty() ? Kind::Any : Kind::Window, label}, 1,
                             [](std::string) -> std::expected<void, std::string> { return {}; });
    };
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < max_document_listeners; ++i) {
        // The names alternate, which shows that the budget counts a web view's listeners across
        // events. The first, at i = 0, is registered under "b", the name needed to remove it
        // later.
        auto id = page_listen("main", i % 2 ? "a" : "b");
        ASSERT_TRUE(id);
        if (i == 0) first = *id;
    }
    EXPECT_EQ(events.listener_count("main"), max_document_listeners);
    EXPECT_EQ(page_listen("main", "c").error(), "a page may hold at most 10000 listeners");
    EXPECT_TRUE(page_listen("other", "c"));  // another web view's document has its own budget
    // Removing one listener frees one place, so the same call that was just refused now succeeds.
    events.unlisten("b", first);
    EXPECT_TRUE(page_listen("main", "c"));
    // One listener's texts: the event name and the target label together.
    events.forget_webview("main");
    EXPECT_EQ(events.listener_count("main"), 0u);
    // "main" takes 4 bytes: 4092 + 4 = 4096 is accepted, while 4093 + 4 = 4097 is refused and
    // leaves the count at 1.
    EXPECT_TRUE(page_listen("main", std::string(max_listener_text - 4, 'e'), "main"));
    EXPECT_EQ(page_listen("main", std::string(max_listener_text - 3, 'e'), "main").error(),
              "a listener's event name and target label may hold at most 4096 bytes together");
    EXPECT_EQ(events.listener_count("main"), 1u);
}

TEST_F(Registry, HostListenersHearMatchingEmitsWithTheSerialisedPayload) {
    std::vector<std::string> heard;
    const auto id = events.listen_host(
        "m", {Kind::Window, "main"},
        [&](const std::string& event, const std::string& payload) { heard.push_back(event + " " + payload); });
    // Text that is not UTF-8 (a file name) is repaired, not thrown on.
    ASSERT_TRUE(events.emit(EmitScope::to_window("main"), "m", {{"path", "/tmp/a\xff"}}));
    // to_webview() does not reach a Window target, so payload 2 is not heard; AnyLabel with the
    // same label does, so 3 is.
    ASSERT_TRUE(events.emit(EmitScope::to_webview("main"), "m", 2));
    ASSERT_TRUE(events.emit(EmitScope::to({Kind::AnyLabel, "main"}), "m", 3));
    ASSERT_TRUE(events.emit("other", 4));
    events.unlisten_host(id);
    ASSERT_TRUE(events.emit("m", 5));
    // The stray byte FF arrives as the replacement character U+FFFD, three bytes in UTF-8.
    EXPECT_THAT(heard, ElementsAre("m {\"path\":\"/tmp/a\xef\xbf\xbd\"}", "m 3"));
    EXPECT_TRUE(delivered.empty());
    // emit checks the name before anything else matters: the space alone makes it fail.
    EXPECT_EQ(events.emit("a b", 1).error(), invalid_event_name_text);
}

TEST_F(Registry, CloseListenersAreThoseTargetingTheWindow) {
    listen("main", "close", {Kind::AnyLabel, "main"});
    listen("main", "close", {Kind::Webview, "main"});
    listen("main", "close", {Kind::Any, ""});
    listen("main", "other", {Kind::Window, "main"});
    // AnyLabel, Webview and Any do not count here even though an emit could reach them, and the
    // Window listener is for another event.
    EXPECT_FALSE(events.has_window_listener("close", "main"));
    // What counts is the target, not the web view that holds the listener: this one is held by
    // "elsewhere".
    const auto w = listen("elsewhere", "close", {Kind::WebviewWindow, "main"});
    EXPECT_TRUE(events.has_window_listener("close", "main"));
    EXPECT_FALSE(events.has_window_listener("close", "other"));
    events.unlisten("close", w);
    listen("main", "close", {Kind::Window, "main"});
    EXPECT_TRUE(events.has_window_listener("close", "main"));
}

}  // namespace
