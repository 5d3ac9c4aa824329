#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/delivery.hpp"

using namespace kelvaro::bridge;

namespace {

std::string object_of(std::size_t size) { return "{\"a\":\"" + std::string(size - 8, 'o') + "\"}"; }

TEST(WriteValue, LargeObjectsAndArraysUseJsonParse) {
    EXPECT_EQ(write_value(R"({"a":1})"), R"({"a":1})");
    EXPECT_EQ(write_value(object_of(10240)), object_of(10240));
    const auto big = object_of(10241);
    EXPECT_EQ(write_value(big), "JSON.parse('" + big + "')");
    const std::string text = "\"" + std::string(20000, 's') + "\"";
    EXPECT_EQ(write_value(text), text);  // a string value never does
    // Quotes and backslashes survive: ' and \ are escaped for the single-quoted literal.
    const std::string xs(10300, 'x');
    const std::string tricky = R"([")" + xs + R"('\"\\"])";
    const std::string expected = R"(JSON.parse('[")" + xs + R"(\'\\"\\\\"]'))";
    EXPECT_TRUE(write_value(tricky) == expected);
}

// A "__proto__" key in an object literal would set the prototype instead of making a property, so
// such values, and any with an escape that could spell that key, take the JSON.parse form at every
// size; that form keeps JSON's line breaks out of its string literal.
TEST(WriteValue, ValuesALiteralWouldChangeUseJsonParse) {
    const struct {
        std::string json, script;
    } cases[] = {
        {R"({"__proto__":{"admin":true}})", R"(JSON.parse('{"__proto__":{"admin":true}}'))"},
        {R"([{"\u005f_proto__":1}])", R"(JSON.parse('[{"\\u005f_proto__":1}]'))"},
        {"{\"__proto__\":\r\n1}", R"(JSON.parse('{"__proto__":\r\n1}'))"},
        {R"("__proto__")", R"("__proto__")"},  // a string is no object literal
        {R"({"proto":1})", R"({"proto":1})"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_value(c.json), c.script) << c.json;
}

TEST(WriteValue, BytesAndCallbacks) {
    EXPECT_EQ(write_bytes(std::string("\x01\xff", 2)), "new Uint8Array([1,255]).buffer");
    EXPECT_EQ(run_callback_script(5, "null"), "window.__SASH_BRIDGE__.deliver([5, null])");
}

// The answer scripts written in one piece say what the composed ones say: the value as write_value
// writes it, bytes as the array of numbers the JSON writer makes of them.
TEST(WriteValue, OnePieceScriptsMatchTheComposedOnes) {
    const std::string xs(10300, 'x');
    for (const std::string& json : {std::string("null"), std::string(R"({"a":1})"), object_of(10241),
                                    R"([")" + xs + R"('\"\\"])", "\"" + std::string(20000, 's') + "\""})
        EXPECT_TRUE(callback_value_script(7, json) == run_callback_script(7, write_value(json))) << json.substr(0, 20);
    for (const std::string& bytes :
         {std::string(), std::string("\x00\x01\x7f\x80\xff", 5), std::string(1023, '\x2a')}) {
        nlohmann::json numbers = nlohmann::json::array();
        for (unsigned char c : bytes) numbers.push_back(c);
        EXPECT_EQ(callback_byte_array_script(7, bytes), run_callback_script(7, numbers.dump()));
    }
}

// From 1,024 bytes on, the bytes travel in base64 for the page to turn into numbers; every length
// modulo 3 ends differently.
TEST(WriteValue, ManyBytesGoInBase64) {
    std::string prefix(1020, '\0');
    std::string zeros;
    for (int i = 0; i < 340; ++i) zeros += "AAAA";
    const struct {
        std::string tail, base64_tail;
    } cases[] = {
        {"Man!",
         "TWFu"
         "IQ=="},
        {"Man!!",
         "TWFu"
         "ISE="},
        {"Man!!!",
         "TWFu"
         "ISEh"},
        {std::string("\xff\xfe\x80\x00", 4), "//6AAA=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callback_byte_array_script(7, prefix + c.tail),
                  "window.__SASH_BRIDGE__.deliverBytes([7, \"" + zeros + c.base64_tail + "\"])")
            << c.tail;
}

bool fetched(const std::string& script) { return script.find("plugin:__sash_channel__|fetch") != std::string::npos; }

TEST(CallbackChannel, SmallValuesGoDirectlyLargeOnesAreCachedOnce) {
    EXPECT_FALSE(fetched(callback_channel_script("main", 1, Body::json(object_of(8191))).value()));
    EXPECT_TRUE(fetched(callback_channel_script("main", 1, Body::json(object_of(8192))).value()));
    EXPECT_FALSE(fetched(callback_channel_script("main", 1, Body::bytes(std::string(1023, 'b'))).value()));
    EXPECT_TRUE(fetched(callback_channel_script("main", 1, Body::bytes(std::string(1024, 'b'))).value()));

    auto& cache = ChannelCache::instance();
    const auto id = cache.store("main", Body::json("[1]")).value();
    EXPECT_EQ(cache.store("main", Body::json("[2]")), id + 1);
    auto first = cache.take("main", id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, "[1]");
    EXPECT_FALSE(cache.take("main", id));  // fetched once
}

TEST(CallbackChannel, EntriesBelongToTheirWebView) {
    auto& cache = ChannelCache::instance();
    const auto id = cache.store("main", Body::json("[1]")).value();
    const auto other = cache.store("other", Body::json("[2]")).value();
    EXPECT_FALSE(cache.take("other", id));  // another web view's fetch neither reads nor removes it
    EXPECT_FALSE(cache.take("mai", id));
    cache.drop("other");  // the other web view is destroyed
    EXPECT_FALSE(cache.take("other", other));
    ASSERT_TRUE(cache.take("main", id));
}

// What waits for the page is bounded: in bytes, all web views together, and in time.
TEST(CallbackChannel, TheCacheHasABudgetAndEntriesNeverFetchedExpire) {
    ChannelCache cache(100);
    const auto a = cache.store("main", Body::json(std::string(60, 'a')));
    ASSERT_TRUE(a);
    const auto refused = cache.store("other", Body::json(std::string(41, 'b')));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "an answer of 41 bytes does not fit beside the 60 bytes waiting for the page (at most 100)");
    EXPECT_TRUE(cache.store("other", Body::json(std::string(40, 'c'))));
    EXPECT_EQ(cache.bytes(), 100u);
    ASSERT_TRUE(cache.take("main", *a));
    EXPECT_EQ(cache.bytes(), 40u);
    cache.drop("other");
    EXPECT_EQ(cache.bytes(), 0u);

    // An entry past its expiry is gone, for its owner too, and gives its room back.
    const auto stale = cache.store("main", Body::json(std::string(90, 's')), ChannelCache::Clock::duration::zero());
    const auto fresh = cache.store("main", Body::json("[1]"));
    ASSERT_TRUE(stale && fresh);
    EXPECT_FALSE(cache.take("main", *stale));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.bytes(), 3u);
    EXPECT_TRUE(cache.take("main", *fresh));
}

// A channel message that finds the cache full goes in the script itself: no index is skipped.
TEST(PageChannel, AMessageTheCacheCannotHoldGoesDirectly) {
    auto& cache = ChannelCache::instance();
    std::vector<std::string> scripts;
    {
        PageChannel channel("main", 9, [&](std::string script) { scripts.push_back(std::move(script)); });
        const auto filler = cache.store("main", Body::bytes(std::string(max_cached_bytes - cache.bytes(), 'f')));
        ASSERT_TRUE(filler);
        channel.send(Body::json(object_of(9000)));
        ASSERT_TRUE(cache.take("main", *filler));
        channel.send(Body::json(object_of(9000)));
    }
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_FALSE(fetched(scripts[0]));
    EXPECT_NE(scripts[0].find("\"index\": 0"), std::string::npos);
    EXPECT_TRUE(fetched(scripts[1]));
    EXPECT_NE(scripts[1].find("\"index\": 1"), std::string::npos);
}

TEST(PageChannel, ParsesReferences) {
    EXPECT_EQ(*PageChannel::parse("__CHANNEL__:42"), 42u);
    EXPECT_EQ(*PageChannel::parse("__CHANNEL__:4294967295"), 4294967295u);
    for (const char* bad :
         {"", "__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:4294967296", "__channel__:1", "42", "__CHANNEL__:1x"}) {
        auto r = PageChannel::parse(bad);
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(),
                  "invalid channel value `" + std::string(bad) + "`, expected a string in the `__CHANNEL__:ID` format");
    }
}

TEST(PageChannel, IndexesEachMessageAndEndsWithTheCount) {
    std::vector<std::string> scripts;
    {
        PageChannel channel("main", 9, [&](std::string s) { scripts.push_back(std::move(s)); });
        channel.send(Body::json("\"a\""));
        channel.send(Body::bytes("\x02"));
        channel.send(Body::json(object_of(9000)));
    }
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0], "window.__SASH_BRIDGE__.deliver([9, {\"message\": \"a\", \"index\": 0}])");
    EXPECT_EQ(scripts[1],
              "window.__SASH_BRIDGE__.deliver([9, {\"message\": new Uint8Array([2]).buffer, \"index\": 1}])");
    EXPECT_TRUE(fetched(scripts[2]));
    EXPECT_NE(scripts[2].find("{\"message\": response, \"index\": 2}"), std::string::npos);
    EXPECT_EQ(scripts[3], "window.__SASH_BRIDGE__.deliver([9, {\"end\": true, \"index\": 3}])");
}

}  // namespace
