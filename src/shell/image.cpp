/*
 * Builds an image from a JSON array of RGBA bytes. The cheap checks come first, then the
 * reservation in the pixel account, and only then the copying, so a refused image costs no buffer.
 * The reservation belongs first to a local guard and then to the pixel buffer's deleter.
 */
#include "shell/image.hpp"

#include "support/json_number.hpp"
#include "support/json_reader.hpp"

namespace kelvaro::shell {

std::expected<Image, std::string> Image::from_json(const nlohmann::json& rgba, std::uint64_t width,
                                                   std::uint64_t height,
                                                   const std::shared_ptr<bridge::PixelAccount>& account) {
    if (width == 0 || height == 0)
        return std::unexpected("an image needs a positive width and height, not " + std::to_string(width) + "x" +
                               std::to_string(height));
    if (!rgba.is_array()) return std::unexpected("the RGBA data must be an array of bytes");
    // Sizes of 32 bits each need up to 66 bits for the byte count.
    const std::uint64_t have = rgba.size();
    const unsigned __int128 needed = static_cast<unsigned __int128>(width) * height * 4;
    if (have != needed) {
        std::string digits;
        // std::to_string takes no 128-bit integer, so digits are peeled off from the low end and
        // put in front: for a 2x2 image, 16 gives `6`, then `16`.
        for (auto n = needed; n; n /= 10) digits.insert(digits.begin(), char('0' + int(n % 10)));
        return std::unexpected("the RGBA data has " + std::to_string(have) + " bytes, but a " + std::to_string(width) +
                               "x" + std::to_string(height) + " image needs " + digits);
    }
    // The account counts pixels, not bytes: a 2x2 image reserves 4 although its data has 16 bytes.
    const std::uint64_t count = width * height;
    // Reserved before the guard exists, so a refusal leaves nothing to release.
    if (auto reserved = account->reserve(count); !reserved) return std::unexpected(reserved.error());
    // Given back when the pixels go, or at once when they are never made.
    struct Reservation {
        std::shared_ptr<bridge::PixelAccount> account;
        std::uint64_t count;
        ~Reservation() {
            if (account) account->release(count);
        }
    };
    Reservation reservation{account, count};
    std::vector<std::uint8_t> bytes;
    bytes.reserve(have);
    for (std::size_t i = 0; i < have; ++i) {
        const auto& v = rgba[i];
        auto byte = support::read_integer<std::uint8_t>(v);
        // Returning here lets the guard give the reservation back.
        if (!byte)
            return std::unexpected("the RGBA data holds " + support::describe_json(v) + " at index " +
                                   std::to_string(i) + ", but each byte is an integer from 0 to 255");
        bytes.push_back(*byte);
    }
    // From here the pixels give the reservation back when they go (or at once, should this throw).
    reservation.account.reset();
    // The deleter holds the account by shared pointer, so the account is still there when the last
    // pixels go.
    Pixels pixels(new const std::vector<std::uint8_t>(std::move(bytes)),
                  [account, count](const std::vector<std::uint8_t>* p) {
                      delete p;
                      account->release(count);
                  });
    return Image(std::move(pixels), std::uint32_t(width), std::uint32_t(height));
}

}  // namespace kelvaro::shell
