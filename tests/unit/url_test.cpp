// The URL parser beyond what the web-platform-tests data covers: the origin comparison, the
// error kinds, bytes that are not UTF-8, and inputs built to be slow or to overflow.
#include <gtest/gtest.h>

#include <string>

#include "support/url/url.hpp"

namespace {

namespace url = kelvaro::support::url;

// Parses text that a test needs to be valid. ASSERT macros work only in functions that return
// void, so EXPECT_TRUE records the failure with the text and value() is still called after it.
url::Url must_parse(std::string_view text, const url::Url* base = nullptr) {
    auto parsed = url::parse(text, base);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value();
}

// One row of the table: two addresses and whether they count as the same place.
struct OriginPair {
    const char* a;
    const char* b;
    bool same;
};

class SameSchemeHostPort : public testing::TestWithParam<OriginPair> {};

// Each pair is compared both ways round, so a comparison that depends on the order of its
// arguments fails here. The message shows which order it was.
TEST_P(SameSchemeHostPort, ComparesSchemeHostAndPort) {
    const auto& [a, b, same] = GetParam();
    EXPECT_EQ(url::same_scheme_host_port(must_parse(a), must_parse(b)), same) << a << " vs " << b;
    EXPECT_EQ(url::same_scheme_host_port(must_parse(b), must_parse(a)), same) << b << " vs " << a;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SameSchemeHostPort,
    testing::Values(OriginPair{"http://localhost:9003/chat", "http://localhost:9003/other/page?q#f", true},
                    OriginPair{"http://user:pw@localhost:9003/", "http://localhost:9003/", true},
                    OriginPair{"HTTPS://Hoc.Example.APP/chat", "https://hoc.example.app:443/x", true},
                    OriginPair{"http://localhost:9003/chat", "http://localhost:9004/chat", false},
                    OriginPair{"http://localhost:9003/chat", "https://localhost:9003/chat", false},
                    OriginPair{"http://localhost:9003/chat", "http://127.0.0.1:9003/chat", false},
                    OriginPair{"http://localhost/", "http://localhost:8080/", false},
                    OriginPair{"http://127.0.0.1/", "http://0x7f.1/", true},
                    OriginPair{"sc://host/a", "sc://host/b", true},
                    OriginPair{"sc:/a", "sc://host/a", false},  // no host vs a host
                    OriginPair{"sc:/a", "sc:/b", true},
                    OriginPair{"sc:/a", "sc:///b", false}));  // no host vs the empty host

// The scheme and host come back in lower case. The protocol keeps its colon, the search its
// question mark and the hash its number sign, while port() is text and port_number() a number.
TEST(Url, GettersOfAPageAddress) {
    const auto page = must_parse("HTTP://LocalHost:9003/chat?room=1#top");
    EXPECT_EQ(page.href(), "http://localhost:9003/chat?room=1#top");
    EXPECT_EQ(page.origin(), "http://localhost:9003");
    EXPECT_EQ(page.protocol(), "http:");
    EXPECT_EQ(page.host(), "localhost:9003");
    EXPECT_EQ(page.hostname(), "localhost");
    EXPECT_EQ(page.port(), "9003");
    EXPECT_EQ(page.port_number(), 9003);
    EXPECT_EQ(page.pathname(), "/chat");
    EXPECT_EQ(page.search(), "?room=1");
    EXPECT_EQ(page.hash(), "#top");
    EXPECT_EQ(page.host_kind(), url::HostKind::domain);
}

// A scheme outside the special ones has the opaque origin "null", and no slash is added after its
// host.
TEST(Url, CustomSchemeLinkIsWrittenInLowerCase) {
    const auto link = must_parse("KELVARO://x");
    EXPECT_EQ(link.scheme(), "kelvaro");
    EXPECT_EQ(link.href(), "kelvaro://x");
    EXPECT_EQ(link.origin(), "null");
    EXPECT_FALSE(link.is_special());
}

// Against /a/b/c, "../d" first drops c, then ".." drops b, which leaves /a/d. A reference that
// starts with two slashes keeps only the scheme of the base, and a bare fragment keeps everything
// up to the old fragment.
TEST(Url, RelativeResolutionAndOpaqueBases) {
    const auto base = must_parse("http://example.org/a/b/c?q#f");
    EXPECT_EQ(must_parse("../d", &base).href(), "http://example.org/a/d");
    EXPECT_EQ(must_parse("//other/x", &base).href(), "http://other/x");
    EXPECT_EQ(must_parse("#g", &base).href(), "http://example.org/a/b/c?q#g");

    // An opaque path has no segments to resolve against, so only a reference that is just a
    // fragment works with such a base. Anything else without a scheme is an error.
    const auto opaque = must_parse("mailto:someone@example.org?subject=hi");
    EXPECT_TRUE(opaque.has_opaque_path());
    EXPECT_EQ(must_parse("#top", &opaque).href(), "mailto:someone@example.org?subject=hi#top");
    EXPECT_EQ(url::parse("other", &opaque).error(), url::UrlError::missing_scheme_non_relative_url);
}

struct Failure {
    const char* input;
    url::UrlError error;
};

class ParseFailure : public testing::TestWithParam<Failure> {};

// The assertion comes first because error() has a meaning only when there is no value. On an
// unexpected success it prints what the input was parsed as.
TEST_P(ParseFailure, ReportsTheKind) {
    const auto& [input, error] = GetParam();
    const auto result = url::parse(input);
    ASSERT_FALSE(result.has_value()) << input << " parsed as " << result->href();
    EXPECT_EQ(result.error(), error) << input;
    EXPECT_FALSE(url::message(error).empty());
}

// Several inputs sit just past a limit: port 65536 after 65535, nine IPv6 pieces where eight fit,
// and 256 in the last IPv4 part. The very long port and hexadecimal host must be refused as too
// large and not wrap round to a small number. In "a%20b" the escape is decoded first, and the
// space it gives is what the host may not contain.
INSTANTIATE_TEST_SUITE_P(Kinds, ParseFailure,
                         testing::Values(Failure{"", url::UrlError::missing_scheme_non_relative_url},
                                         Failure{"/just/a/path", url::UrlError::missing_scheme_non_relative_url},
                                         Failure{"http://", url::UrlError::host_missing},
                                         Failure{"http://user@/x", url::UrlError::host_missing},
                                         Failure{"http://a:65536/", url::UrlError::port_out_of_range},
                                         Failure{"http://a:99999999999999999999999/", url::UrlError::port_out_of_range},
                                         Failure{"http://a:8o/", url::UrlError::port_invalid},
                                         Failure{"http://[::1/", url::UrlError::ipv6_invalid},
                                         Failure{"http://[1:2:3:4:5:6:7:8:9]/", url::UrlError::ipv6_invalid},
                                         Failure{"http://1.2.3.256/", url::UrlError::ipv4_invalid},
                                         Failure{"http://0x100000000000000000000000000/", url::UrlError::ipv4_invalid},
                                         Failure{"http://a%20b/", url::UrlError::host_invalid_code_point},
                                         Failure{"sc://a<b/", url::UrlError::host_invalid_code_point},
                                         Failure{"http://\xC2\xAD/",
                                                 url::UrlError::domain_to_ascii},  // maps to nothing
                                         Failure{"http://a\xE2\x80\x8D"
                                                 "b/",
                                                 url::UrlError::domain_to_ascii}));  // joiner

// The counts differ by kind of damage: the truncated E2 82 becomes one replacement character, but
// the encoded surrogate ED A0 80 becomes three, one for each byte. Each is then written as
// %EF%BF%BD.
TEST(Url, BytesThatAreNotUtf8ReadAsReplacementCharacters) {
    // A lone continuation byte, a truncated sequence and an encoded surrogate.
    EXPECT_EQ(must_parse("http://h/\x80/\xE2\x82/\xED\xA0\x80?\xFF#\xC0").href(),
              "http://h/%EF%BF%BD/%EF%BF%BD/%EF%BF%BD%EF%BF%BD%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the \xFF escape.
    EXPECT_EQ(url::parse("http://a\xFF"
                         "b/")
                  .error(),
              url::UrlError::domain_to_ascii);
    EXPECT_EQ(url::parse("http://a%FFb/").error(), url::UrlError::domain_to_ascii);
    // The length 6 is given because a view made from the bare literal would end at the zero byte.
    EXPECT_EQ(must_parse(std::string_view("sc:a\0b", 6)).href(), "sc:a%00b");
}

TEST(Url, LongAndRepetitiveInputsFinish) {
    // The number is 80 after its leading zeros, which is the default for http, so the port is
    // empty.
    EXPECT_EQ(must_parse("http://h:" + std::string(100000, '0') + "80/").port(), "");
    std::string climb = "http://h/a";
    // The first ".." removes the segment a, and the other 49999 find the path already at its root
    // and leave it there.
    for (int i = 0; i < 50000; ++i) climb += "/..";
    EXPECT_EQ(must_parse(climb).pathname(), "/");
    std::string ats = "http://";
    for (int i = 0; i < 20000; ++i) ats += "u@";
    ats += "h/";
    // Only the last "@" ends the user info. The 19999 before it belong to the name, so it has
    // 19999 times "u%40" and a final "u", 79997 characters.
    EXPECT_EQ(must_parse(ats).username().size(), 19999 * 4 + 1);  // "u%40" per extra "@"
}

}  // namespace
