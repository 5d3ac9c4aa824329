#pragma once
// A borrowed, straight-alpha RGBA bitmap (4 bytes per pixel, rows top to bottom).
#include <cstddef>
#include <cstdint>

namespace kelvaro::support {

struct RgbaImage {
    const unsigned char* pixels;
    std::uint32_t width;
    std::uint32_t height;

    [[nodiscard]] std::size_t size_bytes() const { return std::size_t{width} * height * 4; }
};

}  // namespace kelvaro::support
