// The "ipc" scheme request as the engine hands it over: the input's first line is the method, the
// second the URL, then "name: value" header lines up to an empty line, then the body. "@K" stands
// for the invoke key. Checks that a parsed request agrees with what was sent, that a refused one
// failed at the first check it breaks, and that the bridge answers exactly once (or, for a wrong
// key, never) with a well-formed response.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/fixed_names.hpp"
#include "bridge/request.hpp"
#include "bridge_app.hpp"
#include "support/url/url.hpp"
#include "support/url/utf8.hpp"

namespace {

using namespace fuzzing;
namespace names = kelvaro::bridge::names;
using kelvaro::support::url::detail::is_valid_utf8;

// Returns the text before the first newline and moves rest past it: "a\nb" gives "a" and leaves
// "b". Without a newline the whole text is the line and rest becomes empty, so further calls give
// empty lines.
std::string_view next_line(std::string_view& rest) {
    const auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    return line;
}

// Accepts any input, since missing lines simply become empty strings. Only header values go
// through with_key; an "@K" in the method, URL, header name or body stays as it is.
platform::HttpRequest split(std::string_view input, const BridgeApp& b) {
    platform::HttpRequest r;
    r.method = next_line(input);
    r.url = next_line(input);
    while (!input.empty()) {
        std::string_view line = next_line(input);
        // This empty line is consumed here, so what remains in input is exactly the body, newlines
        // included.
        if (line.empty()) break;
        const auto colon = line.find(':');
        // A line without a colon becomes a header with the whole line as its name and an empty
        // value.
        std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        r.headers.emplace_back(std::string(line.substr(0, colon)), b.with_key(value));
    }
    r.body = input;
    return r;
}

// Compares header names without regard to case. The casts matter because tolower is undefined for
// negative values, which bytes from 0x80 up would be where char is signed.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// With duplicate names the first one wins. The pointer refers into the given headers and is null
// when the name is absent.
const std::string* header(const platform::Headers& headers, std::string_view name) {
    for (const auto& [n, v] : headers)
        if (same_name(n, name)) return &v;
    return nullptr;
}

// The decimal u32 of an identifier header, read independently of the parser.
std::optional<std::uint32_t> decimal(const std::string* text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    // One plus sign is accepted, so "+7" reads as 7, while "+" alone leaves nothing and is refused
    // below.
    if (s.starts_with('+')) s.remove_prefix(1);
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);  // leading zeros are allowed
    // The largest u32, 4294967295, has ten digits, so anything longer is out of range once the
    // zeros are gone. The limit also keeps v far from overflowing its 64 bits.
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + std::uint64_t(c - '0');
    }
    // Ten digits can still be too large: 4294967296 passes the length test and is refused here.
    if (v > 0xffffffffu) return std::nullopt;
    return std::uint32_t(v);
}

// Which of the seven checks refused the request, from its text.
int failed_check(const std::string& error) {
    // The number is the check's place in the parser's order, and check_parse relies on it: a
    // refusal at 5 means that checks 2 to 4 must have passed. A text that matches nothing counts
    // as 7, which demands the most of the earlier headers.
    const std::string key(names::invoke_key_header), callback(names::callback_header), err(names::error_header);
    if (error == "unknown content type") return 2;
    if (error.starts_with(key + " ") || error == "missing " + key + " header") return 3;
    if (error.starts_with("Origin ") || error == "missing Origin header") return 4;
    if (error.starts_with(callback + " ") || error == "missing " + callback + " header") return 5;
    if (error.starts_with(err + " ") || error == "missing " + err + " header") return 6;
    return 7;  // the body: unsupported type, or the JSON parser's message
}

