#pragma once
// Strict JSON reading: the parser's own message on a syntax error, and an error for an object that
// names a member twice (which plain parsing would silently collapse).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::support {

// Arrays and objects nest at most this deep; copying, comparing and writing a value recurse once
// per level, so a deeper text would let its sender exhaust the stack.
inline constexpr int max_json_depth = 128;

// Fails with the parser's message (as UTF-8), "duplicate field `<name>`", or "recursion limit
// exceeded" for a value nested deeper than max_json_depth.
std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// A member that an object names more than once: `object` is the JSON pointer ("" for the top,
// "/a/0/b" ...) of the object that names `name` again.
struct DuplicateMember {
    std::string object;
    std::string name;
    friend bool operator==(const DuplicateMember&, const DuplicateMember&) = default;
};

struct JsonWithDuplicates {
    nlohmann::json value;                     // where a member is named twice, the later value
    std::vector<DuplicateMember> duplicates;  // in the order of the text
};

// Like parse_json_strict, but a member named twice is recorded instead of failing, for a reader
// further on that knows which part of the value it reads.
std::expected<JsonWithDuplicates, std::string> parse_json_noting_duplicates(std::string_view text);

// `pointer` + "/" + `key`, the key escaped as JSON pointers do ("~" as "~0", "/" as "~1").
std::string json_pointer_append(std::string_view pointer, std::string_view key);
// Whether `pointer` is `ancestor` or lies inside it.
bool json_pointer_within(std::string_view pointer, std::string_view ancestor);

// "string \"abc\"", "integer `-1`", "boolean `true`", "map", "sequence", "null", ... as readers
// report an unexpected value.
std::string describe_json(const nlohmann::json& value);
// "invalid type: <describe_json(value)>, expected <expected>".
std::string type_mismatch(const nlohmann::json& value, std::string_view expected);

// Reads a decimal u32: digits with an optional leading "+", nothing else.
bool parse_u32(std::string_view text, std::uint32_t& out);

}  // namespace kelvaro::support
