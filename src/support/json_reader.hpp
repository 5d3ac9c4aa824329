#pragma once
// Strict JSON reading: the parser's own message on a syntax error, and an error for an object that
// names a member twice (which plain parsing would silently collapse).
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro::support {

std::expected<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// "string \"abc\"", "integer `-1`", "boolean `true`", "map", "sequence", "null", ... as readers
// report an unexpected value.
std::string describe_json(const nlohmann::json& value);

// Reads a decimal u32: digits with an optional leading "+", nothing else.
bool parse_u32(std::string_view text, std::uint32_t& out);

// Whether `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);

}  // namespace kelvaro::support