// Reads the headers again with the helpers above and compares the outcome with the parser's. A
// refusal is tested only for its place in the order and, for the two identifiers, for being
// deserved; a success is tested field by field.
void check_parse(const platform::HttpRequest& http) {
    auto parsed = kelvaro::bridge::parse_scheme_request(http);
    const std::string* content_type = header(http.headers, "Content-Type");
    if (!parsed) {
        const std::string& error = parsed.error();
        require(!error.empty(), "a refusal has a text");
        const int check = failed_check(error);
        // Every earlier check passed.
        if (check > 2)
            require(!content_type || content_type->find('/') != std::string::npos, "content type checked first", error);
        if (check > 3) require(header(http.headers, names::invoke_key_header), "invoke key checked before", error);
        if (check > 4) require(header(http.headers, "Origin"), "Origin checked before", error);
        if (check > 5)
            require(decimal(header(http.headers, names::callback_header)).has_value(), "callback checked before",
                    error);
        if (check > 6)
            require(decimal(header(http.headers, names::error_header)).has_value(), "error id checked before", error);
        if (check == 5)
            require(!decimal(header(http.headers, names::callback_header)), "callback refused wrongly", error);
        // The independent reader must also find no valid number, so a parser that refused "007"
        // would be caught here.
        if (check == 6) require(!decimal(header(http.headers, names::error_header)), "error id refused wrongly", error);
        return;
    }
    const auto& r = *parsed;
    require(is_valid_utf8(r.cmd), "the command name is text", r.cmd);
    require(r.invoke_key == *header(http.headers, names::invoke_key_header), "invoke key as sent");
    require(is_valid_utf8(r.invoke_key), "the invoke key is text");
    auto url = kelvaro::support::url::parse(r.url);
    // Parsing and serializing again must reproduce the text, which holds only when the URL was
    // already in serialized form.
    require(url && url->href() == r.url, "the caller's URL is a serialized URL", r.url);
    // An empty optional never equals a number, so this also catches a parser that accepts a
    // missing or malformed identifier.
    require(decimal(header(http.headers, names::callback_header)) == r.callback, "callback as sent");
    require(decimal(header(http.headers, names::error_header)) == r.error, "error id as sent");
    require(r.headers == http.headers, "headers kept");
    if (auto* bytes = std::get_if<kelvaro::bridge::Bytes>(&r.body)) {
        require(bytes->data == http.body, "bytes body kept");
    } else {
        const auto& value = std::get<nlohmann::json>(r.body);
        require(content_type != nullptr, "a JSON body was declared");
        // Handled apart because empty text is not valid JSON and the parse below would throw on
        // it.
        if (http.body.empty()) {
            require(value == nlohmann::json::object(), "an empty JSON body is an empty object");
        } else {
            require(value == nlohmann::json::parse(http.body), "the JSON body as sent");
        }
    }
}

// Works out beforehand whether an answer is due, sends the request through the bridge, then
// compares. The application is shared by all inputs, so whatever a call leaves behind is still
// there for the next one.
void check_answer(platform::HttpRequest http) {
    BridgeApp& b = BridgeApp::instance();
    int answers = 0;
    platform::HttpResponse response;
    const bool right_key = [&] {
        const std::string* key = header(http.headers, names::invoke_key_header);
        return key && *key == b.app->invoke_key();
    }();
    // A well-formed call with a wrong key is never answered, and only such a call goes unanswered.
    const bool reaches_routing = http.method == "POST" && kelvaro::bridge::parse_scheme_request(http).has_value();
    // The callback counts its calls instead of setting a flag, so that a second answer to the same
    // request shows up.
    b.app->bridge().handle_scheme_request("main", http, [&](platform::HttpResponse r) {
        ++answers;
        response = std::move(r);
    });
    // With a wrong key there is nothing to wait for, and settle could block for a minute before
    // giving up. Draining the queue once gives a stray answer the chance to appear.
    if (reaches_routing && !right_key) b.platform.drain();
    else require(b.settle([&] { return answers > 0; }), "an answer comes", http.url);
    // The web view outlives this input, so its recorded scripts are emptied to keep them from
    // piling up over the run.
    b.webview->evaluated.clear();
    require(answers <= 1, "at most one answer");
    if (reaches_routing && !right_key) require(answers == 0, "a wrong invoke key is never answered");
    if (answers == 0) {
        require(reaches_routing && !right_key, "only a wrong invoke key goes unanswered");
        return;
    }
    require(response.status == 200 || response.status == 405 || response.status == 413 || response.status == 500,
            "known status");
    require(header(response.headers, "Access-Control-Allow-Origin") &&
                header(response.headers, "Access-Control-Expose-Headers"),
            "the access headers on every answer");
    // Only an answer with status 200 to a method other than OPTIONS has to carry the response
    // header and content type tested below.
    if (response.status != 200 || http.method == "OPTIONS") return;
    const std::string* kind = header(response.headers, names::response_header);
    require(kind && (*kind == "ok" || *kind == "error"), "the response header");
    const std::string* type = header(response.headers, "Content-Type");
    require(type != nullptr, "a content type");
    if (*type == "application/json")
        require(nlohmann::json::accept(response.body), "a JSON answer parses", response.body);
    // A failed command can also arrive with status 200; the response header, not the status, tells
    // it from a success.
    if (*kind == "error") require(*type == "application/json", "errors are JSON");
}

}  // namespace

// The parser is checked first, on its own, so a disagreement there is reported before the request
// reaches the shared application.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto http = split(std::string_view(reinterpret_cast<const char*>(data), size), BridgeApp::instance());
    check_parse(http);
    check_answer(http);
    return 0;
}
