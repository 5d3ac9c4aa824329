#pragma once
// Reading page calls: the custom-scheme request and the posted-message form.
#include <expected>
#include <string>
#include <string_view>

#include "bridge/invoke.hpp"

namespace kelvaro::bridge {

// Checks a POST of the "ipc" scheme in order (command, content type, invoke key, Origin, callback,
// error, body) and stops at the first failure, whose text is the answer's body.
std::expected<InvokeRequest, std::string> parse_scheme_request(platform::HttpRequest request);

struct PostedCall {
    InvokeRequest request;
    bool custom_protocol_blocked = false;
};

// The posted text of a message-channel call; `source_url` is the posting document's URL.
std::expected<PostedCall, std::string> parse_posted_message(std::string_view text, std::string_view source_url);

}  // namespace kelvaro::bridge
