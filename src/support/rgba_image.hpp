#pragma once
// A borrowed, straight-alpha RGBA bitmap (4 bytes per pixel, rows top to bottom).
#include <cstddef>
#include <cstdint>

namespace kelvaro::support {

struct RgbaImage {
    const unsigned char* pixels = nullptr;  // none: no image
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    [[nodiscard]] std::size_t size_bytes() const { return std::size_t{width} * height * 4; }
};

}  // namespace kelvaro::support
