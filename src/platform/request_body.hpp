#pragma once
// Reading a custom-scheme request's body under a size limit, the same way in every backend: a body
// of exactly the limit is read, one byte more is refused. Pure functions, safe from any thread (the
// reader is called on the caller's thread only).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvaro::platform {

// Whether a body of `length` bytes is over `limit` (0: no limit). The one place that decides it.
[[nodiscard]] constexpr bool body_over_limit(std::size_t limit, std::uint64_t length) {
    return limit != 0 && length > limit;
}

// Fills up to `size` bytes at `into` with the next part of the body and answers how many it wrote:
// 0 at the body's end (or when the engine's stream fails).
using BodyReader = std::function<std::size_t(char* into, std::size_t size)>;

struct BodyOverLimit {};

// The body read to its end, or BodyOverLimit: at once when `declared_length` (the request's
// Content-Length, when it has one) is over `limit`, else as soon as the bytes read are (a declared
// length is not trusted to be the true one). What was read of a refused body is freed.
[[nodiscard]] inline std::expected<std::string, BodyOverLimit> read_body_within(
    std::size_t limit, std::optional<std::uint64_t> declared_length, const BodyReader& read) {
    if (declared_length && body_over_limit(limit, *declared_length)) return std::unexpected(BodyOverLimit{});
    std::string body;
    char chunk[65536];
    while (const std::size_t n = read(chunk, sizeof chunk)) {
        if (body_over_limit(limit, std::uint64_t(body.size()) + n)) return std::unexpected(BodyOverLimit{});
        body.append(chunk, n);
    }
    return body;
}

}  // namespace kelvaro::platform
