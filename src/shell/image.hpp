#pragma once
// An RGBA image a page made (and, next, what menus and tray icons take as icons). Immutable once
// made, so safe to read from any thread.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/resources.hpp"
#include "support/rgba_image.hpp"

namespace kelvaro::shell {

class Image final : public bridge::Resource {
public:
    // Checks the sizes against the data: positive sizes and exactly width * height * 4 bytes, each
    // 0..255. The error names the numbers.
    static std::expected<Image, std::string> from_json(const nlohmann::json& rgba, std::uint64_t width,
                                                       std::uint64_t height);

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    [[nodiscard]] const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    [[nodiscard]] support::RgbaImage view() const { return {rgba_.data(), width_, height_}; }

private:
    Image(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height)
        : rgba_(std::move(rgba)), width_(width), height_(height) {}
    std::vector<std::uint8_t> rgba_;
    std::uint32_t width_, height_;
};

}  // namespace kelvaro::shell
