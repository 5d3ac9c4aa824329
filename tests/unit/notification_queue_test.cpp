// The notification queue against the double's service, which stands for a server that is held busy
// (or hung) as long as a test wants: what waits, what is dropped, what is merged, and stopping.
#include <gtest/gtest.h>

#include "groups/notification/notification_data.hpp"
#include "groups/notification/queue.hpp"
#include "platform/double/fake_notifications.hpp"

using namespace kelvaro;
using namespace kelvaro::groups::notification;
using Pushed = NotificationQueue::Pushed;

namespace {

platform::NotificationRecord note(std::string title, std::string body = "") {
    platform::NotificationRecord r;
    r.title = std::move(title);
    r.body = std::move(body);
    return r;
}

std::vector<std::string> titles(const platform::testing::FakeNotifications& service) {
    std::vector<std::string> out;
    for (const auto& s : service.shown()) out.push_back(s.record.title);
    return out;
}

NotificationQueue::Limits limits(std::size_t capacity) {
    return {.capacity = capacity, .pause = std::chrono::milliseconds(0), .stop_wait = std::chrono::seconds(30)};
}

// While the server is busy with "busy", `pushes` arrive; then it answers again. Each case: what
// push() said, and what reached the server in the end, in order.
TEST(NotificationQueue, WhatWaitsWhileTheServerIsBusy) {
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<platform::NotificationRecord> pushes;
        std::vector<Pushed> pushed;
        std::vector<std::string> shown;  // after "busy"
    };
    const auto q = Pushed::Queued, over = Pushed::QueuedOverOldest, merged = Pushed::Coalesced;
    for (const auto& c : std::vector<Case>{
             {"all fit", 3, {note("a"), note("b"), note("c")}, {q, q, q}, {"a", "b", "c"}},
             {"the oldest go beyond the bound",
              3,
              {note("a"), note("b"), note("c"), note("d"), note("e")},
              {q, q, q, over, over},
              {"c", "d", "e"}},
             {"a burst of one notification shows once",
              3,
              {note("a"), note("a"), note("a"), note("b")},
              {q, merged, merged, q},
              {"a", "b"}},
             {"only the newest waiting one is merged with",
              3,
              {note("a"), note("b"), note("a")},
              {q, q, q},
              {"a", "b", "a"}},
             {"the same title with another body is another notification",
              3,
              {note("a", "1"), note("a", "2"), note("a", "2")},
              {q, q, merged},
              {"a", "a"}},
             {"the one shown is not merged with", 3, {note("busy")}, {q}, {"busy"}},
             {"a merge makes no room",
              2,
              {note("a"), note("b"), note("b"), note("c")},
              {q, q, merged, over},
              {"b", "c"}},
         }) {
        SCOPED_TRACE(c.name);
        platform::testing::FakeNotifications service;
        NotificationQueue queue(service, limits(c.capacity));
        service.hold();
        ASSERT_EQ(queue.push(note("busy")), Pushed::Queued);
        ASSERT_TRUE(service.wait_begun(1));
        std::vector<Pushed> pushed;
        for (const auto& r : c.pushes) pushed.push_back(queue.push(r));
        EXPECT_EQ(pushed, c.pushed);
        service.release();
        ASSERT_TRUE(service.wait_ended(c.shown.size() + 1));
        // A last one after the others: once it is through, nothing else was on its way.
        ASSERT_EQ(queue.push(note("last")), Pushed::Queued);
        ASSERT_TRUE(service.wait_ended(c.shown.size() + 2));
        auto expected = c.shown;
        expected.insert(expected.begin(), "busy");
        expected.push_back("last");
        EXPECT_EQ(titles(service), expected);
    }
}

TEST(NotificationQueue, EachNotificationGetsItsToastText) {
    platform::testing::FakeNotifications service;
    service.major_version = 6;
    NotificationQueue queue(service, limits(4));
    queue.push(note("<a>"));
    ASSERT_TRUE(service.wait_ended(1));
    EXPECT_NE(service.shown()[0].toast.find("ToastText04"), std::string::npos);
    EXPECT_NE(service.shown()[0].toast.find("&lt;a&gt;"), std::string::npos);
}

