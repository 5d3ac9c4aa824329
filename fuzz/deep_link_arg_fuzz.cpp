// The process arguments of a start by a link: the input's NUL-separated parts after the program
// path, read as the deep-link group reads them for its schemes. Checks that a link is taken
// only from a sole argument, only for a configured scheme, and as a URL that serializes to itself.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "groups/deep_link/deep_link.hpp"
#include "require.hpp"
#include "support/url/url.hpp"

using fuzzing::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments{"kelvaro"};
    for (std::size_t start = 0;;) {
        const auto nul = input.find('\0', start);
        arguments.emplace_back(input.substr(start, nul == std::string_view::npos ? input.npos : nul - start));
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    const std::vector<std::string> schemes{"kelvaro", "kelvaro-dev"};
    auto link = kelvaro::groups::deep_link::link_from_arguments(arguments, schemes);
    if (!link) return 0;
    require(arguments.size() == 2, "only a sole argument is a link", input);
    auto url = kelvaro::support::url::parse(*link);
    require(url.has_value() && url->href() == *link, "the link is a URL that serializes to itself", *link);
    require(url->scheme() == "kelvaro" || url->scheme() == "kelvaro-dev", "a configured scheme", *link);
    auto from_argument = kelvaro::support::url::parse(arguments[1]);
    require(from_argument.has_value() && from_argument->href() == *link, "the argument's own URL", input);
    // Read again from its own serialization, the link is the same.
    auto again = kelvaro::groups::deep_link::link_from_arguments(std::vector<std::string>{"kelvaro", *link}, schemes);
    require(again == link, "the link reads back as itself", *link);
    return 0;
}
