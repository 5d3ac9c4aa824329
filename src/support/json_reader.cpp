#include "support/json_reader.hpp"

#include <set>
#include <vector>

#include "support/url/utf8.hpp"

namespace kelvaro::support {
namespace {

// Thrown from the parser's callback to stop at the first array or object nested too deeply.
struct too_deep {};

}  // namespace

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
    using json = nlohmann::json;
    std::vector<std::set<std::string>> keys;  // members seen, per open object
    std::string duplicate;
    json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::array_start:
                if (depth >= max_json_depth) throw too_deep{};
                break;
            case json::parse_event_t::object_start:
                if (depth >= max_json_depth) throw too_deep{};
                keys.emplace_back();
                break;
            case json::parse_event_t::object_end: keys.pop_back(); break;
            case json::parse_event_t::key:
                if (!keys.empty() && !keys.back().insert(parsed.get<std::string>()).second && duplicate.empty())
                    duplicate = parsed.get<std::string>();
                break;
            default: break;
        }
        return true;
    };
    try {
        auto value = json::parse(text.begin(), text.end(), check);
        if (!duplicate.empty()) return std::unexpected("duplicate field `" + duplicate + "`");
        return value;
    } catch (const too_deep&) {
        return std::unexpected("recursion limit exceeded");
    } catch (const json::exception& e) {
        // A syntax error, or a number too large for a double. The message quotes the bytes last
        // read, which need not be UTF-8; it may end up in JSON.
        std::string message;
        url::detail::append_valid_utf8(message, e.what());
        return std::unexpected(std::move(message));
    }
}

std::string describe_json(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean `" + v.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case nlohmann::json::value_t::string: return "string " + v.dump();
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        default: return v.type_name();
    }
}

std::string type_mismatch(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

bool parse_u32(std::string_view text, std::uint32_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > 0xffffffffu) return false;
    }
    out = std::uint32_t(value);
    return true;
}

}  // namespace kelvaro::support
