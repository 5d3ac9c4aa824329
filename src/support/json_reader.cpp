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

bool is_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : 0;
        if (n == 0 || i + n >= s.size()) return false;  // not a lead byte, or cut short
        std::uint32_t cp = c & (0x3f >> n);
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 0x2) return false;
            cp = cp << 6 | (d & 0x3f);
        }
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace kelvaro::support
