#pragma once
// Strict JSON reading: the parser's own message on a syntax error, and an error for an object that
// names a member twice (which plain parsing would silently collapse).
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro::support {

// Arrays and objects nest at most this deep; copying, comparing and writing a value recurse once
// per level, so a deeper text would let its sender exhaust the stack.
inline constexpr int max_json_depth = 128;

// Fails with the parser's message (as UTF-8), "duplicate field `<name>`", or "recursion limit
// exceeded" for a value nested deeper than max_json_depth.
std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// "string \"abc\"", "integer `-1`", "boolean `true`", "map", "sequence", "null", ... as readers
// report an unexpected value.
std::string describe_json(const nlohmann::json& value);
// "invalid type: <describe_json(value)>, expected <expected>".
std::string type_mismatch(const nlohmann::json& value, std::string_view expected);

// Reads a decimal u32: digits with an optional leading "+", nothing else.
bool parse_u32(std::string_view text, std::uint32_t& out);

}  // namespace kelvaro::support
