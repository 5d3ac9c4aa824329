#pragma once
// An RGBA image a page made (and, next, what menus and tray icons take as icons). Immutable once
// made, so safe to read from any thread.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/resources.hpp"
#include "support/rgba_image.hpp"

namespace kelvaro::shell {

class Image final : public bridge::Resource {
public:
    using Pixels = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Checks the sizes against the data: positive sizes and exactly width * height * 4 bytes, each
    // 0..255. The error names the numbers. The pixels count in `account` (checked before the data
    // is read) for as long as anything holds them.
    static std::expected<Image, std::string> from_json(const nlohmann::json& rgba, std::uint64_t width,
                                                       std::uint64_t height,
                                                       const std::shared_ptr<bridge::PixelAccount>& account);

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    [[nodiscard]] const std::vector<std::uint8_t>& rgba() const { return *pixels_; }
    // The pixels themselves, to share with what shows them.
    [[nodiscard]] const Pixels& pixels() const { return pixels_; }
    [[nodiscard]] support::RgbaImage view() const { return {pixels_->data(), width_, height_}; }

private:
    Image(Pixels pixels, std::uint32_t width, std::uint32_t height)
        : pixels_(std::move(pixels)), width_(width), height_(height) {}
    Pixels pixels_;
    std::uint32_t width_, height_;
};

}  // namespace kelvaro::shell
