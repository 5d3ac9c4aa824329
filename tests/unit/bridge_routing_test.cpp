/*
 * Requests enter the bridge through handle_scheme_request or handle_message, are sorted by origin,
 * checked against the permissions and run, and the tests read what comes back: a response, a
 * script or a reply. A refusal by a command or the permission check is still status 200 on the
 * scheme, with Sash-Response set to error; other statuses mean that the request never got that
 * far. On the message channel the first number of the delivered pair tells the outcome, 11 for
 * success and 22 for an error. The last tests skip routing and run commands directly, to pin how
 * arguments are read from the body.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

using namespace kelvaro;
using testing::HasSubstr;

namespace {

TEST_F(Routing, OptionsAndOtherMethods) {
    // Neither request carries a key or an origin, so the method is dealt with before the headers
    // that a call must have.
    auto options = call({"OPTIONS", "ipc://localhost/x", {}, ""});
    EXPECT_EQ(options->status, 200);
    EXPECT_EQ(header(*options, "Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(header(*options, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(*options, "Access-Control-Expose-Headers"), "Sash-Response");
    auto get = call({"GET", "ipc://localhost/x", {}, ""});
    EXPECT_EQ(get->status, 405);
    EXPECT_EQ(get->body, "only POST and OPTIONS are allowed");
    EXPECT_EQ(header(*get, "Content-Type"), "text/plain");
    // The refusal carries the cross-origin header as well; without it a browser would keep the
    // text from the page.
    EXPECT_EQ(header(*get, "Access-Control-Allow-Origin"), "*");
}

TEST_F(Routing, AnswersAndRejectionsOnTheScheme) {
    struct Case {
        std::string cmd, origin, body, response;
    };
    // Answers are JSON, so the expected title has quotes around it; dump leaves the non-ASCII
    // letters as UTF-8.
    const std::string title = nlohmann::json("Kelvaro - Học tiếng Đức").dump();
    // The first rows vary only the origin: a path makes no difference, while another port or
    // scheme makes the caller remote and the same command is refused. The later rows stay local
    // and vary the command. One that is refused says "not allowed by ACL", and one that gets past
    // that check but has no handler says "not found".
    for (const auto& c : std::vector<Case>{
             {"plugin%3Awindow%7Ctitle", "http://localhost:9003", title, "ok"},
             {"plugin%3Awindow%7Ctitle", "http://localhost:9003/other/path", title, "ok"},
             {"plugin%3Awindow%7Ctitle", "asset://localhost", title, "ok"},
             {"plugin%3Awindow%7Ctitle", "http://asset.localhost", "\"Command plugin:window|title not allowed by ACL\"",
              "error"},
             {"plugin%3Awindow%7Ctitle", "http://localhost:9004", "\"Command plugin:window|title not allowed by ACL\"",
              "error"},
             {"plugin%3Awindow%7Ctitle", "https://localhost:9003", "\"Command plugin:window|title not allowed by ACL\"",
              "error"},
             {"plugin%3Awindow%7Cstart_dragging", "http://localhost:9003",
              "\"Command plugin:window|start_dragging not allowed by ACL\"", "error"},
             {"plugin%3Anope%7Cx", "http://localhost:9003", "\"Command plugin:nope|x not allowed by ACL\"", "error"},
             {"plugin%3Awebview%7Cinternal_toggle_devtools", "http://localhost:9003",
              "\"Command internal_toggle_devtools not found\"", "error"},
             {"plain_command", "http://localhost:9003", "\"Command plain_command not found\"", "error"},
             {"plugin%3Aimage%7Cfrom_bytes", "http://localhost:9003", "", "error"},
         }) {
        auto r = call(post(c.cmd, "{}", c.origin));
        ASSERT_TRUE(r) << c.cmd;
        EXPECT_EQ(r->status, 200) << c.cmd;
        EXPECT_EQ(header(*r, "Sash-Response"), c.response) << c.cmd << " from " << c.origin;
        EXPECT_EQ(header(*r, "Content-Type"), "application/json");
        // An empty body in a row means that only the outcome is checked, not the wording of the
        // error.
        if (!c.body.empty()) {
            EXPECT_EQ(r->body, c.body) << c.cmd << " from " << c.origin;
        }
    }
}

TEST_F(Routing, MalformedRequestsAndAGoneWebView) {
    auto bad = post("plugin%3Awindow%7Ctitle");
    // Everything else in the request stays valid, so the 500 can come only from the missing
    // header. Its body is bare text, not a quoted JSON string as a command's error would be.
    std::erase_if(bad.headers, [](auto& h) { return h.first == "Sash-Callback"; });
    auto r = call(bad);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->body, "missing Sash-Callback header");
    EXPECT_EQ(header(*r, "Access-Control-Expose-Headers"), "Sash-Response");

    // The request below is well formed; what fails is reaching the web view that should receive
    // the answer.
    view->alive = false;
    auto gone = call(post("plugin%3Awindow%7Ctitle"));
    EXPECT_EQ(gone->status, 500);
    EXPECT_EQ(gone->body, "failed to acquire webview reference");
}

TEST_F(Routing, AWrongInvokeKeyIsNeverAnswered) {
    testing::internal::CaptureStderr();
    // What is tested is that the optional stays empty: the callback is not called at all, not even
    // with an error.
    EXPECT_FALSE(call(post("plugin%3Awindow%7Ctitle", "{}", "http://localhost:9003", "01234567890123456789")));
    const auto err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("invoke key"));
    // The log has to say what went wrong without showing the expected key or the one that was
    // sent.
    EXPECT_THAT(err, testing::Not(HasSubstr(app->invoke_key())));
    EXPECT_THAT(err, testing::Not(HasSubstr("01234567890123456789")));
}

TEST_F(Routing, TheFetchCommandIsExemptAndFetchesOnceForItsOwnWebViewsLocalContent) {
    // Stored under the label "main", the web view that call sends for. The id reaches post through
    // channel_id, so channel_id must be set before post is called.
    const auto id = bridge::ChannelCache::instance().store("main", bridge::Body::json("[1,2]")).value();
    channel_id = std::to_string(id);
    // A frame of another origin in the same web view neither reads nor removes the entry.
    auto foreign = call(post("plugin%3A__sash_channel__%7Cfetch", "null", "http://localhost:9004"));
    EXPECT_EQ(header(*foreign, "Sash-Response"), "error");
    EXPECT_EQ(foreign->body, "\"data not found\"");
    // The owner's fetch is not checked against the permission table, and gets the body once.
    auto first = call(post("plugin%3A__sash_channel__%7Cfetch", "null"));
    EXPECT_EQ(header(*first, "Sash-Response"), "ok");
    EXPECT_EQ(first->body, "[1,2]");
    auto second = call(post("plugin%3A__sash_channel__%7Cfetch", "null"));
    // The text is the same as for the foreign frame, so the answer does not tell an entry that was
    // taken from one the caller may not have.
    EXPECT_EQ(second->body, "\"data not found\"");
    // An id that is not a number is treated like a header that is not there.
    channel_id = "x";
    EXPECT_EQ(call(post("plugin%3A__sash_channel__%7Cfetch", "null"))->body, "\"missing channel id header\"");
}

TEST_F(Routing, MessageChannelAnswers) {
    EXPECT_THAT(message("plugin:window|title", "{}"),
                testing::ElementsAre("window.__SASH_BRIDGE__.deliver([11, \"Kelvaro - Học tiếng Đức\"])"));
    EXPECT_THAT(
        message("plugin:window|start_dragging", "{}"),
        testing::ElementsAre(
            "window.__SASH_BRIDGE__.deliver([22, \"Command plugin:window|start_dragging not allowed by ACL\"])"));
    EXPECT_THAT(message("plugin:window|title", "{}", false, "http://127.0.0.1:9004/frame"),
                testing::ElementsAre(HasSubstr("deliver([22, \"Command plugin:window|title not allowed by ACL\"])")));
    // A posting document whose address does not parse, or has an opaque origin, is not the page.
    for (const std::string url : {"", "http://localhost:9003:x/chat", "about:blank", "null"}) {
        EXPECT_THAT(
            message("plugin:window|title", "{}", false, url),
            testing::ElementsAre(HasSubstr("deliver([22, \"Command plugin:window|title not allowed by ACL\"])")))
            << url;
    }
    // Only the start is compared, as the list goes on with details that this test does not depend
    // on.
    EXPECT_THAT(message("plugin:webview|get_all_webviews", "{}"),
                testing::ElementsAre(HasSubstr("deliver([11, [{\"label\":\"main\"")));

    view->evaluated.clear();
    // Sent directly, because the message helper can only build valid JSON. No callback number can
    // be read from this text, so the console is the one place left to report to.
    app->bridge().handle_message("main", "{not json", "http://localhost:9003/chat");
    platform.drain();
    ASSERT_EQ(view->evaluated.size(), 1u);
    EXPECT_THAT(view->evaluated[0], testing::StartsWith("console.error(\"[json.exception.parse_error"));
}

TEST_F(Routing, AnswersThatAreValuesGoThroughTheMessagesReplyWhereThereIsOne) {
    const auto posted = [&](const std::string& cmd, nlohmann::json payload = nlohmann::json::object()) {
        nlohmann::json m = {{"cmd", cmd},
                            {"callback", 11},
                            {"error", 22},
                            {"payload", std::move(payload)},
                            {"options", {{"customProtocolIpcBlocked", true}}},
                            {"__sashInvokeKey", app->invoke_key()}};
        return m.dump();
    };
    // reply is the start of the expected text; empty means that the reply function must stay
    // unused and one script must be evaluated instead.
    struct Case {
        std::string text, url, reply;
    };
    for (const auto& c : std::vector<Case>{
             {posted("plugin:window|title"), "http://localhost:9003/chat", R"([11,"Kelvaro - Học tiếng Đức"])"},
             {posted("plugin:window|title"), "http://127.0.0.1:9004/frame",
              R"([22,"Command plugin:window|title not allowed by ACL"])"},
             {posted("plugin:webview|get_all_webviews"), "http://localhost:9003/chat", R"([11,[{"label":"main")"},
             // Not a call: the page hears why on its console, and the reply goes unanswered.
             {"{not json", "http://localhost:9003/chat", ""},
             // A large value goes as a script, and the reply unanswered.
             {posted("plugin:path|join", {{"paths", {std::string(8200, 'a')}}}), "http://localhost:9003/chat", ""},
         }) {
        view->evaluated.clear();
        std::vector<std::string> replies;
        // Replies are collected in a vector so that a second call would show: ElementsAre with one
        // matcher fails on two entries.
        app->bridge().handle_message("main", c.text, c.url, [&](std::string text) { replies.push_back(text); });
        platform.drain();
        if (c.reply.empty()) {
            EXPECT_TRUE(replies.empty()) << c.text;
            ASSERT_EQ(view->evaluated.size(), 1u) << c.text;
            EXPECT_THAT(view->evaluated[0], testing::AnyOf(testing::StartsWith("console.error("),
                                                           testing::HasSubstr("deliver([11, \"aaaa")));
        } else {
            EXPECT_THAT(replies, testing::ElementsAre(testing::StartsWith(c.reply))) << c.text;
            // One way or the other, not both: an answer given as the reply must not also reach the
            // page as a script, or its callback would run twice.
            EXPECT_TRUE(view->evaluated.empty()) << c.text;
        }
    }
}

// A member type with a reader of its own.
struct Even {
    int value = 0;
    static std::expected<Even, std::string> from_json(const nlohmann::json& v) {
        // The type test must come first, since get<int> throws on a string. The text returned
        // becomes the end of the message to the page, after the names of the argument and the
        // command.
        if (!v.is_number_integer() || v.get<int>() % 2 != 0) return std::unexpected("an even integer");
        return Even{v.get<int>()};
    }
};

// members lists the arguments in the order in which they are read. value is required, while even
// may be missing or null because its type is optional.
struct Need {
    std::uint32_t value = 0;
    std::optional<Even> even;
    static constexpr auto members =
        std::tuple{bridge::argument("value", &Need::value), bridge::argument("even", &Need::even)};
};

TEST_F(Routing, ArgumentErrorsReachThePage) {
    bridge::Commands g("kelvaro-test");
    g.sync<Need>("need", [](bridge::Invocation&, const Need& a) {
        // With value 3 and even 4 the answer is 7; without even it is value alone.
        return bridge::Answer::json(a.value + std::uint32_t(a.even ? a.even->value : 0));
    });
    app->bridge().add_commands(g);
    auto invoke = [&](const std::string& body, const std::string& type) {
        // Built by hand and run directly, so neither origin nor permissions play a part and the
        // results below come from argument reading alone.
        bridge::Invocation call{app->bridge(), "main", "main", "need", bridge::LocalOrigin{}, {}};
        if (type == "bytes") call.request.body = bridge::Bytes{body};
        else call.request.body = nlohmann::json::parse(body);
        return g.find("need")->run(call);
    };
    EXPECT_EQ(invoke(R"({"value":3})", "json").data, "3");
    EXPECT_EQ(invoke("{}", "json").data, "\"command need missing required key value\"");
    // Errors are JSON strings too, so the quotes around the offending value are escaped once for
    // JSON and again for this literal.
    EXPECT_EQ(invoke(R"({"value":"3"})", "json").data,
              "\"invalid args `value` for command `need`: invalid type: string \\\"3\\\", expected u32\"");
    // -3 has the right type but lies outside the range, so the message speaks of an invalid value,
    // where the string "3" was an invalid type.
    EXPECT_EQ(invoke(R"({"value":-3})", "json").data,
              "\"invalid args `value` for command `need`: invalid value: integer `-3`, expected an integer from 0 to "
              "4294967295\"");
    // Members are read in their order; the first that fails answers, a type's own reader included.
    EXPECT_EQ(invoke(R"({"value":3,"even":null})", "json").data, "3");
    EXPECT_EQ(invoke(R"({"value":3,"even":4})", "json").data, "7");
    EXPECT_EQ(invoke(R"({"value":3,"even":5})", "json").data,
              "\"invalid args `even` for command `need`: an even integer\"");
    // Both arguments are wrong here, and only value, the first in members, is reported.
    EXPECT_EQ(invoke(R"({"value":"x","even":5})", "json").data,
              "\"invalid args `value` for command `need`: invalid type: string \\\"x\\\", expected u32\"");
    // Named arguments need a JSON object; a body of raw bytes has no members, so the first
    // required one is reported.
    EXPECT_EQ(invoke("xyz", "bytes").data,
              "\"command need expected a value for key value but the IPC call used a bytes payload\"");
}

// Members that only some calls have: read when the members before them say so, and optional ones
// of the types read with the call's context.
struct Shape {
    std::string kind;
    std::uint32_t sides = 0;  // polygons only
    std::optional<bridge::Coordinate> at;
    std::optional<std::shared_ptr<bridge::PageChannel>> handler;
    // Called while the Shape is still being filled, so it may look only at members listed before
    // the one it decides on: kind has to stay ahead of sides.
    static bool polygon(const Shape& s) { return s.kind == "polygon"; }
    static constexpr auto members =
        std::tuple{bridge::argument("kind", &Shape::kind), bridge::argument("sides", &Shape::sides, polygon),
                   bridge::argument("at", &Shape::at), bridge::argument("handler", &Shape::handler)};
};

TEST_F(Routing, ConditionalAndOptionalContextMembers) {
    bridge::Commands g("kelvaro-test");
    g.sync<Shape>("shape", [](bridge::Invocation&, const Shape& a) {
        // Puts what was read into one array: sides, which stays 0 when it was skipped, then the
        // coordinate or -1 when there is none, then whether a channel was given.
        return bridge::Answer::json({a.sides, a.at ? a.at->value : -1, a.handler.has_value()});
    });
    auto invoke = [&](const std::string& body) {
        bridge::Invocation call{app->bridge(), "main", "main", "shape", bridge::LocalOrigin{}, {}};
        call.request.body = nlohmann::json::parse(body);
        return g.find("shape")->run(call).data;
    };
    const std::string prefix = "\"invalid args `";
    // In the second row 2.7 comes out as 2, so a coordinate is read as a floating point number and
    // its fraction dropped. A null counts as absent for both optional members, while a value of
    // the wrong type is an error even though the member is optional.
    for (const auto& [body, answer] : std::vector<std::pair<std::string, std::string>>{
             {R"({"kind":"circle","sides":"x"})", "[0,-1,false]"},  // not a polygon: sides is not read
             {R"({"kind":"polygon","sides":5,"at":2.7,"handler":null})", "[5,2,false]"},
             {R"({"kind":"polygon"})", "\"command shape missing required key sides\""},
             {R"({"kind":"polygon","sides":"x"})",
              prefix + "sides` for command `shape`: invalid type: string \\\"x\\\", expected u32\""},
             {R"({"kind":"circle","at":"x"})",
              prefix + "at` for command `shape`: invalid type: string \\\"x\\\", expected f64\""},
             {R"({"kind":"circle","at":null,"handler":"__CHANNEL__:4"})", "[0,-1,true]"},
             {R"({"kind":"circle","handler":5})",
              prefix + "handler` for command `shape`: invalid type: integer `5`, expected a string\""},
         })
        EXPECT_EQ(invoke(body), answer) << body;
}

}  // namespace
