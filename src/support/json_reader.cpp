#include "support/json_reader.hpp"

#include <cmath>
#include <set>
#include <vector>

#include "support/url/utf8.hpp"

namespace kelvaro::support {
namespace {

// Thrown from the parser's callback to stop at the first array or object nested too deeply.
struct too_deep {};

}  // namespace

std::expected<JsonWithDuplicates, std::string> parse_json_noting_duplicates(std::string_view text) {
    using json = nlohmann::json;
    // The open arrays and objects, outermost first: an object's members seen so far and the one
    // being read, an array's index being read.
    struct Open {
        bool object;
        std::set<std::string> keys;
        std::string key;
        std::size_t index = 0;
    };
    std::vector<Open> open;
    JsonWithDuplicates out;
    const auto pointer_of_innermost = [&] {
        std::string pointer;
        for (std::size_t i = 0; i + 1 < open.size(); ++i)
            pointer = json_pointer_append(pointer, open[i].object ? open[i].key : std::to_string(open[i].index));
        return pointer;
    };
    const auto element_done = [&] {
        if (!open.empty() && !open.back().object) ++open.back().index;
    };
    json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::array_start:
            case json::parse_event_t::object_start:
                if (depth >= max_json_depth) throw too_deep{};
                open.push_back({event == json::parse_event_t::object_start, {}, {}});
                break;
            case json::parse_event_t::key: {
                auto& object = open.back();
                object.key = parsed.get<std::string>();
                if (!object.keys.insert(object.key).second)
                    out.duplicates.push_back({pointer_of_innermost(), object.key});
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                open.pop_back();
                element_done();
                break;
            case json::parse_event_t::value: element_done(); break;
        }
        return true;
    };
    try {
        out.value = json::parse(text.begin(), text.end(), check);
        return out;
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

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text) {
    auto parsed = parse_json_noting_duplicates(text);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    if (!parsed->duplicates.empty())
        return std::unexpected("duplicate field `" + parsed->duplicates.front().name + "`");
    return std::move(parsed->value);
}

std::string json_pointer_append(std::string_view pointer, std::string_view key) {
    std::string out(pointer);
    out += '/';
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

bool json_pointer_within(std::string_view pointer, std::string_view ancestor) {
    return pointer.starts_with(ancestor) && (pointer.size() == ancestor.size() || pointer[ancestor.size()] == '/');
}

std::string describe_json(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "boolean `" + v.dump() + "`";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case nlohmann::json::value_t::number_float: {
            // JSON has no NaN or infinity (dump() writes null); a value built in C++ may hold them.
            const double d = v.get<double>();
            if (std::isnan(d)) return "floating point `NaN`";
            if (std::isinf(d)) return d < 0 ? "floating point `-inf`" : "floating point `inf`";
            return "floating point `" + v.dump() + "`";
        }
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
