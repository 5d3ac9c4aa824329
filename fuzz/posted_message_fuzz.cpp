// A text posted through the message channel, as the page would send it ("@K" stands for the invoke
// key). Checks that a parsed call carries exactly the members of the message and survives being
// written out and read again, that a refusal's text can reach the page's console, and that the
// bridge answers with one script whose value the page can read.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/delivery.hpp"
#include "bridge/fixed_names.hpp"
#include "bridge/request.hpp"
#include "bridge_app.hpp"
#include "support/json_reader.hpp"
#include "support/url/utf8.hpp"

namespace {

using namespace fuzzing;
using nlohmann::json;
namespace names = kelvaro::bridge::names;

constexpr std::string_view source_url = "http://localhost:9003/chat";

json message_of(const kelvaro::bridge::PostedCall& call) {
    const auto& r = call.request;
    json headers = json::object();
    for (const auto& [name, value] : r.headers) headers[name] = value;
    json m = {{"cmd", r.cmd},
              {"callback", r.callback},
              {"error", r.error},
              {"payload", std::get<json>(r.body)},
              {"options", {{"headers", headers}, {"customProtocolIpcBlocked", call.custom_protocol_blocked}}}};
    m[std::string(names::invoke_key_field)] = r.invoke_key;
    return m;
}

void check_parse(const std::string& text) {
    auto call = kelvaro::bridge::parse_posted_message(text, source_url);
    if (!call) {
        require(!call.error().empty(), "a refusal has a text");
        require(kelvaro::support::url::detail::is_valid_utf8(call.error()),
                "a refusal's text is UTF-8, for the page's console", call.error());
        return;
    }
    const json m = json::parse(text);
    const auto& r = call->request;
    require(r.cmd == m.at("cmd").get<std::string>(), "cmd as sent");
    // An identifier is the whole number the message holds, however it is written (-0, 7.0, 1e2);
    // JSON's own comparison of numbers holds them equal across integer and fraction.
    require(m.at("callback").is_number() && m.at("callback") == json(r.callback), "callback in range");
    require(m.at("error").is_number() && m.at("error") == json(r.error), "error id in range");
    require(std::get<json>(r.body) == m.at("payload"), "payload as sent");
    require(r.invoke_key == m.at(names::invoke_key_field).get<std::string>(), "invoke key as sent");
    require(r.url == source_url, "the posting document's URL");
    const json* options = m.contains("options") ? &m.at("options") : nullptr;
    const bool blocked = options && options->is_object() && options->contains("customProtocolIpcBlocked") &&
                         options->at("customProtocolIpcBlocked") == true;
    require(call->custom_protocol_blocked == blocked, "customProtocolIpcBlocked as sent");
    std::size_t header_count = 0;
    if (options && options->is_object() && options->contains("headers") && options->at("headers").is_object())
        header_count = options->at("headers").size();
    require(r.headers.size() == header_count, "every header kept");

    // Written out and read again, the call is the same.
    auto again = kelvaro::bridge::parse_posted_message(message_of(*call).dump(), source_url);
    require(again.has_value(), "a parsed call written out parses again");
    require(again->request.cmd == r.cmd && again->request.callback == r.callback && again->request.error == r.error &&
                again->request.body == r.body && again->request.headers == r.headers &&
                again->request.invoke_key == r.invoke_key &&
                again->custom_protocol_blocked == call->custom_protocol_blocked,
            "round trip");
}

// The value part of a "deliver([<id>, <value>])" script is readable by the page.
void check_value(std::string_view value) {
    if (value.starts_with("JSON.parse('")) {
        require(value.ends_with("')"), "JSON.parse form closed", value);
        value = value.substr(12, value.size() - 14);
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            require(value[i] != '\'' && value[i] != '\n' && value[i] != '\r', "nothing ends the string literal early");
            if (value[i] == '\\') {
                require(i + 1 < value.size(), "no dangling backslash");
                ++i;
                // \n and \r stand for the line breaks JSON may hold between its tokens
                unescaped += value[i] == 'n' ? '\n' : value[i] == 'r' ? '\r' : value[i];
                continue;
            }
            unescaped += value[i];
        }
        require(json::accept(unescaped), "the JSON.parse form holds JSON", unescaped);
    } else if (value.starts_with("new Uint8Array([")) {
        require(value.ends_with("]).buffer"), "a byte value");
    } else {
        require(json::accept(value), "a direct value is JSON", value);
    }
}

void check_answer(const std::string& text) {
    BridgeApp& b = BridgeApp::instance();
    auto call = kelvaro::bridge::parse_posted_message(text, source_url);
    b.app->bridge().handle_message("main", text, std::string(source_url));
    // A refusal reaches the console at once; a wrong key is never answered.
    if (!call || call->request.invoke_key != b.app->invoke_key()) b.platform.drain();
    else require(b.settle([&] { return !b.webview->evaluated.empty(); }), "an answer comes", text);
    auto scripts = std::move(b.webview->evaluated);
    b.webview->evaluated.clear();
    if (!call) {
        require(scripts.size() == 1 && scripts[0].starts_with("console.error("), "a refusal goes to the console");
        return;
    }
    if (call->request.invoke_key != b.app->invoke_key()) {
        require(scripts.empty(), "a wrong invoke key is never answered");
        return;
    }
    require(scripts.size() == 1, "one answer");
    const std::string& script = scripts[0];
    const std::string run = "window." + std::string(names::internals_object) + ".deliver([";
    const std::string run_bytes = "window." + std::string(names::internals_object) + ".deliverBytes([";
    const std::string channel = "'" + std::string(names::channel_id_header) + "': '";
    if (const auto at = script.find(channel);
        script.starts_with("window." + std::string(names::internals_object) + ".invoke(") && at != std::string::npos) {
        // A cached answer: the page fetches it once.
        std::uint32_t id = 0;
        const auto digits =
            script.substr(at + channel.size(), script.find('\'', at + channel.size()) - at - channel.size());
        require(kelvaro::support::parse_u32(digits, id), "a data id in the fetch script", script);
        auto& cache = kelvaro::bridge::ChannelCache::instance();
        require(!cache.take("another web view", id).has_value(), "the cached answer is not another web view's");
        require(cache.take("main", id).has_value(), "the cached answer is there, for the calling web view");
        require(!cache.take("main", id).has_value(), "and only once");
        return;
    }
    const bool bytes = script.starts_with(run_bytes);
    require((bytes || script.starts_with(run)) && script.ends_with("])"), "a deliver script", script);
    std::string_view rest = std::string_view(script).substr(bytes ? run_bytes.size() : run.size());
    rest.remove_suffix(2);
    const auto comma = rest.find(", ");
    std::uint32_t id = 0;
    require(comma != std::string_view::npos && kelvaro::support::parse_u32(rest.substr(0, comma), id), "an identifier",
            script);
    require(id == call->request.callback || id == call->request.error, "one of the call's callbacks", script);
    if (!bytes) return check_value(rest.substr(comma + 2));
    const std::string_view base64 = rest.substr(comma + 2);
    require(base64.size() >= 2 && base64.front() == '"' && base64.back() == '"' && (base64.size() - 2) % 4 == 0,
            "bytes as a base64 string", script);
    require(base64.substr(1, base64.size() - 2)
                    .find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                std::string_view::npos,
            "only base64 digits", script);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text =
        BridgeApp::instance().with_key(std::string_view(reinterpret_cast<const char*>(data), size));
    check_parse(text);
    check_answer(text);
    return 0;
}