TEST(NotificationQueue, StoppingEndsTheShowInProgressAndDropsTheRest) {
    platform::testing::FakeNotifications service;
    NotificationQueue queue(service, limits(32));
    service.hold();  // a server that never answers
    queue.push(note("a"));
    ASSERT_TRUE(service.wait_begun(1));
    for (int i = 0; i < 200; ++i) queue.push(note("n" + std::to_string(i)));
    queue.stop();  // returns: the service ended the call it was in
    EXPECT_TRUE(service.stopped());
    EXPECT_EQ(titles(service), std::vector<std::string>{"a"});
    EXPECT_EQ(queue.push(note("late")), Pushed::Refused);
    queue.stop();  // again: nothing more to do
}

TEST(NotificationQueue, StoppingDoesNotWaitForAShowNothingCanEnd) {
    platform::testing::FakeNotifications service;
    service.ignore_stop = true;
    {
        NotificationQueue queue(
            service, {.capacity = 4, .pause = std::chrono::milliseconds(0), .stop_wait = std::chrono::milliseconds(1)});
        service.hold();
        queue.push(note("a"));
        queue.push(note("b"));
        ASSERT_TRUE(service.wait_begun(1));
    }  // the queue is gone while its thread is still held
    service.release();
    ASSERT_TRUE(service.wait_ended(1));
    EXPECT_EQ(titles(service), std::vector<std::string>{"a"});
}

TEST(NotificationText, LongTextsAreCutAtACharacterBoundary) {
    const std::string e = "\xE2\x80\xA6";  // …
    struct Case {
        std::string text;
        std::size_t limit;
        std::string cut;
    };
    for (const auto& c : std::vector<Case>{
             {"", 8, ""},
             {"abcdefgh", 8, "abcdefgh"},
             {"abcdefghi", 8, "abcde" + e},
             {"abcd\xC4\x91gh", 8, "abcd\xC4\x91gh"},      // "đ": 8 bytes in all, kept
             {"abcd\xC4\x91ghi", 8, "abcd" + e},           // "đ" would be split: left out whole
             {"abc\xE1\xBB\x87xyz", 8, "abc" + e},         // "ệ" (3 bytes) too
             {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", 6, e},  // nothing whole fits before the "…"
             {"\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87", 9, "\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87"},
             {"\xE1\xBB\x87\xE1\xBB\x87\xE1\xBB\x87x", 9, "\xE1\xBB\x87\xE1\xBB\x87" + e},
         }) {
        const auto cut = cut_text(c.text, c.limit);
        EXPECT_EQ(cut, c.cut) << c.text;
        EXPECT_LE(cut.size(), c.limit) << c.text;
    }
}

TEST(NotificationText, TheReaderCutsWhatTheNotificationCarries) {
    const std::string e = "\xE2\x80\xA6";
    const std::string big(20 << 20, 'b');
    nlohmann::json options = {{"title", std::string(title_limit + 1, 't')},
                              {"body", big},
                              {"icon", std::string(icon_limit, 'i')},
                              {"sound", "Alarm2" + std::string(sound_limit, ' ')}};
    auto d = NotificationData::from_json(options);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(*d->title, std::string(title_limit - 3, 't') + e);
    EXPECT_EQ(*d->body, std::string(body_limit - 3, 'b') + e);
    EXPECT_EQ(*d->icon, std::string(icon_limit, 'i'));  // at the limit: whole
    EXPECT_EQ(d->sound->size(), sound_limit);
    EXPECT_TRUE(d->sound->ends_with(e));
    // Within the limits, texts are as the page sent them.
    options = {{"title", "Xin chào"}, {"body", std::string(body_limit, 'b')}};
    d = NotificationData::from_json(options);
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(*d->title, "Xin chào");
    EXPECT_EQ(d->body->size(), body_limit);
}

}  // namespace
