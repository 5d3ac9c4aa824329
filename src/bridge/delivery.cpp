#include "bridge/delivery.hpp"

#include <array>

#include "bridge/fixed_names.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::bridge {
namespace {

const std::string bridge_object = "window." + std::string(names::internals_object);

// A script that fetches cached entry `data_id` and hands the response to `on_response`, a function
// expression of one argument.
std::string fetch_script(std::uint32_t data_id, const std::string& on_response) {
    return bridge_object + ".invoke('" + std::string(names::fetch_command) + "', null, {headers: {'" +
           std::string(names::channel_id_header) + "': '" + std::to_string(data_id) + "'}}).then(" + on_response +
           ").catch(console.error)";
}

// The script that runs callback `id` with `argument(value)`, `value` being the body's script when
// it is small, or the fetched response when it is cached for the page to fetch.
// The body written into the script itself.
template <typename Argument>
std::string direct_script(std::uint32_t id, const Body& body, const Argument& argument) {
    return run_callback_script(id, argument(body.is_bytes ? write_bytes(body.data) : write_value(body.data)));
}

// `body` is moved from only when it is cached.
template <typename Argument>
std::expected<std::string, std::string> deliver_script(const std::string& owner, std::uint32_t id, Body& body,
                                                       const Argument& argument) {
    if (body.data.size() < (body.is_bytes ? direct_bytes_limit : direct_json_limit))
        return direct_script(id, body, argument);
    const auto data_id = ChannelCache::instance().store(owner, std::move(body));
    if (!data_id) return std::unexpected(data_id.error());
    return fetch_script(*data_id, "function (response) { " + run_callback_script(id, argument("response")) + " }");
}

}  // namespace

namespace {

// Whether an object literal written from `json` could differ from what JSON.parse makes of it: a
// "__proto__" key, in a literal, sets the prototype instead of making a property. A key can spell
// it with escapes, so any escape sequence \u counts too.
bool literal_may_differ(std::string_view json) {
    return json.find("__proto__") != std::string_view::npos || json.find("\\u") != std::string_view::npos;
}

// Appends the JSON text as script text to `out` (see write_value).
void append_value(std::string& out, std::string_view json) {
    const bool composite = !json.empty() && (json.front() == '{' || json.front() == '[');
    if (!composite || (json.size() <= json_parse_threshold && !literal_may_differ(json))) {
        out += json;
        return;
    }
    const std::size_t start = out.size();
    out.reserve(start + json.size() + json.size() / 16 + 16);
    out += "JSON.parse('";
    for (char c : json) {
        if (c == '\n') {
            out += "\\n";  // JSON's whitespace may hold line breaks; a string literal may not
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    out += "')";
    if (out.size() - start >= script_size_limit) out.replace(start, std::string::npos, json);
}

// Appends the bytes as a JSON array of numbers, "[1,255]".
void append_byte_array(std::string& out, std::string_view bytes) {
    static const auto numbers = [] {
        std::array<std::string, 256> n;
        for (int i = 0; i < 256; ++i) n[std::size_t(i)] = std::to_string(i);
        return n;
    }();
    out.reserve(out.size() + bytes.size() * 4 + 2);
    out += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += numbers[static_cast<unsigned char>(bytes[i])];
    }
    out += ']';
}

// Appends the bytes in base64 (with padding).
void append_base64(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0, pos = out.size();
    out.resize(pos + (bytes.size() + 2) / 3 * 4);
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out[pos++] = digits[v >> 18];
        out[pos++] = digits[(v >> 12) & 63];
        out[pos++] = digits[(v >> 6) & 63];
        out[pos++] = digits[v & 63];
    }
    if (const std::size_t rest = bytes.size() - i) {
        const std::uint32_t v = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
        out[pos++] = digits[v >> 18];
        out[pos++] = digits[(v >> 12) & 63];
        out[pos++] = rest == 2 ? digits[(v >> 6) & 63] : '=';
        out[pos++] = '=';
    }
}

// Answers call one of the internals object's one-argument functions with [id, value]: a script of
// that shape whose value is JSON is run by the engine without compiling it, which a two-argument
// call would not be. `deliver` hands the value on; `deliverBytes` first makes base64 into numbers.
std::string callback_prefix(std::uint32_t id, std::string_view function = "deliver") {
    return bridge_object + "." + std::string(function) + "([" + std::to_string(id) + ", ";
}
constexpr std::string_view callback_suffix = "])";

}  // namespace

std::string write_value(std::string_view json) {
    std::string out;
    append_value(out, json);
    return out;
}

std::string write_bytes(std::string_view bytes) {
    std::string out = "new Uint8Array(";
    append_byte_array(out, bytes);
    out += ").buffer";
    return out;
}

