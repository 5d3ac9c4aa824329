// What a page or frame cannot do through the bridge: pass for local content, read another's cached
// answers, overrun the size limits, or end the process.
#include <gmock/gmock.h>

#include <set>
#include <stdexcept>

#include "bridge/delivery.hpp"
#include "bridge/scripts.hpp"
#include "bridge_fixture.hpp"
#include "manifest/permissions.hpp"

using namespace kelvaro;
using testing::HasSubstr;

namespace {

// Replacing one name after another would give other results. In the second row, __X__ first would
// make "__Y__ __Y__", and __Y__ next "__X__ __X__"; a single pass over the source gives "__X__
// __Y__", because inserted text is not searched again.
TEST(PagePlaceholders, AreFilledInOnePassEveryOccurrenceOfEach) {
    struct Case {
        std::string source;
        std::initializer_list<std::pair<std::string_view, std::string_view>> values;
        std::string filled;
    };
    // An array, not a vector: the lists' elements live as long as the cases that hold them.
    const Case cases[] = {
        // a value that names a later placeholder stays as it is
        {"a __X__ b __Y__", {{"__X__", "__Y__"}, {"__Y__", "y"}}, "a __Y__ b y"},
        {"__Y__ __X__", {{"__X__", "__Y__"}, {"__Y__", "__X__"}}, "__X__ __Y__"},
        {"__X__+__X__+__X__", {{"__X__", "1"}}, "1+1+1"},
        {"__XY__ __X__", {{"__X__", "1"}, {"__XY__", "2"}}, "2 1"},
        {"no placeholders", {{"__X__", "1"}}, "no placeholders"},
        {"", {{"__X__", "1"}}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bridge::fill_placeholders(c.source, c.values), c.filled) << c.source;
    }
    // The invoke key is one value: a key that reads like a placeholder stays a key.
    const auto scripts = bridge::bridge_scripts("__OS_NAME__", "linux", "main", "main", false);
    // With repeated passes this key would have turned into "linux", and calls made with it would
    // not match the real one.
    EXPECT_THAT(scripts[1], HasSubstr(R"(var invokeKey = "__OS_NAME__";)"));
    EXPECT_THAT(scripts[1], HasSubstr(R"(var osName = "linux";)"));
}

// The asset origin counts as the program's own, so the program answers for it itself, every
// request "not found" (it packages no page assets): none goes out to whatever serves that name.
TEST_F(Routing, TheAssetSchemeIsServedByTheProgramAndHasNothing) {
    const auto& schemes = view->options.schemes;
    // schemes holds pairs of a name and a handler; the projection compares the names only.
    const auto asset = std::ranges::find(schemes, std::string("asset"), [](const auto& s) { return s.first; });
    ASSERT_NE(asset, schemes.end());
    for (const std::string method : {"GET", "POST", "OPTIONS"}) {
        std::optional<HttpResponse> answer;
        // The handler is called directly and there is no drain before the check, so it has to
        // answer before it returns.
        asset->second(HttpRequest{method, "http://asset.localhost/index.html", {}, ""},
                      [&](HttpResponse r) { answer = std::move(r); });
        ASSERT_TRUE(answer) << method;
        EXPECT_EQ(answer->status, 404) << method;
        EXPECT_EQ(answer->body, "not found: this program serves no assets");
    }
}

TEST_F(Routing, OnlyThePagesOriginAndTheAssetOriginInTheBackendsFormAreLocal) {
    struct Case {
        platform::CustomSchemeForm form;
        std::string url;
        bool local;
    };
    using enum platform::CustomSchemeForm;
    for (const auto& c : std::vector<Case>{
             {OwnScheme, "asset://localhost", true},
             {OwnScheme, "asset://localhost/app/index.html", true},
             {OwnScheme, "asset://localhost:1", false},
             {OwnScheme, "http://asset.localhost", false},
             {OwnScheme, "http://asset.localhost:9004", false},
             {OwnScheme, "https://asset.localhost", false},
             {HttpHost, "http://asset.localhost", true},
             {HttpHost, "https://asset.localhost/x", false},  // served as http only
             {HttpHost, "http://asset.localhost:80", true},
             {HttpHost, "http://ASSET.localhost", true},
             {HttpHost, "http://asset.localhost:9004", false},
             {HttpHost, "https://asset.localhost:8443", false},
             {HttpHost, "asset://localhost", false},
             {OwnScheme, "http://localhost:9003/chat", true},
             {HttpHost, "http://localhost:9003", true},
             {HttpHost, "http://localhost:9004", false},
             // a caller address that does not parse, or has no origin of its own, is never the page's
             {OwnScheme, "", false},
             {HttpHost, "", false},
             {OwnScheme, "not a url", false},
             {OwnScheme, "http://localhost:9003:x/chat", false},
             {OwnScheme, "http://localhost:99999/chat", false},
             {HttpHost, "http://[localhost]:9003/chat", false},
             {OwnScheme, "null", false},
             {OwnScheme, "about:blank", false},
             {OwnScheme, "data:text/html,<p>", false},
             {OwnScheme, "file:///chat", false},
             {HttpHost, "asset:", false},
         }) {
        // A copy of the running bridge's settings with only the form changed. The second bridge is
        // built on the same application, whose own bridge keeps its form.
        auto info = app->bridge().info();
        info.scheme_form = c.form;
        bridge::Bridge b(*app, info, *bridge::resolve_permission_table(app->manifest().permissions));
        EXPECT_EQ(std::holds_alternative<LocalOrigin>(b.origin_class(c.url)), c.local) << c.url;
    }
}

TEST_F(Routing, CachedBodiesGoOnlyToTheWebViewTheyWereMadeForAndGoWithIt) {
    // A copy of the first window's entry, so the second window differs from it only in the label,
    // which is also the name its cached bodies are stored under.
    auto entry = app->manifest().windows[0];
    entry.label = "second";
    ASSERT_TRUE(app->create_window(entry));
    auto& cache = bridge::ChannelCache::instance();
    const auto id = cache.store("main", bridge::Body::json("[1]")).value();
    const auto fetch = [&](const std::string& webview, std::uint32_t data_id) {
        std::optional<HttpResponse> answer;
        auto request = post("plugin%3A__sash_channel__%7Cfetch", "null");
        // Overwrites the id that post took from channel_id, so the fixture's own value plays no
        // part in this test.
        for (auto& [name, value] : request.headers)
            if (name == "Sash-Channel-Id") value = std::to_string(data_id);
        app->bridge().handle_scheme_request(webview, request, [&](HttpResponse r) { answer = std::move(r); });
        // Read without a drain: a fetch has to be answered before handle_scheme_request returns,
        // or the optional would be empty here.
        return answer->body;
    };
    // The wrong web view asks first on purpose. The line after it then shows that the failed
    // attempt did not use up the entry.
    EXPECT_EQ(fetch("second", id), "\"data not found\"");
    EXPECT_EQ(fetch("main", id), "[1]");

    const auto kept = cache.store("second", bridge::Body::json("[2]")).value();
    // Taken after the store and compared as a difference, because the cache is not created by this
    // fixture and may hold other entries.
    const auto before = cache.size();
    // Destroying the native window is what should clear the entry; nothing here asks the cache to
    // do it.
    app->window("second")->native->destroy();
    EXPECT_EQ(cache.size(), before - 1);
    EXPECT_FALSE(cache.take("second", kept));
}

TEST_F(Routing, BodiesOverTheLimitAre413AndTheNextCallAnswers) {
    auto big = post("plugin%3Awindow%7Ctitle");
    // The body is still the two bytes "{}", so the refusal rests on this flag and not on a size
    // measured by the bridge.
    big.body_over_limit = true;  // as the backend flags a body it did not read
    auto refused = call(big);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_EQ(header(*refused, "Content-Type"), "text/plain");
    EXPECT_EQ(header(*refused, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(refused->body, "the request body is over the limit of 67108864 bytes");
    // The method is checked first.
    big.method = "PUT";
    // Both faults are present, the flag and the method, and 405 wins over 413.
    EXPECT_EQ(call(big)->status, 405);
    EXPECT_EQ(header(*call(post("plugin%3Awindow%7Ctitle")), "Sash-Response"), "ok");

    // One byte too many and nothing but blanks. If the text were parsed first, the console would
    // show a JSON syntax error; instead it names the size, 67108865 bytes, so the length is
    // checked before parsing.
    std::string huge(bridge::max_posted_message_bytes + 1, ' ');
    view->evaluated.clear();
    app->bridge().handle_message("main", huge, "http://localhost:9003/chat");
    platform.drain();
    EXPECT_THAT(view->evaluated, testing::ElementsAre(HasSubstr("console.error(\"a posted message of 67108865 bytes")));
    // An ordinary call afterwards still succeeds, so the refusal leaves nothing behind that blocks
    // the channel.
    EXPECT_THAT(message("plugin:window|title", "{}"), testing::ElementsAre(HasSubstr("deliver([11,")));
}

// Adds a group of commands that fail in different ways, and two that echo their payload to show
// that the host still answers. The grants have to be in the manifest before build; the handlers
// are added to the bridge afterwards.
class Fence : public Routing {
protected:
    void SetUp() override {
        auto m = *manifest::build_manifest();
        // Each name registered below is listed here. A command added without its grant would be
        // refused by the permission check, and its test would see that error instead of the
        // handler's.
        manifest::grant_group(m.permissions, "kelvaro-test",
                              {"throw", "async_throw", "async_alloc", "unwritable", "echo", "async_echo"});
        build(std::move(m));
        bridge::Commands g("kelvaro-test");
        // The return type is spelled out because the body only throws; otherwise it would be
        // deduced as void, which is not an answer.
        auto fail = [](bridge::Invocation&) -> bridge::Answer { throw std::runtime_error("failed on purpose"); };
        g.sync("throw", fail);
        g.async("async_throw", fail);
        g.async("async_alloc", [](bridge::Invocation&) -> bridge::Answer { throw std::bad_alloc(); });
        // A string that is not UTF-8 cannot be written as JSON.
        g.sync("unwritable", [](bridge::Invocation&) { return bridge::Answer::json(std::string("\xff\xfe")); });
        // Expects a JSON body: std::get throws when the request holds raw bytes.
        auto echo = [](bridge::Invocation& c) {
            return bridge::Answer::json(std::get<nlohmann::json>(c.request.body));
        };
        g.sync("echo", echo);
        g.async("async_echo", echo);
        app->bridge().add_commands(g);
    }
};

TEST_F(Fence, AFailingCommandIsAnErrorForThatCallAndTheHostGoesOn) {
    // The same failure on the two paths: throw was registered with sync, and async_throw with
    // async.
    for (const std::string cmd : {"throw", "async_throw"}) {
        std::optional<HttpResponse> answer;
        app->bridge().handle_scheme_request("main", post("plugin%3Akelvaro-test%7C" + cmd),
                                            [&](HttpResponse r) { answer = std::move(r); });
        // A single drain could come too early for an asynchronous command, so this waits until the
        // callback has run.
        ASSERT_TRUE(drain_until([&] { return answer.has_value(); })) << cmd;
        EXPECT_EQ(header(*answer, "Sash-Response"), "error") << cmd;
        EXPECT_EQ(answer->body, "\"failed on purpose\"") << cmd;
        // Runs after each failure, so a bridge that a thrown exception had left unusable would be
        // noticed at once.
        EXPECT_EQ(call(post("plugin%3Akelvaro-test%7Cecho", "[7]"))->body, "[7]");
    }
    // On the message channel, answered on the error callback.
    view->evaluated.clear();
    app->bridge().handle_message("main",
                                 nlohmann::json{{"cmd", "plugin:kelvaro-test|unwritable"},
                                                {"callback", 11},
                                                {"error", 22},
                                                {"payload", {}},
                                                {"__sashInvokeKey", app->invoke_key()}}
                                     .dump(),
                                 "http://localhost:9003/chat");
    platform.drain();
    // The handler itself does not fail on purpose here: the exception comes from writing its value
    // as JSON, and it still ends up on the error callback, 22.
    EXPECT_THAT(view->evaluated,
                testing::ElementsAre(HasSubstr("deliver([22, \"[json.exception.type_error.316] invalid UTF-8")));
    EXPECT_THAT(message("plugin:kelvaro-test|echo", "[8]"), testing::ElementsAre(HasSubstr("deliver([11, [8]])")));
}

// Worker threads that answer, send on page channels and emit: these also run under ThreadSanitizer.
using Threads = Fence;

TEST_F(Threads, ScriptsRunInTheOrderTheyWereHandedOver) {
    view->evaluated.clear();
    app->bridge().evaluate("main", "now");  // main thread, nothing queued: at once
    EXPECT_THAT(view->evaluated, testing::ElementsAre("now"));
    // Joined before the next call, so that the order of handing over is certain. The script waits
    // in the queue, since a worker does not evaluate it itself.
    std::thread([&] { app->bridge().evaluate("main", "from a worker"); }).join();
    // This is the main thread again, yet evaluating at once would overtake the worker's script, so
    // it has to queue as well.
    app->bridge().evaluate("main", "from the main thread");  // queued behind the worker's
    platform.drain();
    EXPECT_THAT(view->evaluated, testing::ElementsAre("now", "from a worker", "from the main thread"));
}

TEST_F(Threads, APageChannelsEndFollowsItsMessagesFromEveryThread) {
    view->evaluated.clear();
    // 9 is the callback number that the page's messages and the closing one below are delivered
    // to.
    auto channel = app->bridge().page_channel("main", 9);
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([channel] {
            // Each sender thread has its own copy of the shared pointer, so the channel cannot end
            // while one of them is still sending.
            for (int i = 0; i < 25; ++i) channel->send(bridge::Body::json("1"));
        });
    for (auto& s : senders) s.join();
    // The senders have been joined, so letting go of this pointer ends the channel. The closing
    // message must not run ahead of the ones already queued.
    channel.reset();  // on the main thread, while the messages are still queued
    platform.drain();
    // 4 threads with 25 messages each make 100, and the closing message is one more.
    ASSERT_EQ(view->evaluated.size(), 101u);
    std::set<std::string> indexes;
    for (std::size_t i = 0; i < 100; ++i) {
        const auto& s = view->evaluated[i];
        // Keeps the text from the index onward. The payloads are identical, so the index is what
        // tells two messages apart.
        indexes.insert(s.substr(s.find("\"index\": ")));
    }
    // 100 different indexes show that no two threads were given the same one; which thread got
    // which is left open.
    EXPECT_EQ(indexes.size(), 100u);
    // Messages are numbered from 0, so the hundred of them use 0 to 99 and the end carries 100,
    // which tells the page how many to expect.
    EXPECT_EQ(view->evaluated.back(), "window.__SASH_BRIDGE__.deliver([9, {\"end\": true, \"index\": 100}])");
}

TEST_F(Threads, WorkersAnswerAndEmitWhileTheMainThreadServes) {
    view->evaluated.clear();
    std::vector<std::thread> emitters;
    // t is captured by value, because the loop changes it while the threads run.
    for (int t = 0; t < 3; ++t) emitters.emplace_back([this, t] { (void)app->bridge().events().emit("tick", t); });
    for (int i = 0; i < 20; ++i) {
        // Odd numbers echo and even ones run out of memory, with callback numbers that differ for
        // each call, so an answer can be traced to its call whatever order the workers finish in.
        app->bridge().handle_message(
            "main",
            nlohmann::json{{"cmd", i % 2 ? "plugin:kelvaro-test|async_echo" : "plugin:kelvaro-test|async_alloc"},
                           {"callback", 100 + i},
                           {"error", 200 + i},
                           {"payload", {i}},
                           {"__sashInvokeKey", app->invoke_key()}}
                .dump(),
            "http://localhost:9003/chat");
    }
    // Comes before the ASSERT, which can leave the test early: destroying a thread that has not
    // been joined ends the whole process.
    for (auto& e : emitters) e.join();
    ASSERT_TRUE(drain_until([&] { return view->evaluated.size() >= 20; }));
    for (int i = 0; i < 20; ++i) {
        // For i = 3 this is deliver([103, [3]]), and for i = 4 it is deliver([204, "out of
        // memory"]).
        const auto expected = i % 2 ? "deliver([" + std::to_string(100 + i) + ", [" + std::to_string(i) + "]])"
                                    : "deliver([" + std::to_string(200 + i) + ", \"out of memory\"])";
        EXPECT_THAT(view->evaluated, testing::Contains(HasSubstr(expected)));
    }
}

TEST_F(Threads, AfterShutdownAsynchronousCallsAreDroppedNotRun) {
    app->bridge().shutdown();
    testing::internal::CaptureStderr();
    // An empty result means that neither callback is called. The reason goes to the standard error
    // stream, captured around this call alone.
    EXPECT_THAT(message("plugin:kelvaro-test|async_echo", "[1]"), testing::IsEmpty());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("the program is ending"));
    // Synchronous commands are still answered after shutdown; only the asynchronous ones are
    // turned away.
    EXPECT_THAT(message("plugin:kelvaro-test|echo", "[2]"), testing::ElementsAre(HasSubstr("deliver([11, [2]])")));
}

}  // namespace
