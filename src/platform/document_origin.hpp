#pragma once
// What a top document that posts to the host is known as. Pure; safe from any thread.
#include <string_view>

namespace kelvaro::platform {

// The document's URL when the URL is of the document's own origin, else the origin itself ("null"
// for a sandboxed document, whatever its URL says): a document sent with a sandboxing policy from
// the service's address is not the service's page.
inline std::string_view source_address(std::string_view origin, std::string_view url) {
    const bool own = url.starts_with(origin) && (url.size() == origin.size() || url[origin.size()] == '/');
    return own && origin != "null" ? url : origin;
}

}  // namespace kelvaro::platform
