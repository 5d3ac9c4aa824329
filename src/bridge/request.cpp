/*
 * Turns the two wire forms of a page call into the same InvokeRequest. In the custom-scheme form
 * the command is the URL's path, the identifiers, key and origin are headers, and the body is JSON
 * or raw bytes; in the posted form all but the source URL are members of one JSON text. Both stop
 * at the first failure and return its text. The invoke key is only copied into the request here,
 * not compared with the host's. Members named twice in a body don't fail the call but are noted
 * beside it.
 */
#include "bridge/request.hpp"

#include <algorithm>

#include "bridge/fixed_names.hpp"
#include "support/ascii.hpp"
#include "support/json_number.hpp"
#include "support/json_reader.hpp"
#include "support/url/percent_encode.hpp"
#include "support/url/url.hpp"
#include "support/url/utf8.hpp"

namespace kelvaro::bridge {
namespace {

using nlohmann::json;

// Header names and media types are ASCII-case-insensitive; other bytes compare as they are.
using support::ascii_lower;
bool same_name(std::string_view a, std::string_view b) { return support::ascii_iequal(a, b); }

// Returns the first header of that name, or null. The pointer leads into `headers`, so it must not
// be used once they are moved or changed.
const std::string* find_header(const platform::Headers& headers, std::string_view name) {
    for (const auto& [n, v] : headers)
        if (same_name(n, name)) return &v;
    return nullptr;
}

bool is_token(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return alnum || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// The essence ("type/subtype", lower case) of a media type, or nothing.
std::optional<std::string> media_type_essence(std::string_view value) {
    // `Application/JSON; charset=utf-8` is cut at the semicolon and gives `application/json`. A
    // second slash, as in `a/b/c`, falls into the subtype and fails is_token.
    auto essence = value.substr(0, value.find(';'));
    while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t')) essence.remove_suffix(1);
    while (!essence.empty() && (essence.front() == ' ' || essence.front() == '\t')) essence.remove_prefix(1);
    auto slash = essence.find('/');
    if (slash == std::string_view::npos || !is_token(essence.substr(0, slash)) || !is_token(essence.substr(slash + 1)))
        return std::nullopt;
    std::string out(essence);
    for (auto& c : out) c = ascii_lower(c);
    return out;
}

std::expected<std::uint32_t, std::string> id_header(const platform::Headers& headers, std::string_view name) {
    const std::string* value = find_header(headers, name);
    if (!value) return std::unexpected("missing " + std::string(name) + " header");
    // Tested first so that bytes which are not text get their own error, apart from text that is
    // not a number.
    if (!support::url::detail::is_valid_utf8(*value))
        return std::unexpected(std::string(name) + " header value must be a string");
    std::uint32_t id = 0;
    if (!support::parse_u32(*value, id))
        return std::unexpected(std::string(name) + " header value must be a numeric string");
    return id;
}

}  // namespace

const std::string* InvokeRequest::header(std::string_view name) const { return find_header(headers, name); }

std::expected<InvokeRequest, std::string> parse_scheme_request(platform::HttpRequest http) {
    InvokeRequest request;
    // 1. the command: the path without its leading "/", percent-decoded
    auto url = support::url::parse(http.url);
    // A URL that doesn't parse is taken whole as the path, so the call still gets a command name
    // instead of failing here. The path `/plugin%3Aapp%7Csash_version` becomes
    // `plugin:app|sash_version`.
    std::string_view path = url ? url->pathname() : std::string_view(http.url);
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Decoded bytes that are not UTF-8 read as U+FFFD: the name is text, and it reaches the page in
    // error values.
    support::url::detail::append_valid_utf8(request.cmd, support::url::detail::percent_decode(path));

    // 2. content type
    std::string content_type = "application/octet-stream";
    // Without the header the body counts as raw bytes; a header that is present but malformed
    // refuses the call.
    if (const std::string* value = find_header(http.headers, "Content-Type")) {
        auto essence = media_type_essence(*value);
        if (!essence) return std::unexpected("unknown content type");
        content_type = *essence;
    }

    // 3. invoke key
    const std::string* key = find_header(http.headers, names::invoke_key_header);
    if (!key) return std::unexpected("missing " + std::string(names::invoke_key_header) + " header");
    if (!support::url::detail::is_valid_utf8(*key))
        return std::unexpected(std::string(names::invoke_key_header) + " header value must be a string");
    request.invoke_key = *key;

    // 4. origin
    const std::string* origin = find_header(http.headers, "Origin");
    if (!origin) return std::unexpected("missing Origin header");
    if (!support::url::detail::is_valid_utf8(*origin)) return std::unexpected("Origin header value must be a string");
    auto origin_url = support::url::parse(*origin);
    if (!origin_url) return std::unexpected("Origin header is not a valid URL");
    request.url = origin_url->href();

    // 5., 6. callback and error identifiers
    auto callback = id_header(http.headers, names::callback_header);
    if (!callback) return std::unexpected(callback.error());
    auto error = id_header(http.headers, names::error_header);
    if (!error) return std::unexpected(error.error());
    request.callback = *callback;
    request.error = *error;

    // 7. body
    if (content_type == "application/octet-stream") {
        request.body = Bytes{std::move(http.body)};
    } else if (content_type == "application/json") {
        // Empty text is not valid JSON, so it is not parsed but stands for a call without
        // arguments.
        if (http.body.empty()) {
            request.body = json::object();
        } else {
            // A member named twice is the business of the command that reads it.
            auto parsed = support::parse_json_noting_duplicates(http.body);
            if (!parsed) return std::unexpected(parsed.error());
            request.body = std::move(parsed->value);
            request.duplicates = std::move(parsed->duplicates);
        }
    } else {
        return std::unexpected("content type " + content_type + " is not implemented");
    }
    // Comes after the last lookup, since `key` and `origin` point into these headers.
    request.headers = std::move(http.headers);
    return request;
}

std::expected<PostedCall, std::string> parse_posted_message(std::string_view text, std::string_view source_url) {
    auto parsed = support::parse_json_noting_duplicates(text);
    if (!parsed) return std::unexpected(parsed.error());
    // A member named twice inside the payload is the business of the command that reads it; one
    // anywhere else makes the message malformed.
    std::vector<support::DuplicateMember> in_payload;
    // Duplicates are judged before the type of the message. `cmd` named twice sits in the top
    // object, outside the payload, and is refused. One in `/payload/a` is kept as `/a`, so that
    // the pointer is relative to the body, as InvokeRequest wants.
    for (auto& d : parsed->duplicates) {
        if (!support::json_pointer_within(d.object, "/payload"))
            return std::unexpected("duplicate field `" + d.name + "`");
        in_payload.push_back({d.object.substr(std::string_view("/payload").size()), std::move(d.name)});
    }
    json& m = parsed->value;
    if (!m.is_object()) return std::unexpected(support::type_mismatch(m, "struct Message"));

    PostedCall call;
    InvokeRequest& r = call.request;
    // Returns a pointer into `m`, so a later step can move the value out; a member that is null
    // still counts as present.
    auto member = [&](std::string_view name) -> std::expected<json*, std::string> {
        auto it = m.find(name);
        if (it == m.end()) return std::unexpected("missing field `" + std::string(name) + "`");
        return &*it;
    };
    auto cmd = member("cmd");
    if (!cmd) return std::unexpected(cmd.error());
    if (!(*cmd)->is_string()) return std::unexpected(support::type_mismatch(**cmd, "a string"));
    r.cmd = (*cmd)->get<std::string>();
    // Both identifiers follow the same rules: each must be present and fit an unsigned 32-bit
    // integer. A fault in `callback` is reported before one in `error`.
    for (auto [name, field] : {std::pair{"callback", &r.callback}, std::pair{"error", &r.error}}) {
        auto v = member(name);
        if (!v) return std::unexpected(v.error());
        auto id = support::read_integer<std::uint32_t>(**v);
        if (!id) return std::unexpected(std::move(id.error()));
        *field = *id;
    }
    auto payload = member("payload");
    if (!payload) return std::unexpected(payload.error());
    // Moves the value out of the message, so it can't be read there again. The body is JSON of
    // whatever type was sent; this form never yields Bytes.
    r.body = std::move(**payload);
    r.duplicates = std::move(in_payload);
    auto key = member(names::invoke_key_field);
    if (!key) return std::unexpected(key.error());
    if (!(*key)->is_string()) return std::unexpected(support::type_mismatch(**key, "a string"));
    r.invoke_key = (*key)->get<std::string>();

    // `options`, its `headers` and its blocked flag may each be absent or null, which leaves the
    // defaults: no headers and false. With any other wrong type the whole message fails.
    if (auto it = m.find("options"); it != m.end() && !it->is_null()) {
        if (!it->is_object()) return std::unexpected(support::type_mismatch(*it, "struct Options"));
        if (auto h = it->find("headers"); h != it->end() && !h->is_null()) {
            if (!h->is_object()) return std::unexpected(support::type_mismatch(*h, "a map"));
            for (const auto& [name, value] : h->items()) {
                if (!value.is_string()) return std::unexpected(support::type_mismatch(value, "a string"));
                r.headers.emplace_back(name, value.get<std::string>());
            }
        }
        if (auto b = it->find("customProtocolIpcBlocked"); b != it->end() && !b->is_null()) {
            if (!b->is_boolean()) return std::unexpected(support::type_mismatch(*b, "a boolean"));
            call.custom_protocol_blocked = b->get<bool>();
        }
    }
    // Set by the caller rather than by the posted text, and kept as given, whereas the scheme form
    // stores the parsed Origin in its serialised form.
    r.url = std::string(source_url);
    return call;
}

}  // namespace kelvaro::bridge
