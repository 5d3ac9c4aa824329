/*
 * Two parsers turn a page's call into the same kind of request: parse_scheme_request reads URL,
 * headers and body, parse_posted_message reads one JSON text. The tests spoil one part of a valid
 * input at a time and compare the exact error text, which also fixes the order of the checks.
 * Between them, read_body_within is driven with a fake stream that counts the bytes taken, to show
 * when an oversized body is refused. None of this needs an application or a web view.
 */
#include <gtest/gtest.h>

#include <optional>

#include "bridge/host.hpp"
#include "bridge/request.hpp"
#include "platform/request_body.hpp"

using namespace kelvaro::bridge;
using kelvaro::platform::Headers;
using kelvaro::platform::HttpRequest;

namespace {

// The smallest set of headers the parser accepts for a JSON call; the other helpers start from it,
// so a test that uses them differs from a valid request only where it says so.
Headers good_headers() {
    return {{"Content-Type", "application/json"},
            {"Sash-Invoke-Key", "k"},
            {"Origin", "http://localhost:9003"},
            {"Sash-Callback", "1"},
            {"Sash-Error", "2"}};
}

// The path is the percent-encoded command: %3A is a colon and %7C a bar, which gives
// plugin:window|title once parsed.
HttpRequest request(Headers headers, std::string body = "{}") {
    return {"POST", "ipc://localhost/plugin%3Awindow%7Ctitle", std::move(headers), std::move(body)};
}

// The comparison is exact, so the name must be spelled as in good_headers; another case would
// remove nothing and leave the request valid.
Headers without(std::string_view name) {
    auto h = good_headers();
    std::erase_if(h, [&](const auto& p) { return p.first == name; });
    return h;
}

// Replaces instead of adding: the old entry is erased first, so the name occurs once, now at the
// end of the list.
Headers with(std::string_view name, std::string value) {
    auto h = without(name);
    h.emplace_back(std::string(name), std::move(value));
    return h;
}

TEST(SchemeRequest, ParsesAWellFormedCall) {
    auto r = parse_scheme_request(request(good_headers(), R"({"label":"main"})"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->cmd, "plugin:window|title");
    EXPECT_EQ(r->callback, 1u);
    EXPECT_EQ(r->error, 2u);
    EXPECT_EQ(r->invoke_key, "k");
    // The address comes from the Origin header and has been through a URL parser, hence the slash
    // that the header did not have.
    EXPECT_EQ(r->url, "http://localhost:9003/");
    EXPECT_EQ(std::get<nlohmann::json>(r->body), nlohmann::json({{"label", "main"}}));
    // Header names are looked up without regard to case: it was sent as Sash-Callback.
    EXPECT_EQ(*r->header("sash-callback"), "1");
}

TEST(SchemeRequest, BodiesByContentType) {
    auto empty = parse_scheme_request(request(good_headers(), ""));
    // An empty body under the JSON content type is read as an empty object, not reported as a
    // syntax error.
    EXPECT_EQ(std::get<nlohmann::json>(empty->body), nlohmann::json::object());
    auto bytes =
        parse_scheme_request(request(with("Content-Type", "application/octet-stream"), std::string("\0\1", 2)));
    // The explicit length 2 matters: built from the literal alone, the string would stop at the
    // leading zero byte and be empty.
    EXPECT_EQ(std::get<Bytes>(bytes->body).data, std::string("\0\1", 2));
    // Without a content type the body is kept as raw bytes, so text that is not JSON is accepted
    // here.
    auto absent = parse_scheme_request(request(without("Content-Type"), "raw"));
    EXPECT_EQ(std::get<Bytes>(absent->body).data, "raw");
    // The media type is matched without regard to case, and the charset parameter after it does
    // not change the choice of JSON.
    auto params = parse_scheme_request(request(with("Content-Type", "Application/JSON; charset=utf-8"), "[1]"));
    EXPECT_EQ(std::get<nlohmann::json>(params->body), nlohmann::json::array({1}));
    // 4294967295 is the largest 32-bit unsigned value, and a leading plus sign is accepted; the
    // cases below show that one more, or a minus sign, is not.
    auto plus = parse_scheme_request(request(with("Sash-Callback", "+4294967295")));
    EXPECT_EQ(plus->callback, 4294967295u);
}

TEST(SchemeRequest, MalformedRequestsFailAtTheFirstCheck) {
    struct Case {
        Headers headers;
        std::string body;
        std::string error;
    };
    // Most rows spoil a single header. The later ones spoil two things at once, and the message
    // that comes back tells which check ran first.
    const std::vector<Case> cases = {
        {with("Content-Type", "json"), "{}", "unknown content type"},
        {with("Content-Type", "text/plain"), "x", "content type text/plain is not implemented"},
        {without("Sash-Invoke-Key"), "{}", "missing Sash-Invoke-Key header"},
        {with("Sash-Invoke-Key", "\xff\xfe"), "{}", "Sash-Invoke-Key header value must be a string"},
        {without("Origin"), "{}", "missing Origin header"},
        {with("Origin", "\xc3"), "{}", "Origin header value must be a string"},
        {with("Origin", "not a url"), "{}", "Origin header is not a valid URL"},
        {without("Sash-Callback"), "{}", "missing Sash-Callback header"},
        {with("Sash-Callback", "-1"), "{}", "Sash-Callback header value must be a numeric string"},
        {with("Sash-Callback", "4294967296"), "{}", "Sash-Callback header value must be a numeric string"},
        {with("Sash-Callback", ""), "{}", "Sash-Callback header value must be a numeric string"},
        {without("Sash-Error"), "{}", "missing Sash-Error header"},
        {with("Sash-Error", "1e3"), "{}", "Sash-Error header value must be a numeric string"},
        // Order: the content type is checked before the key, the key before the origin, ...
        {[] {
             auto h = with("Content-Type", "??");
             std::erase_if(h, [](auto& p) { return p.first == "Origin"; });
             return h;
         }(),
         "{}", "unknown content type"},
        {[] {
             auto h = without("Sash-Invoke-Key");
             std::erase_if(h, [](auto& p) { return p.first == "Origin"; });
             return h;
         }(),
         "{}", "missing Sash-Invoke-Key header"},
        {without("Sash-Error"), "{", ""},  // the missing header wins over the bad body
    };
    for (const auto& c : cases) {
        auto r = parse_scheme_request(request(c.headers, c.body));
        ASSERT_FALSE(r) << c.error;
        // The empty text marks the last row, which lacks a header and also has a broken body.
        // Getting the header's message shows that the body is parsed only after the headers have
        // passed.
        if (c.error.empty()) EXPECT_EQ(r.error(), "missing Sash-Error header");
        else EXPECT_EQ(r.error(), c.error);
    }
    auto syntax = parse_scheme_request(request(good_headers(), "{\"a\":"));
    ASSERT_FALSE(syntax);
    // Only a fragment is compared, because the rest of the message is worded by the JSON library.
    EXPECT_NE(syntax.error().find("parse error"), std::string::npos) << syntax.error();
}

// A member named twice is left to the command that reads it: the request carries where it was,
// relative to the payload, on both transports.
TEST(SchemeRequest, BodiesUpToTheLimitAreReadOneByteMoreIsRefused) {
    constexpr std::uint64_t limit = max_request_body_bytes;
    // An empty optional: the stream announces no length, so the limit can be noticed only by
    // counting what arrives.
    constexpr std::optional<std::uint64_t> streamed;
    struct Case {
        std::uint64_t size;                     // the bytes the engine's stream holds
        std::optional<std::uint64_t> declared;  // its Content-Length, if any
        bool over;
        std::uint64_t consumed;  // bytes taken from the stream before the answer
    };
    for (const auto& c : {
             Case{limit - 1, limit - 1, false, limit - 1},
             Case{limit, limit, false, limit},
             Case{limit + 1, limit + 1, true, 0},  // refused before a byte is read
             Case{limit - 1, streamed, false, limit - 1},
             Case{limit, streamed, false, limit},
             Case{limit + 1, streamed, true, limit + 1},
             Case{limit + 1, 10, true, limit + 1},  // a declared length that lies
             Case{0, 0, false, 0},
         }) {
        const auto label = std::to_string(c.size) + (c.declared ? " declared" : " streamed");
        std::uint64_t consumed = 0;
        // Hands out odd-sized parts, so that the limit falls inside one.
        auto read = [&](char* into, std::size_t size) {
            // The last term ends the stream: when consumed reaches c.size the result is 0, which
            // the reader takes as the end.
            const std::size_t n = std::min<std::uint64_t>({size, 40'000, c.size - consumed});
            std::fill_n(into, n, 'x');
            consumed += n;
            return n;
        };
        const auto body = kelvaro::platform::read_body_within(max_request_body_bytes, c.declared, read);
        EXPECT_EQ(!body, c.over) << label;
        // The count separates the two kinds of refusal. A declared length over the limit costs no
        // read at all, while an undeclared or understated one is found out at byte limit + 1.
        EXPECT_EQ(consumed, c.consumed) << label;
        if (body) {
            EXPECT_EQ(body->size(), c.size) << label;
        }
    }
    // 0 is no limit at all.
    const std::string five = "12345";
    std::size_t at = 0;
    // One byte per call, so the result has to be put together from five short reads; the declared
    // 5 is no reason to refuse when the limit is 0.
    const auto unlimited = kelvaro::platform::read_body_within(0, 5, [&](char* into, std::size_t) {
        if (at == five.size()) return std::size_t(0);
        into[0] = five[at++];
        return std::size_t(1);
    });
    EXPECT_EQ(unlimited, five);
}

TEST(InvokeRequest, CarriesMembersNamedTwiceInThePayload) {
    using kelvaro::support::DuplicateMember;
    auto scheme = parse_scheme_request(
        request(good_headers(), R"({"a":1,"a":2,"b":[0,[],{"c":{"x":1,"x":2}}],"p/q~":{"y":1,"y":1}})"));
    ASSERT_TRUE(scheme) << scheme.error();
    // The JSON library keeps the later of two members with the same name, so the value alone no
    // longer shows the repetition; duplicates does.
    EXPECT_EQ(std::get<nlohmann::json>(scheme->body)["a"], 2);
    // Each entry is the JSON Pointer of the enclosing object and the repeated name. The payload
    // itself is the empty pointer, /b/2/c goes through the third element of b, and in p/q~ the
    // slash is escaped as ~1 and the tilde as ~0.
    EXPECT_EQ(scheme->duplicates, (std::vector<DuplicateMember>{{"", "a"}, {"/b/2/c", "x"}, {"/p~1q~0", "y"}}));

    auto posted = parse_posted_message(
        R"({"cmd":"x","callback":1,"error":2,"payload":{"o":{"t":1,"t":2}},"__sashInvokeKey":"k"})", "u");
    ASSERT_TRUE(posted) << posted.error();
    // The pointer is /o and not /payload/o, so a command sees the same paths whichever way the
    // call came.
    EXPECT_EQ(posted->request.duplicates, (std::vector<DuplicateMember>{{"/o", "t"}}));
    // Twice outside the payload, the message itself is malformed.
    auto envelope = parse_posted_message(
        R"({"cmd":"x","callback":1,"error":2,"payload":{},"options":{"headers":{"h":"1","h":"2"}},"__sashInvokeKey":"k"})",
        "u");
    ASSERT_FALSE(envelope);
    EXPECT_EQ(envelope.error(), "duplicate field `h`");
}

TEST(PostedMessage, ParsesTheMessageForm) {
    auto call = parse_posted_message(
        R"({"cmd":"plugin:app|name","callback":7,"error":8,"payload":{"x":1},"options":{"headers":{"A":"b"},"customProtocolIpcBlocked":true},"__sashInvokeKey":"k"})",
        "http://localhost:9003/chat");
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->request.cmd, "plugin:app|name");
    EXPECT_EQ(call->request.callback, 7u);
    EXPECT_EQ(call->request.error, 8u);
    // Here the address is the second argument, kept as given with its path; the scheme form has
    // only an origin.
    EXPECT_EQ(call->request.url, "http://localhost:9003/chat");
    EXPECT_EQ(*call->request.header("a"), "b");
    EXPECT_TRUE(call->custom_protocol_blocked);
    // The edges that are still valid: callback numbers 0 and 4294967295, a payload that is null
    // but present, and no options, which leaves custom_protocol_blocked false.
    auto plain = parse_posted_message(
        R"({"cmd":"x","callback":0,"error":4294967295,"payload":null,"__sashInvokeKey":"k"})", "u");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->custom_protocol_blocked);
}

TEST(PostedMessage, RejectsMalformedMessages) {
    for (
        auto [text, error] : std::initializer_list<std::pair<const char*, const char*>>{
            {"nope", ""},
            {"[]", "invalid type: sequence, expected struct Message"},
            {R"({"callback":1,"error":2,"payload":{},"__sashInvokeKey":"k"})", "missing field `cmd`"},
            {R"({"cmd":"x","callback":-1,"error":2,"payload":{},"__sashInvokeKey":"k"})",
             "invalid value: integer `-1`, expected an integer from 0 to 4294967295"},
            {R"({"cmd":"x","callback":4294967296,"error":2,"payload":{},"__sashInvokeKey":"k"})",
             "invalid value: integer `4294967296`, expected an integer from 0 to 4294967295"},
            {R"({"cmd":"x","callback":1,"error":1e300,"payload":{},"__sashInvokeKey":"k"})",
             "invalid value: floating point `1e+300`, expected an integer from 0 to 4294967295"},
            {R"({"cmd":"x","callback":1,"error":2,"__sashInvokeKey":"k"})", "missing field `payload`"},
            {R"({"cmd":"x","callback":1,"error":2,"payload":{}})", "missing field `__sashInvokeKey`"},
            {R"({"cmd":"x","callback":1,"error":2,"payload":{},"__sashInvokeKey":"k","options":{"headers":{"a":1}}})",
             "invalid type: integer `1`, expected a string"},
            {R"({"cmd":"x","callback":1,"error":2,"payload":{},"__sashInvokeKey":"k","options":{"customProtocolIpcBlocked":"yes"}})",
             "invalid type: string \"yes\", expected a boolean"},
            {R"({"cmd":"x","cmd":"y","callback":1,"error":2,"payload":{},"__sashInvokeKey":"k"})",
             "duplicate field `cmd`"},
        }) {
        auto r = parse_posted_message(text, "u");
        ASSERT_FALSE(r) << text;
        // An empty expectation means that any error will do. It is used for the text that is not
        // JSON, where the wording comes from the parser library.
        if (*error) {
            EXPECT_EQ(r.error(), error) << text;
        }
    }
}

}  // namespace
