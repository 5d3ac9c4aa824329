#pragma once
// One page call as the host sees it, and its answer.
#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/webview.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::bridge {

// Raw bytes, as sent with "application/octet-stream".
struct Bytes {
    std::string data;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

struct InvokeRequest {
    std::string cmd;  // full command name
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    std::string url;  // where the call comes from: the Origin header or the posting document
    std::variant<nlohmann::json, Bytes> body;
    // Members the JSON body names twice (the value holds the later one), relative to the body. A
    // command refuses an argument that holds one.
    std::vector<support::DuplicateMember> duplicates;
    platform::Headers headers;
    std::string invoke_key;

    [[nodiscard]] const std::string* header(std::string_view name) const;  // case-insensitive
};

// A command's answer: a JSON result (JSON text), a byte result, or an error result (a JSON value,
// in practice a string with the error's text).
struct Answer {
    enum class Kind { Json, Bytes, Error } kind = Kind::Json;
    std::string data;  // JSON text, or the bytes

    static Answer json(const nlohmann::json& value) { return {Kind::Json, value.dump()}; }
    static Answer json_text(std::string text) { return {Kind::Json, std::move(text)}; }
    static Answer bytes(std::string data) { return {Kind::Bytes, std::move(data)}; }
    static Answer error(std::string_view text) { return {Kind::Error, nlohmann::json(text).dump()}; }
    static Answer error_value(const nlohmann::json& value) { return {Kind::Error, value.dump()}; }
    [[nodiscard]] bool is_error() const { return kind == Kind::Error; }
};

}  // namespace kelvaro::bridge
