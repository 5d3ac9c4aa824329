#pragma once
// Z85 (ZeroMQ RFC 32): 4 bytes <-> 5 printable characters. Input lengths must be multiples of 4 / 5.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::support {

std::expected<std::string, std::string> z85_encode(std::span<const std::byte> data);
std::expected<std::vector<std::byte>, std::string> z85_decode(std::string_view text);

}  // namespace kelvaro::support