std::string callback_value_script(std::uint32_t id, std::string json) {
    std::string out = callback_prefix(id);
    append_value(out, json);
    std::string().swap(json);  // the answer's text goes before the script is handed on
    out += callback_suffix;
    return out;
}

std::string callback_value_reply(std::uint32_t id, std::string json) {
    std::string out;
    out.reserve(json.size() + 14);
    out += '[';
    out += std::to_string(id);
    out += ',';
    out += json;
    std::string().swap(json);
    out += ']';
    return out;
}

std::string callback_byte_array_script(std::uint32_t id, std::string bytes) {
    if (bytes.size() >= direct_bytes_limit) {
        // Base64 in a string: a third more than the bytes where the numbers are 3.6 times as
        // large, and a string the engine reads without compiling it; the page makes the numbers.
        std::string out = callback_prefix(id, "deliverBytes");
        out += '"';
        append_base64(out, bytes);
        std::string().swap(bytes);
        out += '"';
        out += callback_suffix;
        return out;
    }
    std::string out = callback_prefix(id);
    append_byte_array(out, bytes);
    out += callback_suffix;
    return out;
}

std::string run_callback_script(std::uint32_t id, std::string_view value_script) {
    std::string out = callback_prefix(id);
    out += value_script;
    out += callback_suffix;
    return out;
}

ChannelCache& ChannelCache::instance() {
    static ChannelCache cache;
    return cache;
}

std::expected<std::uint32_t, std::string> ChannelCache::store(std::string owner, Body&& body, Clock::duration expiry) {
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    drop_expired(now);
    const std::size_t size = body.data.size();
    if (size > budget_ - bytes_)
        return std::unexpected("an answer of " + std::to_string(size) + " bytes does not fit beside the " +
                               std::to_string(bytes_) + " bytes waiting for the page (at most " +
                               std::to_string(budget_) + ")");
    const std::uint32_t id = next_id_.fetch_add(1);
    const auto expires = now + expiry;
    // An id comes round again only after 2^32 entries; the old entry, long expired, makes way.
    if (auto old = entries_.find(id); old != entries_.end()) erase(old);
    entries_.emplace(id, Entry{std::move(owner), std::move(body), expires});
    bytes_ += size;
    next_expiry_ = std::min(next_expiry_, expires);
    return id;
}

std::optional<Body> ChannelCache::take(std::string_view owner, std::uint32_t id) {
    std::lock_guard lock(mutex_);
    drop_expired(Clock::now());
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.owner != owner) return std::nullopt;
    Body body = std::move(it->second.body);
    bytes_ -= body.data.size();
    entries_.erase(it);
    return body;
}

void ChannelCache::drop(std::string_view owner) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->second.owner == owner) erase(it);
        it = next;
    }
}

void ChannelCache::erase(std::map<std::uint32_t, Entry>::iterator it) {
    bytes_ -= it->second.body.data.size();
    entries_.erase(it);
}

void ChannelCache::drop_expired(Clock::time_point now) {
    if (now < next_expiry_) return;
    next_expiry_ = Clock::time_point::max();
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->second.expires <= now) erase(it);
        else next_expiry_ = std::min(next_expiry_, it->second.expires);
        it = next;
    }
}

std::size_t ChannelCache::size() {
    std::lock_guard lock(mutex_);
    drop_expired(Clock::now());
    return entries_.size();
}

std::size_t ChannelCache::bytes() {
    std::lock_guard lock(mutex_);
    drop_expired(Clock::now());
    return bytes_;
}

std::expected<std::string, std::string> callback_channel_script(const std::string& owner, std::uint32_t id, Body body) {
    return deliver_script(owner, id, body, [](std::string value) { return value; });
}

std::expected<std::uint32_t, std::string> PageChannel::parse(std::string_view value) {
    constexpr std::string_view prefix = "__CHANNEL__:";
    std::uint32_t id = 0;
    if (!value.starts_with(prefix) || !support::parse_u32(value.substr(prefix.size()), id))
        return std::unexpected("invalid channel value `" + std::string(value) +
                               "`, expected a string in the `__CHANNEL__:ID` format");
    return id;
}

void PageChannel::send(Body body) {
    const std::string index = std::to_string(next_index_.fetch_add(1));
    const auto message = [&index](const std::string& value) {
        return "{\"message\": " + value + ", \"index\": " + index + "}";
    };
    auto script = deliver_script(owner_, id_, body, message);
    // With the cache full the message goes in the script itself: a channel never skips an index.
    evaluate_(script ? std::move(*script) : direct_script(id_, body, message));
}

PageChannel::~PageChannel() {
    try {
        evaluate_(run_callback_script(id_, "{\"end\": true, \"index\": " + std::to_string(next_index_.load()) + "}"));
    } catch (...) {
        // Out of memory for a short script: the page never hears the end; nothing else is lost.
    }
}

}  // namespace kelvaro::bridge
