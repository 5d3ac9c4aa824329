#include "support/json_reader.hpp"

#include <cmath>
#include <vector>

#include "support/url/utf8.hpp"

namespace kelvaro::support {
namespace {

using json = nlohmann::json;

// Builds the value as the parser reads it, noting a member an object names again as it goes: the
// object being filled is the map that tells, so no set of names is kept beside it.
class DomNotingDuplicates {
public:
    explicit DomNotingDuplicates(JsonWithDuplicates& out) : out_(out) {}

    bool null() { return place(nullptr); }
    bool boolean(bool v) { return place(v); }
    bool number_integer(json::number_integer_t v) { return place(v); }
    bool number_unsigned(json::number_unsigned_t v) { return place(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return place(v); }
    bool string(json::string_t& v) { return place(std::move(v)); }
    bool binary(json::binary_t&) { return false; }  // JSON text has none

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
        Open& object = open_.back();
        auto [member, added] = object.value->get_ref<json::object_t&>().try_emplace(name);
        if (!added) out_.duplicates.push_back({pointer_of(open_.size() - 1), name});
        object.key = std::move(name);
        member_ = &member->second;  // where a member is named again, the later value replaces it
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // A syntax error, or a number too large for a double. The message quotes the bytes last
        // read, which need not be UTF-8; it may end up in JSON.
        url::detail::append_valid_utf8(error_, e.what());
        return false;
    }

    [[nodiscard]] bool too_deep() const { return too_deep_; }
    [[nodiscard]] std::string take_error() { return std::move(error_); }

private:
    // An open array or object, outermost first, with the member being read.
    struct Open {
        json* value;
        std::string key;
    };

    json* put(json&& v) {
        if (open_.empty()) {
            out_.value = std::move(v);
            return &out_.value;
        }
        json& container = *open_.back().value;
        if (container.is_array()) {
            container.get_ref<json::array_t&>().push_back(std::move(v));
            return &container.get_ref<json::array_t&>().back();
        }
        *member_ = std::move(v);
        return member_;
    }
    bool place(json v) { return put(std::move(v)) != nullptr; }
    bool open(json&& empty) {
        if (open_.size() >= std::size_t(max_json_depth)) {
            too_deep_ = true;
            return false;
        }
        open_.push_back({put(std::move(empty)), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
    // The JSON pointer of the open value at `level`: the members and indexes that lead to it.
    [[nodiscard]] std::string pointer_of(std::size_t level) const {
        std::string pointer;
        for (std::size_t i = 0; i < level; ++i) {
            const json& v = *open_[i].value;
            pointer = json_pointer_append(pointer, v.is_array() ? std::to_string(v.size() - 1) : open_[i].key);
        }
        return pointer;
    }

    JsonWithDuplicates& out_;
    std::vector<Open> open_;
    json* member_ = nullptr;
    bool too_deep_ = false;
    std::string error_;
};

}  // namespace

std::expected<JsonWithDuplicates, std::string> parse_json_noting_duplicates(std::string_view text) {
    JsonWithDuplicates out;
    DomNotingDuplicates dom(out);
    if (json::sax_parse(text.begin(), text.end(), &dom)) return out;
    if (dom.too_deep()) return std::unexpected("recursion limit exceeded");
    return std::unexpected(dom.take_error());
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
