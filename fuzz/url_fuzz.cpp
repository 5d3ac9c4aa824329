// Parses arbitrary bytes as a URL, alone and against several bases, and checks that every
// URL that parses serializes to an href that parses back to the same href.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/url/url.hpp"

namespace {

namespace url = kelvaro::support::url;

const std::vector<url::Url>& bases() {
    static const std::vector<url::Url> parsed = [] {
        std::vector<url::Url> out;
        for (const char* text :
             {"http://user:pass@example.org:81/a/b/c?q#f", "file:///C:/dir/file?q", "file://host/share/x",
              "sc://host/a/b", "sc:opaque path?q#f", "sc:/a/b", "about:blank"}) {
            out.push_back(*url::parse(text));
        }
        return out;
    }();
    return parsed;
}

void check(const std::expected<url::Url, url::UrlError>& result, std::string_view input) {
    if (!result) return;
    const std::string href = result->href();
    (void)result->origin();
    const auto again = url::parse(href);
    if (!again || again->href() != href) {
        std::fprintf(stderr, "input <%.*s>\nhref  <%s>\nagain <%s>\n", static_cast<int>(input.size()), input.data(),
                     href.c_str(), again ? again->href().c_str() : "(failure)");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(url::parse(text), text);
    for (const url::Url& base : bases()) check(url::parse(text, &base), text);
    // A first line that parses becomes the base of the rest.
    if (const auto newline = text.find('\n'); newline != std::string_view::npos) {
        const auto base = url::parse(text.substr(0, newline));
        if (base) check(url::parse(text.substr(newline + 1), &*base), text);
    }
    return 0;
}
