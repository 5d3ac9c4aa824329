// Whom a person's act on a notification reaches: the owner document while it lives, the window
// otherwise; and the click tokens that alone let a page bring the window forward.
#include <gtest/gtest.h>

#include "groups/notification/activation.hpp"

using namespace kelvaro::groups::notification;
using namespace std::chrono_literals;
using Clock = Activations::Clock;

namespace {

// Gives the empty string when the outcome is not a Tell, so a comparison with a real token fails
// as an ordinary mismatch; a Tell whose message lacks "token" throws from at() instead.
std::string token_of(const std::variant<Activations::BringForward, Activations::Tell>& outcome) {
    const auto* tell = std::get_if<Activations::Tell>(&outcome);
    return tell ? tell->message.at("token").get<std::string>() : std::string();
}

}  // namespace

TEST(NotificationActivations, ClicksReachTheLivingOwnerElseBringTheWindowForward) {
    // The unowned notification takes neither of the two places: it is added first, yet both owned
    // ones added after it must still reach their owners below.
    Activations table({.capacity = 2, .click_life = 10s, .pending_clicks = 4});
    const auto t0 = Clock::now();
    const auto unowned = table.add(std::nullopt);
    const auto owned = table.add(Activations::Owner{"main", 7});
    const auto other_view = table.add(Activations::Owner{"side", 9});

    EXPECT_TRUE(std::holds_alternative<Activations::BringForward>(table.click(unowned, t0, "a")));
    EXPECT_TRUE(std::holds_alternative<Activations::BringForward>(table.click(999, t0, "b"))) << "unknown key";
    auto told = table.click(owned, t0, "c");
    ASSERT_TRUE(std::holds_alternative<Activations::Tell>(told));
    EXPECT_EQ(std::get<Activations::Tell>(told).owner.callback, 7U);
    EXPECT_EQ(std::get<Activations::Tell>(told).message, (nlohmann::json{{"event", "click"}, {"token", "c"}}));

    // The document of "main" ends: its notification has no owner, the other web view's keeps its own.
    table.forget_webview("main");
    EXPECT_TRUE(std::holds_alternative<Activations::BringForward>(table.click(owned, t0, "d")));
    // Token "c" was issued at t0 and is asked for at t0, well within its 10 s, so it is
    // forget_webview() and not age that voids it.
    EXPECT_FALSE(table.take_click("main", "c", t0)) << "the ended document's token is void";
    EXPECT_EQ(token_of(table.click(other_view, t0, "e")), "e");

    // A closing is told once and forgets the notification.
    auto closed = table.close(other_view);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->message, (nlohmann::json{{"event", "close"}}));
    EXPECT_FALSE(table.close(other_view));
    EXPECT_TRUE(std::holds_alternative<Activations::BringForward>(table.click(other_view, t0, "f")));

    // Beyond the capacity the oldest owned notification goes.
    const auto first = table.add(Activations::Owner{"main", 1});
    // The earlier owned entries are gone by now, one through forget_webview() and one through
    // close(), so callbacks 1 and 2 fill the two places and 3 pushes out the first, whose click
    // then falls back to the window.
    table.add(Activations::Owner{"main", 2});
    table.add(Activations::Owner{"main", 3});
    EXPECT_TRUE(std::holds_alternative<Activations::BringForward>(table.click(first, t0, "g")));
}

TEST(NotificationActivations, AClickTokenIsGoodOnceForItsWebViewWhileRecent) {
    const auto t0 = Clock::now();
    struct Case {
        const char* name;
        std::string webview;
        std::string token;
        Clock::time_point at;
        bool taken;
        bool left;  // the click's token is still good afterwards
    };
    const std::vector<Case> cases = {
        {"its web view, at once", "main", "t", t0, true, false},
        {"its web view, at the end of its life", "main", "t", t0 + 10s, true, false},
        {"too late", "main", "t", t0 + 11s, false, false},
        {"another web view", "side", "t", t0, false, true},
        {"a made-up token", "main", "x", t0, false, true},
        {"an empty token", "main", "", t0, false, true},
    };
    for (const auto& c : cases) {
        // A new table for each case, because a successful take uses the token up.
        Activations table({.capacity = 8, .click_life = 10s, .pending_clicks = 4});
        const auto key = table.add(Activations::Owner{"main", 1});
        ASSERT_EQ(token_of(table.click(key, t0, "t")), "t");
        EXPECT_EQ(table.take_click(c.webview, c.token, c.at), c.taken) << c.name;
        // Asked at t0 whatever time the case itself used. After the try at t0 + 11s this must fail
        // too, though at t0 the token would still be in its life: a late try uses it up, while a
        // wrong web view or a wrong token leaves it in place.
        EXPECT_EQ(table.take_click("main", "t", t0), c.left) << c.name << ": a token is good once";
    }
    // Tokens are fresh 128-bit words.
    EXPECT_EQ(Activations::new_token().size(), 32U);
    EXPECT_NE(Activations::new_token(), Activations::new_token());
}

TEST(NotificationActivations, OnlyTheNewestClicksHoldTokens) {
    Activations table({.capacity = 8, .click_life = 10s, .pending_clicks = 2});
    const auto t0 = Clock::now();
    const auto key = table.add(Activations::Owner{"main", 1});
    table.click(key, t0, "one");
    table.click(key, t0 + 1s, "two");
    table.click(key, t0 + 2s, "three");
    // Three clicks compete for two places: "one" is 2 s old out of 10 s, so the bound on pending
    // clicks drops it, not its age. One key serves for the three, since a click, unlike close(),
    // keeps the notification.
    EXPECT_FALSE(table.take_click("main", "one", t0 + 2s));
    EXPECT_TRUE(table.take_click("main", "two", t0 + 2s));
    EXPECT_TRUE(table.take_click("main", "three", t0 + 2s));
}
